/*
 * Records a play session as a text script and gives the script player what it needs to replay one.
 * Recorder::Open writes a header with the starting conditions, then an input observer and
 * application hooks queue lines, which BeforeFrame writes ahead of the `tick` that covers the
 * frame. For a replay, ReadRecordingHeader parses the header, ApplyRecordedStart restores the
 * stored settings and device state before the game starts, and RegisterRecordingScript supplies
 * the commands that inject the input and step the frames. The writing and reading halves must
 * agree on names, word order and encoding.
 */
#include "app/Recording.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/ScriptPlayer.h"
#include "engine/app/Application.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/DataFolder.h"
#include "engine/render/Graphics.h"
#include "engine/time/Time.h"
#include "sandbox/DeviceState.h"

namespace facedrop_app {
namespace fs = std::filesystem;
using engine::InputEvent;
using Kind = engine::InputEvent::Kind;
using Line = ScriptPlayer::Line;
using Result = ScriptPlayer::Result;

namespace {

// The steady clock does not jump when the system time is changed, so differences between two
// readings are real elapsed time.
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Seconds with exactly six decimals: 16667 gives "0.016667" and 1500000 gives "1.500000". The
// value must not be negative, as the remainder would print a sign of its own after the point.
std::string Micros(int64_t us) { return fmt::format("{}.{:06}", us / 1000000, us % 1000000); }

// Reads what Micros writes, up to one day. It rounds rather than truncates, because a decimal such
// as 0.016667 has no exact binary form and its product with 1e6 may land just below the whole
// number.
std::optional<int64_t> ParseMicros(const std::string& s) {
  auto v = ParseNumber(s);
  if (!v || *v < 0 || *v > 86400) return std::nullopt;
  return std::llround(*v * 1e6);
}

// A number with a fraction, such as 2.5, is refused rather than rounded. The bounds are compared
// as doubles, which is exact for the ranges used in this file, the largest being those of a 32-bit
// int.
std::optional<int64_t> ParseInteger(const std::string& s, int64_t lo, int64_t hi) {
  auto v = ParseNumber(s);
  if (!v || *v != std::floor(*v) || *v < double(lo) || *v > double(hi)) return std::nullopt;
  return static_cast<int64_t>(*v);
}

// The reverse of KeyCodeName, by trying each code between None and Count. Those two are left out,
// so neither can be named in a script.
std::optional<engine::KeyCode> KeyNamed(const std::string& name) {
  for (int k = int(engine::KeyCode::None) + 1; k < int(engine::KeyCode::Count); ++k)
    if (engine::KeyCodeName(engine::KeyCode(k)) == name) return engine::KeyCode(k);
  return std::nullopt;
}

// Shortest text that reads back as the same float.
std::string Coord(float v) { return fmt::format("{}", v); }

// Writes one event in the syntax the commands in RegisterRecordingScript read, so the two must
// change together. The word order differs by kind: a touch has its finger before the position, as
// in "touch down 0 12.5 300.25", while a mouse button comes after it. A cancelled touch has no
// position.
std::string Format(const InputEvent& e) {
  const std::string at = Coord(e.v.x) + " " + Coord(e.v.y);
  switch (e.kind) {
    case Kind::TouchDown:
      return fmt::format("touch down {} {}", e.code, at);
    case Kind::TouchMove:
      return fmt::format("touch move {} {}", e.code, at);
    case Kind::TouchUp:
      return fmt::format("touch up {} {}", e.code, at);
    case Kind::TouchCancel:
      return fmt::format("touch cancel {}", e.code);
    case Kind::MouseDown:
      return fmt::format("mouse down {} {}", at, e.code);
    case Kind::MouseUp:
      return fmt::format("mouse up {} {}", at, e.code);
    case Kind::MouseMove:
      return "mouse move " + at;
    case Kind::Wheel:
      return "wheel " + at;
    case Kind::KeyDown:
      return "key-down " + std::string(engine::KeyCodeName(engine::KeyCode(e.code)));
    case Kind::KeyUp:
      return "key-up " + std::string(engine::KeyCodeName(engine::KeyCode(e.code)));
    case Kind::ReleaseAll:
      return "release-all";
  }
  // A kind the switch does not know becomes a comment line, which a replay skips.
  return "# unknown input";
}

// Key and string value are encoded so that the line always splits into the same three arguments:
// an int 5 under the key "a b" becomes "pref int a%20b 5". The header reader accepts only the
// kinds int, float and string.
std::string PrefLine(const engine::PrefsEntry& e) {
  std::string value;
  if (const int* i = std::get_if<int>(&e.value))
    value = std::to_string(*i);
  else if (const float* f = std::get_if<float>(&e.value))
    value = fmt::format("{}", *f);
  else
    value = EncodeText(std::get<std::string>(e.value));
  return fmt::format("pref {} {} {}", engine::Prefs::KindName(e.value), EncodeText(e.key), value);
}

fs::path DeviceStateFile() { return engine::DataFolder::Path() / sandbox::DeviceState::FILE_NAME; }

// A replay may be started from another working folder, so a relative name is made absolute first.
// An empty name becomes the word "default", which OptionalFile turns back into an empty string. If
// no absolute path can be formed, the name is written as given.
std::string Absolute(const std::string& path) {
  if (path.empty()) return "default";
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return EncodeText(ec ? path : p.lexically_normal().string());
}

// ---- header lines: each checks and stores its value
using HeaderReader = std::string (*)(const Line&, RecordingHeader&);
// One kind of header line: its name, its exact number of arguments and its reader. A reader
// returns an empty string on success and otherwise the reason. ReadRecordingHeader checks the
// argument count first, so readers index l.args without testing its size.
struct HeaderCommand {
  const char* name;
  int args;
  HeaderReader read;
};

// Keeps three cases apart: no such line leaves the optional unset, "default" stores an empty
// string, and other text stores a file name. An encoded empty text, "-", is refused so that
// "default" is the one way to write that case.
std::string OptionalFile(const Line& l, std::optional<std::string>& into) {
  if (l.args[0] == "default") {
    into = "";
    return "";
  }
  auto t = DecodeText(l.args[0]);
  if (!t || t->empty()) return "expected a file name or 'default'";
  into = *t;
  return "";
}

// The one list of header lines. ReadRecordingHeader looks names up in it and
// RegisterRecordingScript registers each of them for the script player, so an entry added here is
// known to both.
const HeaderCommand kHeader[] = {
    {"recorded", 1,
     [](const Line& l, RecordingHeader& h) -> std::string {
       if (l.args[0] != "window" && l.args[0] != "headless") return "expected 'window' or 'headless'";
       h.window = l.args[0] == "window";
       return "";
     }},
    {"seed", 1,
     [](const Line& l, RecordingHeader& h) -> std::string {
       // Read as an integer directly, since a double holds whole numbers exactly only up to 2^53
       // and a seed may use all 64 bits.
       uint64_t v = 0;
       const auto& s = l.args[0];
       const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
       if (ec != std::errc() || end != s.data() + s.size()) return "'" + s + "' is not a seed";
       h.seed = v;
       return "";
     }},
    {"sandbox", 1, [](const Line& l, RecordingHeader& h) { return OptionalFile(l, h.sandbox); }},
    {"remote-config", 1, [](const Line& l, RecordingHeader& h) { return OptionalFile(l, h.remoteConfig); }},
    {"fixed-dt", 1,
     [](const Line& l, RecordingHeader& h) -> std::string {
       auto v = ParseNumber(l.args[0]);
       // The same limits as the --fixed-dt option, so a step accepted on the command line can also
       // be read back.
       if (!v || *v < 1e-4 || *v > 1) return "'" + l.args[0] + "' is not a frame time in [0.0001, 1]";
       h.fixedDt = *v;
       return "";
     }},
    {"build", 1,
     [](const Line& l, RecordingHeader& h) -> std::string {
       if (l.args[0] != "dev" && l.args[0] != "release") return "expected 'dev' or 'release'";
       h.dev = l.args[0] == "dev";
       return "";
     }},
    {"wall-clock", 1,
     [](const Line& l, RecordingHeader& h) -> std::string {
       auto v = ParseNumber(l.args[0]);
       if (!v || *v < 0 || *v > 1e11) return "'" + l.args[0] + "' is not a time in seconds since 1970";
       // The parsed number serves only for the range check; the digits are taken from the text.
       // Near the upper limit of 1e11 neighbouring doubles are about 0.000015 apart, too coarse
       // for microseconds.
       const std::string& s = l.args[0];
       const auto dot = s.find('.');
       const int64_t whole = std::stoll(s.substr(0, dot));
       std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
       // Pads or cuts the fraction to six digits: "1700000000.25" gives the fraction "250000" and
       // so 1700000000250000 microseconds.
       frac = (frac + "000000").substr(0, 6);
       h.wallClockMicros = whole * 1000000 + std::stoll(frac);
       return "";
     }},
    {"screen", 4,
     [](const Line& l, RecordingHeader& h) -> std::string {
       auto w = ParseInteger(l.args[0], 1, 16384), ht = ParseInteger(l.args[1], 1, 16384);
       auto dpi = ParseNumber(l.args[2]);
       if (!w || !ht || !dpi || *dpi <= 0 || *dpi > 10000) return "expected W H DPI touch|mouse";
       if (l.args[3] != "touch" && l.args[3] != "mouse") return "expected 'touch' or 'mouse'";
       h.screen = RecordingHeader::Screen{int(*w), int(*ht), float(*dpi), l.args[3] == "touch"};
       return "";
     }},
    {"start", 1,
     [](const Line& l, RecordingHeader& h) -> std::string {
       h.start = l.args[0];
       return "";
     }},
    {"store", 1,
     [](const Line& l, RecordingHeader& h) -> std::string {
       // This count is compared with the number of `pref` lines once the whole text has been read,
       // which reveals settings lost from the file.
       auto n = ParseInteger(l.args[0], 0, 1 << 24);
       if (!n) return "expected the number of stored settings";
       h.storeSize = int(*n);
       return "";
     }},
    {"pref", 3,
     [](const Line& l, RecordingHeader& h) -> std::string {
       auto key = DecodeText(l.args[1]);
       if (!key) return "the key is not a percent-encoded text";
       // The int 0 only fills the variant until the kind is known; each branch below replaces it
       // or returns an error.
       engine::PrefsEntry e{*key, 0};
       if (l.args[0] == "int") {
         auto v = ParseInteger(l.args[2], INT32_MIN, INT32_MAX);
         if (!v) return "'" + l.args[2] + "' is not an int";
         e.value = int(*v);
       } else if (l.args[0] == "float") {
         auto v = ParseNumber(l.args[2]);
         if (!v) return "'" + l.args[2] + "' is not a float";
         e.value = float(*v);
       } else if (l.args[0] == "string") {
         auto v = DecodeText(l.args[2]);
         if (!v) return "the value is not a percent-encoded text";
         e.value = *v;
       } else {
         return "expected the kind int, float or string";
       }
       // Settings add up, one per line, while a repeated line of another kind replaces the earlier
       // value.
       h.prefs.push_back(std::move(e));
       return "";
     }},
    {"device-state", 1,
     [](const Line& l, RecordingHeader& h) -> std::string {
       // The whole device state file travels as one encoded word, line breaks included.
       auto v = DecodeText(l.args[0]);
       if (!v) return "not a percent-encoded text";
       h.deviceState = *v;
       return "";
     }},
};

// Returns a pointer into the static table, or null for a name that is not a header line, which the
// reader takes as the start of the input.
const HeaderCommand* HeaderNamed(const std::string& name) {
  for (const auto& c : kHeader)
    if (name == c.name) return &c;
  return nullptr;
}

// Splits a script line as the script player does ('#' starts a comment).
bool Split(std::string raw, int number, Line& l) {
  // Encoded words are not cut here, because EncodeText writes '#' as %23.
  if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
  std::istringstream words(raw);
  l = Line{};
  l.number = number;
  // False means that nothing is left to run: the line was blank or held only a comment.
  if (!(words >> l.command)) return false;
  for (std::string w; words >> w;) l.args.push_back(w);
  return true;
}

// Checks that `count` arguments starting at index `from` exist and are numbers; an empty result
// means they do. For "touch down 0 X Y" it is called with 2 and 2. A bad number is reported before
// a missing one.
std::string RequireArgs(const Line& l, size_t from, size_t count) {
  for (size_t i = from; i < from + count && i < l.args.size(); ++i)
    if (!ParseNumber(l.args[i])) return "'" + l.args[i] + "' is not a number";
  return l.args.size() >= from + count ? "" : "missing arguments";
}

// Dereferences the parsed numbers without a test, so the command's validator must have passed
// RequireArgs for the same two positions.
engine::Vector2 At(const Line& l, size_t i) {
  return {float(*ParseNumber(l.args[i])), float(*ParseNumber(l.args[i + 1]))};
}

// Builds every command this file registers, so that the quiet flag is set in one place. The
// validators read l.args up to minArgs without testing the size, so minArgs must cover what they
// index.
ScriptPlayer::Command Quiet(int minArgs, int maxArgs, std::function<std::string(const Line&)> validate,
                            std::function<Result(ScriptPlayer&, const Line&)> run) {
  ScriptPlayer::Command c{minArgs, maxArgs, std::move(validate), std::move(run)};
  c.quiet = true;
  return c;
}

}  // namespace

// Makes any text a single word of a script line. An empty text becomes "-", and a real "-" becomes
// "%2D" so that the two stay distinct. "a b#" becomes "a%20b%23"; bytes from 0x80 up, such as
// those of UTF-8 letters, stay as they are.
std::string EncodeText(const std::string& text) {
  if (text.empty()) return "-";
  if (text == "-") return "%2D";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == '#' || c == '%' || c == 0x7f)
      out += fmt::format("%{:02X}", c);
    else
      out += ch;
  }
  return out;
}

