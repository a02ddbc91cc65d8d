/*
 * Developer panels that are built once and then driven by one component's Update: key presses
 * change state first, then the Sync functions bring each panel in line within the same frame. The
 * event console reads through a RecordTail created when it opens and dropped when it closes; rows
 * become markup lines in a bounded queue and are joined into one text when something changed.
 * Network state lives in the application's reachability override, and only the value F9 replaced
 * is remembered here. Widgets are held through Ref handles and checked before use.
 */
#include "app/dev/DevOverlays.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "analytics/diagnostics/DebugManager.h"
#include "common/diagnostics/ShowFPS.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/render/Font.h"
#include "engine/time/Time.h"
#include "engine/ui/DefaultControls.h"
#include "sandbox/mediation/Mediation.h"
#include "sandbox/record/Record.h"

using Zeltor::Api::ShowFPS;

namespace facedrop_app::dev {
namespace {

using engine::Color;
using engine::DefaultControls;
using engine::KeyCode;
using engine::Vector2;

engine::Ref<DevOverlays> installed;

// Drops the file-level handle on an engine reset, so no reference to an earlier instance carries
// over.
FACEDROP_ON_RESET(DevOverlays) { installed.Reset(); }

constexpr Color PANEL{0.04f, 0.05f, 0.08f, 0.84f};
constexpr Color INK{0.88f, 0.90f, 0.93f, 1};
constexpr Color DIM{0.62f, 0.66f, 0.72f, 1};
// Markup colours (the text's rich-text tags).
constexpr const char* TIME_HEX = "#8A93A3";
constexpr const char* ANALYTICS_HEX = "#7FB2FF";
constexpr const char* ATTRIBUTION_HEX = "#8FE39A";
constexpr const char* NOTE_HEX = "#FF6464";
constexpr const char* ON_HEX = "#8FE39A";
constexpr const char* OFF_HEX = "#FF8A6A";

// Loaded on the first call and kept for the process; a missing file is remembered as well and not
// looked for again. Equal character widths keep the console's time column and the help's state
// column aligned.
std::shared_ptr<const engine::Font> Mono() {
  static const std::shared_ptr<const engine::Font> mono = [] {
    const std::filesystem::path dir = "/usr/share/fonts/truetype/dejavu";
    std::error_code ec;
    // The error_code overload reports a file-system error as false instead of throwing, so that
    // case also ends in the default font.
    if (!std::filesystem::exists(dir / "DejaVuSansMono.ttf", ec))
      return std::shared_ptr<const engine::Font>();
    return std::shared_ptr<const engine::Font>(engine::Font::FromFile(
        dir / "DejaVuSansMono.ttf", engine::Font::FromFile(dir / "DejaVuSansMono-Bold.ttf")));
  }();
  return mono;  // nullptr: the default font
}

// Recorded text shown as plain text: a '<' in a name or value must not start colour markup.
std::string Plain(std::string s) {
  std::string out;
  out.reserve(s.size());
  // The replacement for '<' is three bytes but one code point, so Cut still counts it as one
  // character. Line breaks and tabs turn into spaces to keep an entry on one line.
  for (char c : s) {
    if (c == '<')
      out += "\xE2\x80\xB9";  // ‹
    else if (c == '\n' || c == '\r' || c == '\t')
      out += ' ';
    else
      out += c;
  }
  return out;
}

// Cuts UTF-8 text to `chars` code points, marking the cut with an ellipsis.
std::string Cut(const std::string& s, size_t chars) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a code point. Skipping them means a cut lands only on a
    // first byte and never splits a character.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    // The ellipsis takes the last allowed place: with chars = 5, "abcdefg" becomes "abcd…", while
    // "abcde" has one code point left here and is returned whole. chars must be at least 1, as the
    // subtraction is unsigned.
    if (count == chars - 1) {
      // Only cut when more than one code point remains.
      size_t rest = 0;
      for (size_t j = i; j < s.size(); ++j)
        if ((static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) ++rest;
      return rest > 1 ? s.substr(0, i) + "\xE2\x80\xA6" : s;
    }
    ++count;
  }
  return s;
}

// {"a":1,"b":"x"} → "a=1 b=x"; anything that is not a JSON object stays as recorded.
std::string Compact(const std::string& json) {
  if (json.empty()) return "";
  // The final false turns parse exceptions off, so malformed text comes back as a discarded value.
  // The ordered type keeps the keys in their recorded order.
  const auto doc = nlohmann::ordered_json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return json;
  std::string out;
  for (const auto& [k, v] : doc.items()) {
    if (!out.empty()) out += ' ';
    // Strings lose their quotes; other values, nested ones included, are written as JSON, so
    // {"a":[1,2]} gives a=[1,2].
    out += k + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
  }
  return out;
}

// Starts with empty text; the caller lays out the rectangle and fills in the words.
engine::Text* Label(engine::Transform* parent, const std::string& name, int size, Color color,
                    engine::TextAnchor anchor) {
  engine::Text* t = DefaultControls::CreateText(parent, name, "", size, color, {1, 1}, {}, anchor);
  t->font = Mono();
  t->raycastTarget = false;
  return t;
}

engine::GameObject* Panel(engine::Transform* parent, const std::string& name) {
  engine::Image* p = DefaultControls::CreatePanel(parent, name, PANEL);
  p->raycastTarget = false;
  return p->gameObject();
}

std::string State(bool on) {
  return on ? fmt::format("<color={}>on</color>", ON_HEX) : fmt::format("<color={}>off</color>", OFF_HEX);
}

// Reads the state in force, override included, so the toggle, the badge and the help agree even
// when something other than F9 took the network away.
bool Reachable() {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

}  // namespace

DevOverlays* DevOverlays::Install() {
  if (!engine::Application::isDebugBuild()) return nullptr;
  // A repeated call hands back the live instance, so building the scene again adds no second set
  // of panels.
  if (DevOverlays* live = Instance()) return live;
  if (!engine::World::Current()) return nullptr;
  engine::GameObject* go = engine::GameObject::Create(OBJECT_NAME);
  engine::GameObject::DontDestroyOnLoad(go);
  return go->AddComponent<DevOverlays>();
}

DevOverlays* DevOverlays::Instance() {
  // A destroyed component counts as absent, which lets Install create a new one.
  DevOverlays* d = installed.get();
  return d && !d->IsDestroyed() ? d : nullptr;
}

void DevOverlays::Awake() {
  installed = engine::Ref<DevOverlays>(this);
  Build();
}

namespace {
// Display only: every tap goes through to the game below.
engine::Canvas* OverlayCanvas(engine::Transform* parent, const std::string& name, int sortingOrder) {
  engine::Canvas* canvas = DefaultControls::CreateCanvas(name, sortingOrder, parent);
  canvas->gameObject()->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
  return canvas;
}
}  // namespace

// Makes two canvases under this object: the console has its own with a lower order, and the other
// panels share the upper one, kept in _root because SyncFps needs its scale. Each panel is
// switched off once it is set up; the toggles and Sync functions show it later.
void DevOverlays::Build() {
  engine::Canvas* canvas = OverlayCanvas(transform(), "DevOverlayCanvas", SORTING_ORDER);
  _root = canvas->gameObject();
  engine::Transform* root = canvas->transform();

  // The event console: the lower part of the screen, above the bottom banner.
  engine::GameObject* console =
      Panel(OverlayCanvas(transform(), "DevConsoleCanvas", CONSOLE_SORTING_ORDER)->transform(), "DevConsole");
  // Stretched along the bottom edge: the width delta of -40 leaves 20 units on either side, and
  // with the pivot at the bottom the panel reaches from 190 to 890 units above the edge.
  auto* crt = engine::RectTransform::Of(console);
  crt->SetAnchors({0, 0}, {1, 0});
  crt->SetPivot({0.5f, 0});
  crt->SetSizeDelta({-40, 700});
  crt->SetAnchoredPosition({0, 190});
  engine::Text* title =
      Label(console->transform(), "DevConsoleTitle", 26, DIM, engine::TextAnchor::MiddleLeft);
  title->SetText(
      fmt::format("EVENTS  <color={}>analytics</color>  <color={}>attribution</color>  "
                  "<color={}>rule broken</color>    F2 closes",
                  ANALYTICS_HEX, ATTRIBUTION_HEX, NOTE_HEX));
  // The title takes the strip from 8 to 64 units below the panel's top; the body's inset of 70
  // keeps the event lines out of it.
  auto* trt = engine::RectTransform::Of(title);
  trt->SetAnchors({0, 1}, {1, 1});
  trt->SetPivot({0.5f, 1});
  trt->SetSizeDelta({-40, 56});
  trt->SetAnchoredPosition({0, -8});
  // The body clips to its rectangle; the newest line sits at the bottom and old ones leave at the top.
  engine::GameObject* body = engine::GameObject::CreateUI("DevConsoleBody", console->transform());
  body->AddComponent<engine::RectMask2D>();
  engine::RectTransform::Of(body)->Stretch(20, 16, 20, 70);
  _consoleText = Label(body->transform(), "DevConsoleText", 24, INK, engine::TextAnchor::LowerLeft);
  _consoleText->wrap = false;  // lines are cut to fit instead
  engine::RectTransform::Of(_consoleText.get())->Stretch();
  console->SetActive(false);
  _console = console;

  // The key help: between the console and the gameplay screen's session text.
  engine::GameObject* help = Panel(root, "DevHelp");
  auto* hrt = engine::RectTransform::Of(help);
  hrt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  hrt->SetSizeDelta({940, 500});
  hrt->SetAnchoredPosition({0, 200});
  _helpText = Label(help->transform(), "DevHelpText", 32, INK, engine::TextAnchor::UpperLeft);
  engine::RectTransform::Of(_helpText.get())->Stretch(44, 24, 30, 32);
  help->SetActive(false);
  _help = help;

  // Behind the frame-rate meter, which draws its red number at (40, 40) screen pixels from the top left.
  engine::GameObject* fps = Panel(root, "DevFpsBacking");
  auto* frt = engine::RectTransform::Of(fps);
  // Only the corner is fixed here. Position and size depend on the canvas scale, so SyncFps sets
  // them while the backing is shown.
  frt->SetAnchors({0, 1}, {0, 1});
  frt->SetPivot({0, 1});
  fps->SetActive(false);
  _fpsBacking = fps;

  // While the network is off: a badge at the top, so a developer sees why ads and fetches fail.
  engine::GameObject* badge = Panel(root, "DevNetworkBadge");
  auto* brt = engine::RectTransform::Of(badge);
  brt->SetAnchors({0.5f, 1}, {0.5f, 1});
  brt->SetPivot({0.5f, 1});
  brt->SetSizeDelta({420, 64});
  brt->SetAnchoredPosition({0, -24});
  engine::Text* badgeText =
      Label(badge->transform(), "DevNetworkBadgeText", 28, INK, engine::TextAnchor::MiddleCenter);
  badgeText->SetText(fmt::format("<color={}>NETWORK OFF</color>  F9", OFF_HEX));
  engine::RectTransform::Of(badgeText)->Stretch();
  badge->SetActive(false);
  _networkBadge = badge;
}

void DevOverlays::Update() {
  // SetDebugBuild can change the flag after installation, so it is checked on each frame.
  if (!engine::Application::isDebugBuild()) return;
  if (engine::Input::GetKeyDown(KeyCode::F2)) ToggleConsole();
  if (engine::Input::GetKeyDown(KeyCode::F9)) ToggleNetwork();
  if (engine::Input::GetKeyDown(KeyCode::F12)) ToggleHelp();
  // Runs after the keys so that a press shows at once. Debug mode has no key branch above; its
  // switch is read from DebugManager here.
  SyncFps();
  SyncConsole();
  SyncHelp();
  SyncNetworkBadge();
}

// ---- F1: frame-rate meter

void DevOverlays::SyncFps() {
  const bool debug = Brevant::Utils::DebugManager::IsDebugMode();
  ShowFPS* meter = ShowFPS::instance();
  // _ownsFps marks a meter made here. One that already existed is left alone when debug mode ends,
  // and only its backing is hidden.
  if (debug && !meter) {
    ShowFPS::DisplayFPS();
    meter = ShowFPS::instance();
    _ownsFps = true;
  } else if (!debug && meter && _ownsFps) {
    engine::GameObject::Destroy(meter->gameObject());
    meter = nullptr;
    _ownsFps = false;
  }
  engine::GameObject* backing = _fpsBacking.get();
  if (!backing) return;
  const bool shown = debug && meter;
  if (backing->activeSelf() != shown) backing->SetActive(shown);
  if (!shown) return;
  // The meter works in screen pixels; the canvas in design pixels.
  auto* canvas = _root ? _root->GetComponent<engine::Canvas>() : nullptr;
  // A missing canvas or a scale of 0 falls back to 1, which keeps the divisions below defined.
  const float scale = canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1.f;
  const engine::Rect r = ShowFPS::LabelRect;
  auto* rt = engine::RectTransform::Of(backing);
  // The label's y counts down from the top while the anchored y grows upwards, hence the minus.
  // For a label at (40, 40) and a scale of 2 this gives (14, -17), a margin of 12 screen pixels to
  // the left and 6 above.
  rt->SetAnchoredPosition(Vector2{r.x - 12, -(r.y - 6)} / scale);
  rt->SetSizeDelta(Vector2{float(ShowFPS::FontSize) * 2.6f, float(ShowFPS::FontSize) + 14} / scale);
}

// ---- F2: event console

void DevOverlays::ToggleConsole() {
  engine::GameObject* c = _console.get();
  if (!c) return;
  const bool show = !c->activeSelf();
  c->SetActive(show);
  if (show) {
    // Each opening starts over: a new tail has read nothing, so its first poll returns the latest
    // rows again, and keeping the old entries would show them twice. A poll time of 0 makes the
    // next SyncConsole read immediately, and the dirty flag draws the "no event" line even if no
    // row arrives.
    _tail = std::make_unique<RecordTail>(sandbox::Record::FilePath());
    _entries.clear();
    _nextPoll = 0;
    _consoleDirty = true;
  } else {
    _tail.reset();  // closes the read connection
  }
}

std::string DevOverlays::FormatEntry(const RecordEntry& e) {
  const bool analytics = e.source == RecordEntry::Source::Analytics;
  // Padded on the left to 7 characters, so 3.5 becomes "   3.50"; the columns line up through
  // 9999.99.
  const std::string time = fmt::format("{:7.2f}", e.t);
  const std::string tag = analytics ? "an" : "af";
  // The visible characters after the time and tag.
  std::string rest = Plain(e.name);
  if (std::string p = Plain(Compact(e.payload)); !p.empty()) rest += "  " + p;
  // The limit counts visible characters, so the cut comes before the markup is added: 66 less 7
  // for the time, 2 for the tag and 2 spaces leaves 55.
  rest = Cut(rest, LINE_CHARS - time.size() - tag.size() - 2);
  std::string line = fmt::format("<color={}>{}</color> <color={}>{}</color> {}", TIME_HEX, time,
                                 analytics ? ANALYTICS_HEX : ATTRIBUTION_HEX, tag, rest);
  // One line per broken rule, under the event, so nothing wraps into the time column.
  const std::string indent(time.size() + 1, ' ');
  // Splits the note at "; ". For "a; b" the first pass takes "a" and moves from to 3, the second
  // takes "b" and moves it past the end. An empty note adds no line.
  for (size_t from = 0; from < e.note.size();) {
    size_t end = e.note.find("; ", from);
    if (end == std::string::npos) end = e.note.size();
    // With the usual 8-character indent and 2 for "! ", 56 characters remain for the rule.
    const std::string rule = Cut(Plain(e.note.substr(from, end - from)), LINE_CHARS - indent.size() - 2);
    line += fmt::format("\n<color={}>{}! {}</color>", NOTE_HEX, indent, rule);
    from = end + 2;
  }
  return line;
}

void DevOverlays::SyncConsole() {
  if (!_tail || !consoleShown()) return;
  // Real time, not game time, so polling continues while the game is slowed or frozen.
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  if (now >= _nextPoll) {
    _nextPoll = now + POLL_SECONDS;
    // Poll returns rows oldest first, so appending keeps the queue in order and the surplus is
    // dropped from the front.
    for (const RecordEntry& e : _tail->Poll(CONSOLE_ENTRIES)) {
      _entries.push_back(FormatEntry(e));
      _consoleDirty = true;
    }
    while (static_cast<int>(_entries.size()) > CONSOLE_ENTRIES) _entries.pop_front();
  }
  // Without new rows the text is left as it is, and joining the lines is skipped.
  if (!_consoleDirty) return;
  _consoleDirty = false;
  std::string body;
  for (const std::string& line : _entries) body += (body.empty() ? "" : "\n") + line;
  if (body.empty()) body = fmt::format("<color={}>No event recorded yet in this session.</color>", TIME_HEX);
  // A last, empty line: rich text cuts the descent of its last line, and with it the underscores.
  if (engine::Text* t = _consoleText.get()) t->SetText(std::move(body) + "\n");
}

bool DevOverlays::consoleShown() const {
  const engine::GameObject* c = _console.get();
  return c && c->activeSelf();
}

std::string DevOverlays::ConsoleText() const {
  const engine::Text* t = _consoleText.get();
  return t ? t->text() : "";
}

// ---- F9: network

void DevOverlays::ToggleNetwork() {
  using engine::Application;
  // The direction follows the state in force, not _networkForcedOff, so F9 turns the network on
  // even when something else had switched it off.
  if (Reachable()) {
    _savedOverride = Application::ReachabilityOverride();
    _networkForcedOff = true;
    Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  } else {
    // The saved override comes back only if F9 made the change, and not when it was itself
    // NotReachable, which would leave the network off. An empty saved value compares as different
    // and is restored as no override, leaving the OS's state in force.
    const bool restore = _networkForcedOff && _savedOverride != engine::NetworkReachability::NotReachable;
    _networkForcedOff = false;
    Application::SetReachabilityOverride(restore ? _savedOverride : std::nullopt);
    // --offline, or an OS without a network: "on" must still mean on.
    if (!Reachable())
      Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  // Reads the state back after the change, so the log gives the result and not the request.
  engine::Log::Infof("developer key F9: network {} ({})", Reachable() ? "on" : "off",
                     engine::ToString(Application::internetReachability()));
}

void DevOverlays::SyncNetworkBadge() {
  engine::GameObject* b = _networkBadge.get();
  // Compared on each frame, so the badge also follows changes made without F9; SetActive is called
  // only on a difference.
  const bool show = !Reachable();
  if (b && b->activeSelf() != show) b->SetActive(show);
}

// ---- F12: help

void DevOverlays::ToggleHelp() {
  // Only flips the panel; the next SyncHelp fills in its text.
  if (engine::GameObject* h = _help.get()) h->SetActive(!h->activeSelf());
}

bool DevOverlays::helpShown() const {
  const engine::GameObject* h = _help.get();
  return h && h->activeSelf();
}

bool DevOverlays::fpsShown() const {
  const engine::GameObject* b = _fpsBacking.get();
  // Needs both parts: the backing switched on and a meter that exists.
  return b && b->activeSelf() && ShowFPS::instance();
}

void DevOverlays::SyncHelp() {
  if (!helpShown()) return;
  // Composed on each frame while the help is open, since the listed states can change without a
  // key handled here. The comparison at the end limits SetText to real changes.
  const std::string text = fmt::format(
      "<b>DEVELOPER KEYS</b>\n\n"
      "F1   debug mode, frame rate  {}\n"
      "F2   event console           {}\n"
      "F9   network                 {}\n"
      "F10  mediation debugger      {}\n"
      "F11  fullscreen (window)\n"
      "F12  this help\n\n"
      "<color=#8A93A3>Overlays let taps through.\nDevelopment "
      "builds only.</color>",
      State(Brevant::Utils::DebugManager::IsDebugMode()), State(consoleShown()), State(Reachable()),
      State(sandbox::mediation::Mediation::IsDebuggerShown()));
  if (engine::Text* t = _helpText.get(); t && t->text() != text) t->SetText(text);
}

std::string DevOverlays::HelpText() const {
  const engine::Text* t = _helpText.get();
  return t ? t->text() : "";
}

}  // namespace facedrop_app::dev
