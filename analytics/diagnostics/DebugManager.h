// The development toolkit's process-wide debug-mode switch, and the flag test that combines it with the
// build type. The switch starts off in every run and is never persisted. The gameplay screen asks
// IsDebugMode() to enable its debug tools; DebugModeToggle flips the switch, DebugSwitchActive shows and
// hides objects by it. Main thread.
// Depends on: engine (components, application), common/utils (CommonFunctions).
#pragma once
#include <cstdint>
#include <string>

#include "analytics/diagnostics/DebugModeFlag.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace Brevant::Utils {

class DebugManager : public engine::Component {
 public:
  static constexpr const char* TEMPLATE_NAME = "DebugManager";
  // (Re)registers the template: the manager with a Manual DebugModeToggle (the F1 key).
  static void RegisterTemplate();

  // Notified on every write of the switch, also when the value did not change.
  static engine::Event<bool> onDebugModeChange;
  static std::string CurrentStageName;  // description of the current stage, for reports
  static int32_t currentSeed;           // seed of the current stage, for reports

  // The registered manager, or nullptr.
  static DebugManager* instance();
  static bool DebugModeActive();
  static void SetDebugModeActive(bool value);
  // The engine's development-build flag and the switch both on.
  static bool IsDebugMode();
  // DebugMode_DevBuild: development build and switch on. Any other value: Release bit → not a development
  // build; DevBuild bit → or a development build; DebugMode bit → or the switch on.
  static bool CheckDebugFlag(DebugModeFlag flag);
  // CurrentStageName + "-" + currentSeed.
  static std::string LogCurrentGameDetail();

 protected:
  void Awake() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace Brevant::Utils
