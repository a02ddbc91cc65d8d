// The analytics part of the start-up scene: starts the sandbox services of this run (profile, served
// remote configuration, record session) and creates the process-wide managers of analytics, remote
// configuration, attribution and diagnostics from their templates.
#pragma once
#include <string>

namespace facedrop_app {

// What the command line says about the sandbox; main() calls it before the start-up scene is built.
// Kept across Statics resets (simulated sessions reuse it).
void SetSandboxCommandLine(const std::string& sandboxProfileFile, const std::string& remoteConfigFile,
                           const std::string& args);

// Starts the sandbox services and adds FirebaseManager, FirebaseRemoteConfigHelper (_cacheConfig Yes, from
// its template asset), AppsFlyerWrapper and DebugManager. Call once per run, in the start-up scene, before
// anything asks for analytics readiness. The engine's seed (--seed) and network state (--offline) are
// read from the engine.
void AddAnalyticsManagers();

}  // namespace facedrop_app
