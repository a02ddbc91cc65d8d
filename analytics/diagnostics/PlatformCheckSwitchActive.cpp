/*
 * Compares the engine's platform name with the list by exact, case-sensitive match; an empty list
 * or an unlisted name leaves the object as it was.
 */
#include "analytics/diagnostics/PlatformCheckSwitchActive.h"

#include <algorithm>

#include "engine/app/Application.h"

namespace Brevant::Utils {

void PlatformCheckSwitchActive::Start() {
  const std::string platform = engine::Application::platform();
  if (std::find(deactivePlatforms.begin(), deactivePlatforms.end(), platform) == deactivePlatforms.end())
    return;
  active = false;
  gameObject()->SetActive(false);
}

}  // namespace Brevant::Utils
