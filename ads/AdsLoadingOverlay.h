// The loading overlay shown while a full-screen ad is requested: it dims the whole screen, takes every
// tap, and turns a spinner of dots (on unscaled time: the overlay pauses game time). Built by the
// template "AdsLoadingOverlay", the ads manager's configured LoadingUITemplate.
// Depends on: engine/ui, engine/render.
#pragma once
#include "engine/core/GameObject.h"

namespace TavroGames::TavroAdsManager {

class AdsLoadingOverlay : public engine::Component {
 public:
  static constexpr int SORTING_ORDER = 32050;  // over the banners, under a full-screen ad
  static constexpr float SPIN_DEGREES_PER_SECOND = 270.f;
  // The spinner's angle in degrees.
  [[nodiscard]] float spinnerAngle() const { return _angle; }

 protected:
  void Update() override;

 private:
  float _angle = 0;
};

engine::GameObject* BuildAdsLoadingOverlay();

}  // namespace TavroGames::TavroAdsManager