// Undoes EncodeText. A '%' without two hex digits after it gives nullopt instead of a guess, so a
// damaged line is reported.
std::optional<std::string> DecodeText(const std::string& text) {
  if (text == "-") return std::string();
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two characters must follow the '%': for "%4" the sum is 2 and the size 2, so it fails, while
    // "%41" has size 3 and passes.
    if (i + 2 >= text.size()) return std::nullopt;
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
    // The end test demands that both digits were used: "%4g" stops after the 4 and is refused.
    if (ec != std::errc() || end != text.data() + i + 3) return std::nullopt;
    out += static_cast<char>(v);
    i += 2;
  }
  return out;
}

// Starts from an empty header and reads the text to its end. A script without header lines is
// valid too: it returns true with `present` still false. On failure `out` may be partly filled,
// and `error`, if given, holds the reason.
bool ReadRecordingHeader(const std::string& text, RecordingHeader& out, std::string* error) {
  out = RecordingHeader{};
  std::istringstream in(text);
  std::string raw;
  bool inputBegun = false;
  for (int number = 1; std::getline(in, raw); ++number) {
    Line l;
    if (!Split(raw, number, l)) continue;
    const HeaderCommand* c = HeaderNamed(l.command);
    if (!c) {
      // Any other command starts the input. Whether it is a real command is not judged here;
      // reading goes on only to find header lines that come too late.
      inputBegun = true;
      continue;
    }
    auto fail = [&](const std::string& why) {
      if (error) *error = fmt::format("line {}: {}", number, why);
      return false;
    };
    // The header is applied before the game starts, so a setting in the middle of the input could
    // no longer take effect and is an error.
    if (inputBegun)
      return fail(fmt::format("'{}' belongs to the header, before the first other command", l.command));
    if (static_cast<int>(l.args.size()) != c->args)
      return fail(fmt::format("'{}' takes {} argument{}", l.command, c->args, c->args == 1 ? "" : "s"));
    if (std::string why = c->read(l, out); !why.empty()) return fail(why);
    out.present = true;
  }
  // "store 3" with two `pref` lines fails here. Without a `store` line there is nothing to compare
  // and the settings are taken as listed.
  if (out.storeSize && static_cast<size_t>(*out.storeSize) != out.prefs.size()) {
    if (error)
      *error = fmt::format("the header says the store held {} settings but lists {}", *out.storeSize,
                           out.prefs.size());
    return false;
  }
  return true;
}

