/*
 * Sets its object's active state from the build type or the debug switch. Awake applies the state
 * once, and a subscription applies it again after each write of the switch.
 */
#include "analytics/diagnostics/DebugSwitchActive.h"

#include <fmt/format.h>

#include "analytics/diagnostics/DebugManager.h"
#include "engine/app/Application.h"
#include "engine/log/Log.h"

namespace Brevant::Utils {

void DebugSwitchActive::Awake() {
  const int m = static_cast<int>(mode);
  if (m != static_cast<int>(Modes::ShowOnlyInDebugMode) && m != static_cast<int>(Modes::ShowInDebugBuild))
    engine::Log::Error(fmt::format("Field [mode] of {0} has invalid value [{1}]", gameObject()->name(), m));
  // Read once here, so the flag must be set before Awake; setting it later adds no subscription.
  if (listenToDebugModeChange) {
    engine::Ref<DebugSwitchActive> self(this);
    _listener = DebugManager::onDebugModeChange.Add([self](bool value) {
      if (auto* s = self.get()) s->OnDebugModeChange(value);
    });
  }
  CheckCanShow();
}

void DebugSwitchActive::OnDestroy() {
  if (listenToDebugModeChange) _listener.Remove();
}

bool DebugSwitchActive::CheckCanShow() {
  // Any mode other than ShowInDebugBuild, including an invalid one already logged by Awake, is
  // handled as ShowOnlyInDebugMode.
  const bool show =
      mode == Modes::ShowInDebugBuild ? engine::Application::isDebugBuild() : DebugManager::IsDebugMode();
  gameObject()->SetActive(show);
  return show;
}

void DebugSwitchActive::OnDebugModeChange(bool /*value*/) { CheckCanShow(); }

}  // namespace Brevant::Utils
