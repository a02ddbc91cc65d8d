// Developer overlays of development builds, driven by function keys from the input snapshot (so scripts
// and tests press them like a developer does):
//   F1  debug mode: the gameplay screen's session text (DebugModeToggle flips the switch) and, while it is
//       on, the frame-rate meter (ShowFPS) on a dark backing
//   F2  the event console: the latest analytics events and attribution calls as the sandbox records them,
//       the analytics service's validation notes in red under the event that broke a rule
//   F9  network on/off (the application's reachability override; the internet watchdog reacts)
//   F10 the mediation stand-in's debugger (MediationViews handles the key)
//   F11 fullscreen (the window's own key)
//   F12 the list of these keys with their current state
// The overlays sit on canvases above every screen and ad view, draw semi-transparent dark panels with
// light monospaced text, and let every tap through to the game. Nothing is created in release builds.
// Depends on: engine (ui, input, app), analytics/diagnostics (DebugManager), common/diagnostics (ShowFPS),
// sandbox (record, mediation), app/dev/RecordTail.
#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "app/dev/RecordTail.h"
#include "engine/app/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace facedrop_app::dev {

class DevOverlays : public engine::Component {
 public:
  static constexpr const char* OBJECT_NAME = "DevOverlays";
  // The console sits above the mediation stand-in's ad views (32000-32100) and under its debugger (32200),
  // a screen of its own with a close button; the help, the meter's backing and the network badge are
  // above everything.
  static constexpr int CONSOLE_SORTING_ORDER = 32150;
  static constexpr int SORTING_ORDER = 32500;
  static constexpr int CONSOLE_ENTRIES = 40;    // kept in the console; the panel shows the newest
  static constexpr double POLL_SECONDS = 0.25;  // how often the open console reads the record
  static constexpr int LINE_CHARS = 66;         // an entry line is cut to this many characters

  // Creates the overlays once in the current world (kept across screen loads) in a development build;
  // nullptr and nothing created in a release build.
  static DevOverlays* Install();
  // The installed overlays, or nullptr.
  static DevOverlays* Instance();

  void ToggleConsole();
  void ToggleHelp();
  // Off: reachability forced to NotReachable. On: the override in force before (the OS's state when there
  // was none), or LAN when that would still be unreachable.
  void ToggleNetwork();

  [[nodiscard]] bool consoleShown() const;
  [[nodiscard]] bool helpShown() const;
  [[nodiscard]] bool fpsShown() const;
  // The console's body as shown, markup included (newest last).
  [[nodiscard]] std::string ConsoleText() const;
  [[nodiscard]] std::string HelpText() const;

  // The console lines of an entry, with their markup: the entry, then one red line per broken rule.
  [[nodiscard]] static std::string FormatEntry(const RecordEntry& entry);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Build();
  void SyncFps();
  void SyncConsole();
  void SyncHelp();
  void SyncNetworkBadge();

  engine::Ref<engine::GameObject> _root;
  engine::Ref<engine::GameObject> _console;
  engine::Ref<engine::Text> _consoleText;
  engine::Ref<engine::GameObject> _help;
  engine::Ref<engine::Text> _helpText;
  engine::Ref<engine::GameObject> _fpsBacking;
  engine::Ref<engine::GameObject> _networkBadge;

  std::unique_ptr<RecordTail> _tail;
  std::deque<std::string> _entries;  // formatted, oldest first
  double _nextPoll = 0;
  bool _consoleDirty = false;
  bool _ownsFps = false;  // the meter was created here, so it goes when debug mode ends
  // What F9 replaced, restored when it turns the network back on.
  bool _networkForcedOff = false;
  std::optional<engine::NetworkReachability> _savedOverride;
};

}  // namespace facedrop_app::dev
