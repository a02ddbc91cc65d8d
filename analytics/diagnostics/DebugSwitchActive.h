// Shows its object only in debug mode (ShowOnlyInDebugMode: a development build with the switch on) or
// only in development builds (ShowInDebugBuild). With listenToDebugModeChange it follows the switch, so a
// hidden object comes back when the switch turns on. Main thread.
// Depends on: analytics/diagnostics/DebugManager, engine (components).
#pragma once
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace Brevant::Utils {

class DebugSwitchActive : public engine::Component {
 public:
  enum class Modes { ShowOnlyInDebugMode = 0, ShowInDebugBuild = 2 };  // there is no value 1

  Modes mode = Modes::ShowOnlyInDebugMode;
  bool listenToDebugModeChange = false;  // set on the object

  // Activates or deactivates the object by the mode; returns whether it is shown.
  bool CheckCanShow();
  void OnDebugModeChange(bool value);

 protected:
  void Awake() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::Subscription _listener;
};

}  // namespace Brevant::Utils
