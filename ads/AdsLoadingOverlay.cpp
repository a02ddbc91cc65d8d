/*
 * Builds the loading overlay and turns its spinner. The dots are children of an invisible Spinner
 * image, so Update only has to rotate that one parent.
 */
#include "ads/AdsLoadingOverlay.h"

#include <cmath>

#include "engine/render/ProceduralSprites.h"
#include "engine/time/Time.h"
#include "engine/ui/DefaultControls.h"

namespace TavroGames::TavroAdsManager {

void AdsLoadingOverlay::Update() {
  // fmod keeps the angle between -360 and 0, so it never grows large: from -350, a 0.1 s frame
  // subtracts 27 and gives -377, which becomes -17.
  _angle = std::fmod(_angle - SPIN_DEGREES_PER_SECOND * engine::Time::unscaledDeltaTime(), 360.f);
  if (engine::Transform* spinner = transform()->Find("Dim/Spinner")) spinner->localEulerAngles.z = _angle;
}

engine::GameObject* BuildAdsLoadingOverlay() {
  engine::Canvas* canvas =
      engine::DefaultControls::CreateCanvas("AdsLoadingOverlay", AdsLoadingOverlay::SORTING_ORDER);
  engine::GameObject* root = canvas->gameObject();
  // The dim panel is a raycast target: nothing under the overlay can be tapped.
  engine::Image* dim =
      engine::DefaultControls::CreatePanel(root->transform(), "Dim", engine::Color(0, 0, 0, 0.6f));
  engine::Image* spinner =
      engine::DefaultControls::CreateImage(dim->transform(), "Spinner", engine::Color::clear(), {160, 160});
  spinner->raycastTarget = false;
  const std::shared_ptr<const engine::Sprite> dot =
      engine::ProceduralSprites::Circle(28, engine::Color32{255, 255, 255, 255}, "SpinnerDot");
  constexpr int kDots = 8;
  for (int i = 0; i < kDots; ++i) {
    // Eight dots stand 45 degrees apart on a circle of radius 60: dot 2 sits at 90 degrees,
    // straight above the centre. Alpha rises from 0.25 at dot 0 to 1 at dot 7.
    const float a = engine::Mathf::PI * 2 * static_cast<float>(i) / kDots;
    // Fading dots make the turn readable.
    engine::Image* d = engine::DefaultControls::CreateImage(
        spinner->transform(), "Dot" + std::to_string(i),
        engine::Color(1, 1, 1, 0.25f + 0.75f * static_cast<float>(i) / (kDots - 1)), {28, 28},
        {60 * std::cos(a), 60 * std::sin(a)});
    d->sprite = dot;
    d->raycastTarget = false;
  }
  // Must sit on the root, because Update looks for "Dim/Spinner" from its own transform.
  root->AddComponent<AdsLoadingOverlay>();
  return root;
}

}  // namespace TavroGames::TavroAdsManager
