/*
 * Turns script text into a checked list of lines, then plays them in order against a running game.
 * Parse looks each command up in one process-wide registry and applies its argument count and
 * validator, so the command bodies can use their numbers without checking them again. Run calls
 * those bodies, which inject input through the device and move time on through StepFrame and
 * StepUntil. StepFrame also reports screen changes and latches a quit, which Run and the stepping
 * loops watch. Extra commands must be registered before Parse, since an unknown name rejects the
 * script.
 */
#include "app/ScriptPlayer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>

#include "engine/app/Application.h"
#include "engine/core/Compat.h"
#include "engine/screens/ScreenManager.h"
#include "engine/time/Time.h"

namespace facedrop_app {
namespace {

using Command = ScriptPlayer::Command;
using Line = ScriptPlayer::Line;
using Result = ScriptPlayer::Result;

std::map<std::string, Command>& registry();

// An absent argument passes, which is how optional ones stay optional; Parse has already enforced
// the required count. Both bounds are inclusive.
std::string RequireNumber(const Line& l, size_t i, double lo, double hi) {
  if (i >= l.args.size()) return "";
  auto v = ParseNumber(l.args[i]);
  if (!v || *v < lo || *v > hi) return fmt::format("'{}' is not a number in [{}, {}]", l.args[i], lo, hi);
  return "";
}

// The dereference relies on the command's validator having accepted argument i; a new command that
// uses this must validate the same index.
double ArgOr(const Line& l, size_t i, double fallback) {
  return i < l.args.size() ? *ParseNumber(l.args[i]) : fallback;
}

// "F9", "escape", "A"... as the engine names them, ignoring case.
std::optional<engine::KeyCode> KeyByName(std::string name) {
  auto lower = [](std::string s) {
    // tolower is undefined for negative values, so the char goes through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  name = lower(std::move(name));
  for (int k = int(engine::KeyCode::None) + 1; k < int(engine::KeyCode::Count); ++k)
    if (lower(std::string(engine::KeyCodeName(engine::KeyCode(k)))) == name) return engine::KeyCode(k);
  return std::nullopt;
}

void RegisterBuiltins(std::map<std::string, Command>& r) {
  // The predicate never holds, so only the elapsed time or a quit ends the wait. `wait 0` runs no
  // frame.
  r["wait"] = {1, 1, [](const Line& l) { return RequireNumber(l, 0, 0, 86400); },
               [](ScriptPlayer& p, const Line& l) -> Result {
                 p.StepUntil([] { return false; }, *ParseNumber(l.args[0]));
                 return std::nullopt;
               }};
  r["frames"] = {1, 1, [](const Line& l) { return RequireNumber(l, 0, 0, 1e8); },
                 [](ScriptPlayer& p, const Line& l) -> Result {
                   // Fractions round to the nearest whole frame, halves away from zero: `frames
                   // 2.5` runs 3.
                   const long n = std::lround(*ParseNumber(l.args[0]));
                   for (long i = 0; i < n && !p.quitRequested(); ++i) p.StepFrame();
                   return std::nullopt;
                 }};
  r["tap"] = {2, 2,
              [](const Line& l) {
                auto e = RequireNumber(l, 0, 0, 1080);
                return e.empty() ? RequireNumber(l, 1, 0, 1920) : e;
              },
              [](ScriptPlayer& p, const Line& l) -> Result {
                const engine::Vector2 at{float(*ParseNumber(l.args[0])), float(*ParseNumber(l.args[1]))};
                // Down and up are separated by a frame so the game sees a held touch before its
                // release; the second step lets it handle the release before the next command
                // starts.
                p.device().TouchDown(at);
                p.StepFrame();
                p.device().TouchUp(at);
                p.StepFrame();
                return std::nullopt;
              }};
  // A finger put down at the first point, moved in a straight line to the second over SECONDS (default
  // 0.15: a fling) one step per frame, and lifted there; on a scroll view it drags, then glides.
  r["drag"] = {4, 5,
               [](const Line& l) {
                 // Even indexes are x (up to 1080) and odd ones y (up to 1920).
                 for (size_t i = 0; i < 4; ++i)
                   if (auto e = RequireNumber(l, i, 0, i % 2 ? 1920 : 1080); !e.empty()) return e;
                 return RequireNumber(l, 4, 0, 60);
               },
               [](ScriptPlayer& p, const Line& l) -> Result {
                 const engine::Vector2 from{float(*ParseNumber(l.args[0])), float(*ParseNumber(l.args[1]))};
                 const engine::Vector2 to{float(*ParseNumber(l.args[2])), float(*ParseNumber(l.args[3]))};
                 const double seconds = ArgOr(l, 4, 0.15);
                 p.device().TouchDown(from);
                 p.StepFrame();
                 // Read after the touch-down frame, so that frame does not count towards the
                 // drag's duration.
                 const double start = engine::Time::realtimeSinceStartupAsDouble();
                 for (;;) {
                   // The tiny addition lets a frame that lands on the duration count as reaching
                   // it despite rounding. If frames advance the clock by 1/60 s, a 0.15 s drag
                   // moves at 0/60, 1/60 and so on to 9/60: ten moves, the last exactly at the end
                   // point.
                   const double elapsed = engine::Time::realtimeSinceStartupAsDouble() - start + 1e-9;
                   // Zero seconds would divide by zero; instead the finger jumps to the end point
                   // in a single move.
                   const double f = seconds > 0 ? elapsed / seconds : 1;
                   const float k = static_cast<float>(std::min(1.0, std::max(0.0, f)));
                   p.device().TouchMove(from + (to - from) * k);
                   p.StepFrame();
                   // A quit leaves only the loop, so the finger is still lifted below.
                   if (k >= 1 || p.quitRequested()) break;
                 }
                 p.device().TouchUp(to);
                 p.StepFrame();
                 return std::nullopt;
               }};
  // Only the optional timeout is validated: whether the name exists can be known only while the
  // game runs.
  r["press"] = {1, 2, [](const Line& l) { return RequireNumber(l, 1, 0, 86400); },
                [](ScriptPlayer& p, const Line& l) -> Result {
                  const std::string& name = l.args[0];
                  std::optional<engine::Vector2> at;
                  std::string why;
                  // The predicate stores its finding in `at`, so the press uses the position from
                  // the latest try, and `why` explains the last failed one. The object is looked
                  // up before any frame runs, so a target that is ready is pressed without delay.
                  p.StepUntil([&] { return (at = p.device().PressTarget(name, &why)).has_value(); },
                              ArgOr(l, 1, 10));
                  if (!at) return fmt::format("cannot press '{}': {}", name, why);
                  p.device().TouchDown(*at);
                  p.StepFrame();
                  p.device().TouchUp(*at);
                  p.StepFrame();
                  return std::nullopt;
                }};
  r["key"] = {1, 1,
              [](const Line& l) {
                const bool known = l.args[0] == "back" || KeyByName(l.args[0]);
                return known ? std::string() : "unknown key '" + l.args[0] + "'";
              },
              [](ScriptPlayer& p, const Line& l) -> Result {
                if (l.args[0] == "back")
                  p.device().KeyBack();
                else
                  p.device().Key(*KeyByName(l.args[0]));
                p.StepFrame();
                return std::nullopt;
              }};
  r["network"] = {1, 1,
                  [](const Line& l) {
                    return l.args[0] == "on" || l.args[0] == "off" ? std::string() : "expected 'on' or 'off'";
                  },
                  [](ScriptPlayer&, const Line& l) -> Result {
                    engine::Application::SetReachabilityOverride(
                        l.args[0] == "on" ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                          : engine::NetworkReachability::NotReachable);
                    return std::nullopt;
                  }};
  // This and `resume` run no frame themselves; a later stepping command does. Resume sends its two
  // notifications in the reverse order of pause.
  r["pause"] = {0, 0, nullptr, [](ScriptPlayer&, const Line&) -> Result {
                  engine::Application::NotifyPause(true);
                  engine::Application::NotifyFocus(false);
                  return std::nullopt;
                }};
  r["resume"] = {0, 0, nullptr, [](ScriptPlayer&, const Line&) -> Result {
                   engine::Application::NotifyFocus(true);
                   engine::Application::NotifyPause(false);
                   return std::nullopt;
                 }};
  r["screenshot"] = {1, 1, nullptr, [](ScriptPlayer& p, const Line& l) -> Result {
                       std::string why;
                       if (!p.device().Screenshot(l.args[0], &why)) return "screenshot failed: " + why;
                       return std::nullopt;
                     }};
  // Succeeds at once when the screen is already on top, unlike `wait-load`, which needs a new
  // opening.
  r["wait-screen"] = {1, 2, [](const Line& l) { return RequireNumber(l, 1, 0, 86400); },
                      [](ScriptPlayer& p, const Line& l) -> Result {
                        const std::string& name = l.args[0];
                        if (!p.StepUntil([&] { return engine::ScreenManager::TopIs(name); }, ArgOr(l, 1, 30)))
                          return fmt::format("screen '{}' did not appear (top is '{}')", name,
                                             engine::ScreenManager::TopName());
                        return std::nullopt;
                      }};
  r["wait-load"] = {
      1, 2, [](const Line& l) { return RequireNumber(l, 1, 0, 86400); },
      [](ScriptPlayer& p, const Line& l) -> Result {
        const std::string& name = l.args[0];
        // Openings before this line do not count: with 2 so far, the wait ends when the count
        // reaches 3.
        const int before = engine::ScreenManager::OpenCount(name);
        if (!p.StepUntil([&] { return engine::ScreenManager::OpenCount(name) > before; }, ArgOr(l, 1, 30)))
          return fmt::format("screen '{}' was not loaded", name);
        return std::nullopt;
      }};
  r["expect-screen"] = {1, 1, nullptr, [](ScriptPlayer&, const Line& l) -> Result {
                          const std::string top = engine::ScreenManager::TopName();
                          if (top != l.args[0])
                            return fmt::format("expected screen '{}', top is '{}'", l.args[0], top);
                          return std::nullopt;
                        }};
  // The high maximum leaves the text practically unlimited, and `rest` keeps the spacing between
  // words that `args` loses.
  r["echo"] = {0, 1 << 20, nullptr, [](ScriptPlayer& p, const Line& l) -> Result {
                 p.Say(l.rest);
                 return std::nullopt;
               }};
  // Only sets the flag; Run stops before the next line and still returns 0.
  r["quit"] = {0, 0, nullptr, [](ScriptPlayer& p, const Line&) -> Result {
                 p.RequestQuit();
                 return std::nullopt;
               }};
}

// Built on first use, so a registration made during static initialisation still finds a map with
// the built-ins already in it.
std::map<std::string, Command>& registry() {
  static std::map<std::string, Command> r = [] {
    std::map<std::string, Command> m;
    RegisterBuiltins(m);
    return m;
  }();
  return r;
}

std::string Describe(const Line& l) {
  std::string s = l.command;
  for (auto& a : l.args) s += " " + a;
  return s;
}

}  // namespace

// Trailing characters make the whole text invalid, so "12s" is refused. NaN must be refused here
// because it would pass both comparisons in RequireNumber.
std::optional<double> ParseNumber(const std::string& s) {
  double v = 0;
  auto [p, ec] = engine::FromChars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Keeps references only: the runtime, device and stream must outlive the player.
ScriptPlayer::ScriptPlayer(engine::Runtime& runtime, ScriptDevice& device, std::ostream& out)
    : _runtime(runtime), _device(device), _out(out) {}

// An existing name is replaced, built-ins included.
void ScriptPlayer::RegisterCommand(const std::string& name, Command command) {
  registry()[name] = std::move(command);
}

// Replaces any earlier script and stops at the first bad line. Lines accepted before it stay in
// `_lines`, so do not call Run after a failure.
bool ScriptPlayer::Parse(const std::string& text, std::string* error) {
  _lines.clear();
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // Cuts at the first '#' even inside a word, so no argument can contain one.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    Line l;
    l.number = number;
    if (!(words >> l.command)) continue;
    std::string w;
    while (words >> w) l.args.push_back(w);
    // Only blanks can precede the command, so the first match is the command itself.
    const size_t at = raw.find(l.command) + l.command.size();
    l.rest = raw.substr(at);
    l.rest.erase(0, l.rest.find_first_not_of(" \t"));
    // When nothing is left, npos + 1 wraps to 0 and the erase is harmless. '\r' is dropped for
    // files with CRLF line ends.
    l.rest.erase(l.rest.find_last_not_of(" \t\r") + 1);
    auto it = registry().find(l.command);
    if (it == registry().end()) {
      if (error) *error = fmt::format("line {}: unknown command '{}'", number, l.command);
      return false;
    }
    const Command& c = it->second;
    if (static_cast<int>(l.args.size()) < c.minArgs || static_cast<int>(l.args.size()) > c.maxArgs) {
      if (error)
        *error = fmt::format("line {}: '{}' takes {} argument{}", number, l.command,
                             c.minArgs == c.maxArgs ? std::to_string(c.minArgs)
                                                    : fmt::format("{} to {}", c.minArgs, c.maxArgs),
                             c.maxArgs == 1 ? "" : "s");
      return false;
    }
    // Runs after the count check, so validators may read required arguments without testing the
    // size.
    if (c.validate) {
      if (std::string e = c.validate(l); !e.empty()) {
        if (error) *error = fmt::format("line {}: {}", number, e);
        return false;
      }
    }
    _lines.push_back(std::move(l));
  }
  return true;
}

void ScriptPlayer::Say(const std::string& what) {
  _out << fmt::format("t={:.3f} {}\n", engine::Time::realtimeSinceStartupAsDouble(), what);
  _out.flush();
}

void ScriptPlayer::StepFrame() {
  _runtime.Step();
  // Compares once per frame, so a screen that comes and goes within one frame is not reported.
  if (!engine::ScreenManager::TopIs(_lastTop)) {
    _lastTop = engine::ScreenManager::TopName();
    Say("screen " + (_lastTop.empty() ? std::string("(none)") : _lastTop));
  }
  if (engine::Application::quitRequested()) _quit = true;
}

bool ScriptPlayer::StepUntil(const std::function<bool()>& pred, double seconds) {
  // The small margin keeps rounding in the clock from costing one more frame.
  const double end = engine::Time::realtimeSinceStartupAsDouble() + seconds - 1e-9;
  while (!pred()) {
    // On timeout or quit the predicate is evaluated once more, so it must tolerate repeated calls.
    if (_quit || engine::Time::realtimeSinceStartupAsDouble() >= end) return pred();
    StepFrame();
  }
  return true;
}

int ScriptPlayer::Run() {
  // The screen already on top is taken as known, so only later changes are narrated.
  _lastTop = engine::ScreenManager::TopName();
  for (const Line& l : _lines) {
    if (_quit) break;
    const Command& command = registry().at(l.command);
    if (!command.quiet) Say(Describe(l));
    Result r;
    engine::World::Guard("script command", [&] { r = command.run(*this, l); });
    // The first failure ends the run; it is printed even for quiet commands.
    if (r) {
      _out << fmt::format("FAIL line {}: {}\n", l.number, *r);
      _out.flush();
      return 1;
    }
  }
  return 0;
}

}  // namespace facedrop_app
