#include "analytics/diagnostics/DebugModeToggle.h"

#include "analytics/diagnostics/DebugManager.h"
#include "engine/app/Application.h"

namespace Brevant::Utils {

void DebugModeToggle::ToggleDebugMode() { DebugManager::SetDebugModeActive(!DebugManager::DebugModeActive()); }

void DebugModeToggle::ToggleDebugMode(bool active) { DebugManager::SetDebugModeActive(active); }

void DebugModeToggle::Start() {}

void DebugModeToggle::Update() {}

}  // namespace Brevant::Utils