// Fresh means no stored settings and no device state file; either would make a replay start from
// something other than what was recorded. `why` may be null and is set only when the answer is no,
// naming the settings first if both are present.
bool DataFolderIsFresh(std::string* why) {
  const size_t stored = engine::Prefs::Entries().size();
  std::error_code ec;
  const bool state = fs::exists(DeviceStateFile(), ec);
  if (stored == 0 && !state) return true;
  if (why)
    *why = stored ? fmt::format("{} holds {} stored settings", engine::DataFolder::Path().string(), stored)
                  : fmt::format("{} holds the stand-ins' device state", engine::DataFolder::Path().string());
  return false;
}

// Adds the recorded settings to the store without clearing it, so the result matches the recording
// only in a folder that DataFolderIsFresh accepts. The other header values, such as seed and
// clock, are not applied here.
void ApplyRecordedStart(const RecordingHeader& h) {
  for (const auto& e : h.prefs) {
    if (const int* i = std::get_if<int>(&e.value))
      engine::Prefs::SetInt(e.key, *i);
    else if (const float* f = std::get_if<float>(&e.value))
      engine::Prefs::SetFloat(e.key, *f);
    else
      engine::Prefs::SetString(e.key, std::get<std::string>(e.value));
  }
  if (h.deviceState) {
    // An ofstream creates the file but no folder, so the folder must exist before it is opened.
    // Binary mode writes the decoded bytes unchanged.
    engine::DataFolder::Ensure();
    std::ofstream f(DeviceStateFile(), std::ios::binary | std::ios::trunc);
    f << *h.deviceState;
  }
}

