// Flips the debug-mode switch from the UI: a toggle on the same object (shown as the switch is, then
// following it), a button's click, or by hand (Manual: the methods are bound by code). In development
// builds the F1 key flips the switch too (the debug manager's template carries a Manual toggle for that).
// Depends on: analytics/diagnostics/DebugManager, engine (components, input, UI).
#pragma once
#include "engine/core/GameObject.h"

namespace Brevant::Utils {

class DebugModeToggle : public engine::Component {
 public:
  enum class InteractType { Manual = 0, Button = 1, Toggle = 2 };

  InteractType uiType = InteractType::Button;

  // DebugModeActive = not DebugModeActive.
  void ToggleDebugMode();
  // DebugModeActive = active.
  void ToggleDebugMode(bool active);

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace Brevant::Utils
