#include "ads/AdsLoadingOverlay.h"

#include <cmath>

#include "engine/time/Time.h"

namespace TavroGames::TavroAdsManager {

void AdsLoadingOverlay::Update() {
  _angle = std::fmod(_angle - SPIN_DEGREES_PER_SECOND * engine::Time::unscaledDeltaTime(), 360.f);
}

engine::GameObject* BuildAdsLoadingOverlay() {
  auto* go = engine::GameObject::Create("AdsLoadingOverlay");
  go->AddComponent<AdsLoadingOverlay>();
  return go;
}

}  // namespace TavroGames::TavroAdsManager