// Registers the commands a recording consists of, each with a validator, which returns an empty
// string or the reason, and an action. The actions dereference parsed values without testing them,
// so each must use the same limits as its validator.
void RegisterRecordingScript() {
  // The header was applied before the game started; in the script it is only checked.
  for (const auto& c : kHeader)
    ScriptPlayer::RegisterCommand(
        c.name,
        Quiet(c.args, c.args, nullptr, [](ScriptPlayer&, const Line&) -> Result { return std::nullopt; }));
  // `tick N` runs N frames with the clock's own step; `tick N DT` gives each of them the step DT.
  // "tick 3 0.016667" plays three frames of 16667 microseconds.
  ScriptPlayer::RegisterCommand("tick", Quiet(
                                            1, 2,
                                            [](const Line& l) -> std::string {
                                              if (!ParseInteger(l.args[0], 0, 100000000))
                                                return "'" + l.args[0] + "' is not a frame count";
                                              if (l.args.size() > 1 && !ParseMicros(l.args[1]))
                                                return "'" + l.args[1] + "' is not a frame time in seconds";
                                              return "";
                                            },
                                            [](ScriptPlayer& p, const Line& l) -> Result {
                                              const int64_t n = *ParseInteger(l.args[0], 0, 100000000);
                                              // The cast gives null for any other kind of clock.
                                              // Only the form with a frame time needs the virtual
                                              // clock, so a plain `tick N` works with either.
                                              auto* clock =
                                                  dynamic_cast<engine::VirtualClock*>(engine::Time::clock());
                                              if (l.args.size() > 1 && !clock)
                                                return "a frame time needs the virtual clock (--headless)";
                                              // Tested before every frame, so a game that asks to
                                              // quit ends even a long tick early.
                                              for (int64_t i = 0; i < n && !p.quitRequested(); ++i) {
                                                // The step is set before each StepFrame, not once
                                                // for the whole run.
                                                if (l.args.size() > 1)
                                                  clock->StepNextBy(*ParseMicros(l.args[1]));
                                                p.StepFrame();
                                              }
                                              return std::nullopt;
                                            }));
  ScriptPlayer::RegisterCommand(
      "touch", Quiet(
                   2, 4,
                   [](const Line& l) -> std::string {
                     const std::string& what = l.args[0];
                     if (!ParseInteger(l.args[1], 0, 1000)) return "expected a finger id";
                     // Cancel is the short form with no position and has to be sorted out before
                     // the four-word check. The registered limits of 2 to 4 would also let three
                     // words through, so the exact count is tested here.
                     if (what == "cancel")
                       return l.args.size() == 2 ? "" : "'touch cancel' takes a finger id";
                     if (what != "down" && what != "move" && what != "up")
                       return "expected down, move, up or cancel";
                     return l.args.size() == 4 ? RequireArgs(l, 2, 2) : "expected a finger id and X Y";
                   },
                   [](ScriptPlayer&, const Line& l) -> Result {
                     const int id = int(*ParseInteger(l.args[1], 0, 1000));
                     const std::string& what = l.args[0];
                     if (what == "cancel")
                       engine::InputInjector::TouchCancel(id);
                     else if (what == "down")
                       engine::InputInjector::TouchDown(id, At(l, 2));
                     else if (what == "move")
                       engine::InputInjector::TouchMove(id, At(l, 2));
                     else
                       engine::InputInjector::TouchUp(id, At(l, 2));
                     return std::nullopt;
                   }));
  ScriptPlayer::RegisterCommand(
      "mouse", Quiet(
                   3, 4,
                   [](const Line& l) -> std::string {
                     const std::string& what = l.args[0];
                     // A move has no button and takes three words; down and up take four with the
                     // button, 0 to 2, last, as Format writes them.
                     if (what == "move") return l.args.size() == 3 ? RequireArgs(l, 1, 2) : "expected X Y";
                     if (what != "down" && what != "up") return "expected down, up or move";
                     if (l.args.size() != 4 || !ParseInteger(l.args[3], 0, 2)) return "expected X Y BUTTON";
                     return RequireArgs(l, 1, 2);
                   },
                   [](ScriptPlayer&, const Line& l) -> Result {
                     const std::string& what = l.args[0];
                     if (what == "move")
                       engine::InputInjector::MouseMove(At(l, 1));
                     else if (what == "down")
                       engine::InputInjector::MouseDown(At(l, 1), int(*ParseInteger(l.args[3], 0, 2)));
                     else
                       engine::InputInjector::MouseUp(At(l, 1), int(*ParseInteger(l.args[3], 0, 2)));
                     return std::nullopt;
                   }));
  ScriptPlayer::RegisterCommand("wheel", Quiet(
                                             2, 2, [](const Line& l) { return RequireArgs(l, 0, 2); },
                                             [](ScriptPlayer&, const Line& l) -> Result {
                                               // The two numbers are the scroll amounts in x and y,
                                               // read by the same helper as a position.
                                               engine::InputInjector::MouseWheel(At(l, 0));
                                               return std::nullopt;
                                             }));
  // Both key commands share one body. The action captures `down` by value, because it runs long
  // after this loop has ended.
  for (const bool down : {true, false})
    ScriptPlayer::RegisterCommand(down ? "key-down" : "key-up",
                                  Quiet(
                                      1, 1,
                                      [](const Line& l) {
                                        // The action repeats this lookup and dereferences it,
                                        // which works because unknown names stop here.
                                        return KeyNamed(l.args[0]) ? std::string()
                                                                   : "unknown key '" + l.args[0] + "'";
                                      },
                                      [down](ScriptPlayer&, const Line& l) -> Result {
                                        if (down)
                                          engine::InputInjector::KeyDown(*KeyNamed(l.args[0]));
                                        else
                                          engine::InputInjector::KeyUp(*KeyNamed(l.args[0]));
                                        return std::nullopt;
                                      }));
  ScriptPlayer::RegisterCommand("release-all", Quiet(0, 0, nullptr, [](ScriptPlayer&, const Line&) -> Result {
                                  engine::InputInjector::ReleaseAll();
                                  return std::nullopt;
                                }));
  // Replays the lines that Recorder::Note queued. Pause and resume are the two values of one
  // notification, focus and blur those of the other.
  ScriptPlayer::RegisterCommand("app", Quiet(
                                           1, 1,
                                           [](const Line& l) -> std::string {
                                             const std::string& a = l.args[0];
                                             return a == "pause" || a == "resume" || a == "focus" ||
                                                            a == "blur"
                                                        ? ""
                                                        : "expected pause, resume, focus or blur";
                                           },
                                           [](ScriptPlayer&, const Line& l) -> Result {
                                             const std::string& a = l.args[0];
                                             if (a == "pause" || a == "resume")
                                               engine::Application::NotifyPause(a == "pause");
                                             else
                                               engine::Application::NotifyFocus(a == "focus");
                                             return std::nullopt;
                                           }));
}

