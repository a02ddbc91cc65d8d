// The loading overlay shown while a full-screen ad is requested: it dims the whole screen and turns a
// spinner. Built by the template "AdsLoadingOverlay" (the ads manager's configured LoadingUITemplate).
#pragma once
#include "engine/core/GameObject.h"

namespace TavroGames::TavroAdsManager {

class AdsLoadingOverlay : public engine::Component {
 public:
  static constexpr float SPIN_DEGREES_PER_SECOND = 360.f;
  // The spinner's angle in degrees (unscaled time: the overlay pauses game time).
  [[nodiscard]] float spinnerAngle() const { return _angle; }

 protected:
  void Update() override;

 private:
  float _angle = 0;
};

engine::GameObject* BuildAdsLoadingOverlay();

}  // namespace TavroGames::TavroAdsManager
