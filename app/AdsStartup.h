// The ads manager's part of the start-up scene: the facade (from its template, with the main-thread
// dispatcher on its object, both kept for the run), the mediation stand-in's views and its profile.
#pragma once
#include <string>

namespace facedrop_app {

// Creates the ads manager and its dispatcher in the start-up scene, and the stand-in's views (the
// player closes full-screen ads in the window; a simulated viewer does headless). Start-up itself
// begins when the main controller calls TavroAdsManager::Initialize.
void AddAdsManager();

// Reads the mediation stand-in's profile: the `mediation` section of `sandboxFile` (--sandbox) or, when
// it is empty, of the asset "config/sandbox"; code defaults when neither has one. Call once before the
// first world.
void ConfigureMediationSandbox(const std::string& sandboxFile);

}  // namespace facedrop_app