// ---- the recorder

std::unique_ptr<Recorder> Recorder::Open(const std::string& path, const Setup& setup, engine::World& world,
                                         std::string* why) {
  // The order below matters: the file is opened first, so a failure returns null before the clock
  // is changed or anything is hooked up, and the observer and hooks come last, so no input line
  // can land ahead of the header.
  std::unique_ptr<Recorder> r(new Recorder());
  r->_out.open(path, std::ios::binary | std::ios::trunc);
  if (!r->_out) {
    if (why) *why = "cannot write " + path;
    return nullptr;
  }
  r->_path = path;
  r->_window = setup.window;
  // BeforeFrame measures the real time of a windowed run from this point.
  r->_startNs = SteadyNs();

  // Wall-clock times of the run are those of its virtual clock from here: whole microseconds, so that
  // the replay's are the same.
  using namespace std::chrono;
  // The cast drops what is below a microsecond. The same value goes back into the clock and into
  // the `wall-clock` line, so both agree to the last digit.
  const int64_t wallUs =
      duration_cast<microseconds>(engine::Time::WallClockStart().time_since_epoch()).count();
  engine::Time::SetWallClockStart(
      engine::WallTime(duration_cast<engine::WallTime::duration>(microseconds(wallUs))));

  // The real date goes only into a comment line for the reader; a replay takes its time from
  // `wall-clock`.
  const std::time_t made = system_clock::to_time_t(system_clock::now());
  std::tm utc{};
  gmtime_r(&made, &utc);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
  std::string h;
  h += fmt::format("# Facedrop recording, made {} {}.\n", when, setup.window ? "in the window" : "headless");
  h += "# Replay: facedrop --headless --script FILE --data-dir NEW_FOLDER (a replay plays in a fresh "
       "folder)\n";
  // From here each line must match an entry of kHeader in name and number of words. A name missing
  // there would count as the start of the input and make the next header line an error.
  h += fmt::format("recorded {}\n", setup.window ? "window" : "headless");
  h += fmt::format("seed {}\n", setup.seed);
  h += fmt::format("sandbox {}\n", Absolute(setup.sandbox));
  h += fmt::format("remote-config {}\n", Absolute(setup.remoteConfig));
  h += fmt::format("fixed-dt {}\n", setup.fixedDt);
  h += fmt::format("build {}\n", engine::Application::isDebugBuild() ? "dev" : "release");
  h += fmt::format("wall-clock {}\n", Micros(wallUs));
  // The drawn screen's size (the input's screen follows it within the first frame).
  r->_screenW = engine::Graphics::screenWidth();
  r->_screenH = engine::Graphics::screenHeight();
  h += fmt::format("screen {} {} {} {}\n", r->_screenW, r->_screenH, engine::Screen::dpi(),
                   engine::Input::touchSupported() ? "touch" : "mouse");
  if (!setup.start.empty()) h += "start " + setup.start + "\n";
  // Taken once, so that the count and the lines written below come from the same list.
  const auto entries = engine::Prefs::Entries();
  h += fmt::format("store {}\n", entries.size());
  for (const auto& e : entries) h += PrefLine(e) + "\n";
  std::error_code ec;
  // Without the file no line is written, the header's deviceState stays unset, and
  // ApplyRecordedStart then creates no file either.
  if (fs::exists(DeviceStateFile(), ec)) {
    std::ifstream f(DeviceStateFile(), std::ios::binary);
    h += "device-state " + EncodeText(std::string(std::istreambuf_iterator<char>(f), {})) + "\n";
  }
  h += "# the frames: the input queued before each, then `tick N [DT]`\n";
  r->Write(h);

  // The callbacks hold a plain pointer. It stays valid when the unique_ptr is handed to the
  // caller, but the destructor has to detach them all before the object goes.
  Recorder* self = r.get();
  engine::InputInjector::SetObserver([self](const InputEvent& e) {
    // _mutex guards _queued, which Note, BeforeFrame and the destructor also use. Input injected
    // during a frame is queued as well and is written ahead of the next one.
    std::lock_guard lock(self->_mutex);
    self->_queued.push_back(Format(e));
  });
  // BeforeFrame collects what came in between frames; only then does _inFrame turn true, until the
  // end-of-frame hook clears it. Note relies on this to tell outside notifications from the game's
  // own.
  r->_hooks.push_back(world.onBeginFrame.Add([self] {
    self->BeforeFrame();
    self->_inFrame = true;
  }));
  r->_hooks.push_back(world.onEndFrame.Add([self] { self->_inFrame = false; }));
  r->_hooks.push_back(
      engine::Application::onPause.Add([self](bool p) { self->Note(p ? "app pause" : "app resume"); }));
  r->_hooks.push_back(
      engine::Application::onFocus.Add([self](bool f) { self->Note(f ? "app focus" : "app blur"); }));
  return r;
}

