// The ads manager's part of the start-up scene: the facade (from its template, with the main-thread
// dispatcher on its object, both kept for the run) and the mediation stand-in's profile.
#pragma once
#include <string>

namespace facedrop_app {

// Creates the ads manager and its dispatcher in the start-up scene. Start-up itself begins when the
// main controller calls TavroAdsManager::Initialize.
void AddAdsManager();

// Reads the mediation stand-in's profile: the `mediation` section of `sandboxFile` (--sandbox) or, when
// it is empty, of the asset "config/sandbox"; code defaults when neither has one. Call once before the
// first world.
void ConfigureMediationSandbox(const std::string& sandboxFile);

}  // namespace facedrop_app
