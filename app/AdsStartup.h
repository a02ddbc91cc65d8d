// The ads manager's part of the start-up scene: the facade (from its template, with the main-thread
// dispatcher on its object, both kept for the run) and the mediation stand-in's views. The stand-in's
// profile comes with the sandbox's (AddAnalyticsManagers starts the sandbox).
#pragma once
namespace facedrop_app {

// Creates the ads manager and its dispatcher in the start-up scene, and the stand-in's views (the
// player closes full-screen ads in the window; a simulated viewer does headless). Start-up itself
// begins when the main controller calls TavroAdsManager::Initialize.
void AddAdsManager();

}  // namespace facedrop_app