// Detaches the observer and hooks first so that nothing is queued while the file is finished.
// EndRun must then come before the leftover input, since its frames were played earlier.
Recorder::~Recorder() {
  engine::InputInjector::SetObserver(nullptr);
  _hooks.clear();
  EndRun();
  {
    std::lock_guard lock(_mutex);
    for (const auto& q : _queued) Write(q + "\n");  // input after the last frame: kept, though unused
    _queued.clear();
  }
  Write(fmt::format("# end of the recording: {} frames\n", _frames));
}

void Recorder::Note(std::string line) {
  // Inside a frame the game notified itself (an ad's activity pausing the app): a replay does that again.
  if (_inFrame) return;
  std::lock_guard lock(_mutex);
  _queued.push_back(std::move(line));
}

void Recorder::Write(const std::string& line) {
  _out << line;
  _out.flush();  // a crash keeps what was recorded up to it
}

// Writes the frames counted so far as one line, such as "tick 120 0.016667", or "tick 120" when no
// step was set. Until then they exist only in _runFrames and _runStep. With no frames counted it
// writes nothing, so an extra call does no harm.
void Recorder::EndRun() {
  if (_runFrames == 0) return;
  Write(_runStep ? fmt::format("tick {} {}\n", _runFrames, Micros(*_runStep))
                 : fmt::format("tick {}\n", _runFrames));
  _runFrames = 0;
}

