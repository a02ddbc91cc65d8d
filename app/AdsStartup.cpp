#include "app/AdsStartup.h"

#include "ads/TavroAdsManager.h"
#include "ads/api/ThreadDispatcher.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "sandbox/mediation/Mediation.h"
#include "sandbox/mediation/MediationViews.h"

namespace facedrop_app {

void AddAdsManager() {
  auto* ads = TavroGames::TavroAdsManager::TavroAdsManager::Instance();
  if (!ads) {
    engine::Log::Error("AddAdsManager: the ads manager could not be built; the game runs without ads");
    return;
  }
  // The template puts the dispatcher on the ads manager's object; this finds it (or makes one).
  TavroGames::TavroAdsManager::ThreadDispatcher::Instance();
  // The stand-in's ads on screen. In the window the player closes full-screen ads; headless runs have the
  // simulated viewer close them after their view time (a replay of a window's recording: the player).
  const engine::Clock* clock = engine::Time::clock();
  sandbox::mediation::MediationViews::Install(clock && clock->Interactive());
}

}  // namespace facedrop_app
