// Layout of the loading look, shared by the start-up scene and the "Loading" screen: the background, the
// logo, the loading bar (frame and horizontally filled fill) and a line of text under it.
#include "engine/ui/DefaultControls.h"
#include "shell/LoadingController.h"
#include "shell/ShellScreens.h"
#include "shell/ShellUI.h"

namespace shell {

engine::Image* BuildLoadingLayout(engine::Transform* parent) {
  engine::Image* background = ui::SpriteImage(parent, "Background", "UI/Backgrounds/Loading", {1080, 1920});
  engine::RectTransform::Of(background)->Stretch();
  ui::SpriteImage(parent, "Logo", "UI/Common/Logo", {760, 240}, {0, 360})->raycastTarget = false;
  ui::Label(parent, "Tagline", "Build the face, part by part", 44, engine::Color::FromRGBA8(150, 70, 110),
            {900, 70}, {0, 190}, engine::TextAnchor::MiddleCenter, true);

  engine::Image* frame = ui::SpriteImage(parent, "LoadingBar", "UI/Bars/Loading_Frame", {720, 56}, {0, -560});
  frame->raycastTarget = false;
  engine::Image* fill =
      ui::SpriteImage(frame->gameObject()->transform(), "Fill", "UI/Bars/Loading_Fill", {688, 24});
  fill->raycastTarget = false;
  fill->type = engine::ImageType::Filled;
  fill->fillMethod = engine::FillMethod::Horizontal;
  fill->SetFillAmount(0.f);
  ui::Label(parent, "LoadingText", "Loading...", 40, engine::Color::FromRGBA8(150, 70, 110), {600, 64},
            {0, -640}, engine::TextAnchor::MiddleCenter);
  return fill;
}

engine::Controller* BuildLoadingScreen() {
  engine::Canvas* canvas = ui::ScreenCanvas(LoadingController::LOADING_SCENE_NAME, ui::LOADING_ORDER);
  engine::GameObject* root = canvas->gameObject();
  auto* controller = root->AddComponent<LoadingController>();
  // Between two screens the bar is simply full: the load is one frame.
  BuildLoadingLayout(root->transform())->SetFillAmount(1.f);
  root->SetActive(true);
  return controller;
}

}  // namespace shell