// Fixes the step of the coming frame, gathers what happened since the last one, and either
// lengthens the current run of equal frames or closes it and starts another.
void Recorder::BeforeFrame() {
  auto* clock = dynamic_cast<engine::VirtualClock*>(engine::Time::clock());
  // Only a windowed run on the virtual clock is paced by real time. A step that is already set,
  // for example by a script's `tick N DT`, is left alone.
  if (_window && clock && !clock->nextStep()) {
    // The frame's step is the real time since the last one, in whole microseconds, as the replay reads it.
    const int64_t elapsedUs = (SteadyNs() - _startNs) / 1000;
    clock->StepNextBy(std::max<int64_t>(0, elapsedUs - clock->steppedMicros()));
  }
  // Empty when the clock is not virtual or has no step set; the run is then written as `tick N`
  // without a frame time.
  const std::optional<int64_t> step = clock ? clock->nextStep() : std::nullopt;

  std::vector<std::string> lines;
  // Noted only as a comment, but it still counts as a line, so it ends the current run and marks
  // the exact frame.
  if (engine::Graphics::screenWidth() != _screenW || engine::Graphics::screenHeight() != _screenH) {
    _screenW = engine::Graphics::screenWidth();
    _screenH = engine::Graphics::screenHeight();
    lines.push_back(fmt::format("# the screen became {} x {} here; a replay keeps the recorded size",
                                _screenW, _screenH));
  }
  const bool online =
      engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
  // Reachability is looked at once per frame, and only a change writes a line, placed ahead of the
  // input of that frame.
  if (_network != online) {
    _network = online;
    lines.push_back(online ? "network on" : "network off");
  }
  {
    // The lock covers only the emptying of the queue. The file is written after it is released, so
    // the observer never waits for the disk.
    std::lock_guard lock(_mutex);
    for (auto& q : _queued) lines.push_back(std::move(q));
    _queued.clear();
  }
  ++_frames;
  // A frame joins the run only if nothing happened before it and its step is the same. Three equal
  // frames followed by a touch give "tick 3 0.016667", then the touch line, then a new run.
  if (lines.empty() && _runFrames > 0 && _runStep == step) {
    ++_runFrames;
    return;
  }
  // The earlier frames must be in the file before the new input, or a replay would inject that
  // input too soon.
  EndRun();
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  if (!text.empty()) Write(text);
  // The coming frame opens the new run. Its `tick` is written later by EndRun and so follows the
  // input that belongs before it.
  _runFrames = 1;
  _runStep = step;
}

}  // namespace facedrop_app
