// The internet watchdog: a persistent object whose routine checks the device's network state every 3
// seconds of real time while internet is required. Offline, it covers the game with the
// "CheckNoInternet" screen and freezes game time; back online, it raises the GameEvent
// "ReConnectInternet" (which closes that screen) and lets time run again. Only the device's interface
// state is read; no request is sent.
//
// Game time is frozen through the engine's owner-held freeze "CheckNoInternet", not by writing the time
// scale: the ads manager's loading overlay freezes and restores time too, and either one letting go
// must not unfreeze the game while the other still holds it.
//
// Start-up: once the remote configuration has been applied, the flow calls ApplyRequireInternet(value).
// It sets rmcfRequireInternet, creates the watchdog when there is none and restarts a routine that had
// already ended because the flag was false, so the order of the two never leaves the watchdog dead.
// Main thread only.
#pragma once
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace shell {

class CheckNoInternet : public engine::Component {
 public:
  static constexpr std::string_view ReConnectInternet = "ReConnectInternet";
  static constexpr std::string_view FREEZE_OWNER = "CheckNoInternet";
  static constexpr float CHECK_INTERVAL_SECONDS = 3.f;  // real time between two checks

  // Set from the remote key "require_internet" (default true) by the start-up flow; false at start.
  // Reset with the engine's statics.
  static bool rmcfRequireInternet;

  // The registered watchdog, or nullptr when none has been created.
  static CheckNoInternet* Instance();
  // The start-up flow's entry: sets rmcfRequireInternet and makes sure a watchdog runs while it is true.
  static void ApplyRequireInternet(bool requireInternet);
  // Creates the watchdog object (persistent) when there is none; returns the live one.
  static CheckNoInternet* Create();

  // The offline screen is up.
  bool isShowing = false;
  [[nodiscard]] bool isChecking() const { return _checking; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::Routine Co_CheckInternet();
  void StartWatchdog();
  // While the offline screen should be up, puts it back when a screen load has replaced it.
  void KeepScreenUp();
  void AddScreen();
  engine::Subscription _topChanged;
  int _openCountAsked = 0;  // the screen's open count once the last add asked for has been built
  bool _checking = false;   // the routine is running
  bool _started = false;    // Start has run (it starts the routine the first time)
};

}  // namespace shell
