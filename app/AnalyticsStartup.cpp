#include "app/AnalyticsStartup.h"

#include "analytics/diagnostics/DebugSwitchExampleController.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/resources/Templates.h"
#include "sandbox/Sandbox.h"

namespace facedrop_app {

void SetSandboxCommandLine(const std::string& sandboxProfileFile, const std::string& remoteConfigFile,
                           const std::string& args) {
  sandbox::Sandbox::SetCommandLine({sandboxProfileFile, remoteConfigFile, args});
}

void AddAnalyticsManagers() {
  sandbox::Sandbox::Start();
  // The development toolkit's demonstration screen, reachable with --start DebugSwitchExample.
  Brevant::Utils::DebugSwitchExampleController::Register();
  // The analytics manager first: the helper's creation subscribes to its readiness.
  for (const char* name :
       {"FirebaseManager", "FirebaseRemoteConfigHelper", "AppsFlyerWrapper", "DebugManager"})
    if (!engine::Templates::Instantiate(name))
      engine::Log::Errorf("start-up: the manager '{}' was not created", name);
}

}  // namespace facedrop_app
