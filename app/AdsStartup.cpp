#include "app/AdsStartup.h"

#include <nlohmann/json.hpp>

#include "ads/TavroAdsManager.h"
#include "ads/api/ThreadDispatcher.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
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
  // The stand-in's ads on screen. In the window (real clock) the player closes full-screen ads; headless
  // runs (virtual clock) have the simulated viewer close them after their view time.
  const engine::Clock* clock = engine::Time::clock();
  sandbox::mediation::MediationViews::Install(clock && !clock->IsVirtual());
}

void ConfigureMediationSandbox(const std::string& sandboxFile) {
  using sandbox::mediation::Mediation;
  using sandbox::mediation::Profile;
  if (!sandboxFile.empty()) {
    Mediation::ConfigureFromFile(sandboxFile);
    return;
  }
  if (!engine::Resources::Exists<nlohmann::ordered_json>("config/sandbox")) return;
  auto doc = engine::Resources::Load<nlohmann::ordered_json>("config/sandbox");
  if (!doc || !doc->is_object()) return;
  const auto plain = nlohmann::json::parse(doc->dump());
  Mediation::Configure(Profile::FromJson(plain.contains("mediation") ? plain["mediation"] : nlohmann::json(), &plain));
}

}  // namespace facedrop_app
