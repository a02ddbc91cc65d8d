// The demonstration screen "DebugSwitchExample" of the development toolkit: a button that flips the
// debug-mode switch (with a toast and a reload of the screen), a toggle bound to the switch, a panel
// shown only in debug mode, a label shown only in development builds, and a button that throws. It
// starts the error logger with the default setting.
// Depends on: analytics/diagnostics, engine (screens, UI).
#pragma once
#include <string>

#include "engine/screens/ScreenManager.h"

namespace Brevant::Utils {

class DebugSwitchExampleController : public engine::Controller {
 public:
  static constexpr const char* DEBUGSWITCHEXAMPLE_SCENE_NAME = "DebugSwitchExample";

  // Registers the screen's builder with the screen manager.
  static void Register();

  [[nodiscard]] std::string SceneName() const override { return DEBUGSWITCHEXAMPLE_SCENE_NAME; }
  // Flips the switch, shows "DebugModeActive: True|False" for 5 s and reloads the screen.
  void ToggleDebugMode();
  // Throws std::runtime_error("Test").
  void TestThrowException();

 protected:
  void Start() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace Brevant::Utils
