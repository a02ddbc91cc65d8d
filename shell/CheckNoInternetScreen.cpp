// Layout of the offline screen: the full-screen "NoInternet" background (which takes every tap), and a
// panel with the offline icon, the title and a message saying that the game goes on by itself once the
// device is back online. No button: only the connection closes it.
#include "engine/ui/DefaultControls.h"
#include "shell/CheckNoInternetController.h"
#include "shell/ShellScreens.h"
#include "shell/ShellUI.h"

namespace shell {

engine::Controller* BuildCheckNoInternetScreen() {
  engine::Canvas* canvas = ui::ScreenCanvas("CheckNoInternet", ui::CHECK_NO_INTERNET_ORDER);
  engine::GameObject* root = canvas->gameObject();
  auto* controller = root->AddComponent<CheckNoInternetController>();
  engine::Transform* rootT = root->transform();

  engine::Image* background = ui::SpriteImage(rootT, "Background", "UI/Backgrounds/NoInternet", {1080, 1920});
  engine::RectTransform::Of(background)->Stretch();

  engine::Image* panel = ui::SpriteImage(rootT, "Panel", "UI/Popup/Panel", {900, 700}, {0, 40});
  engine::Transform* p = panel->gameObject()->transform();
  ui::Label(p, "Title", "NO INTERNET", 64, ui::TITLE_COLOR, {760, 110}, {0, 282},
            engine::TextAnchor::MiddleCenter, true);
  engine::Image* badge = ui::SpriteImage(p, "Badge", "UI/Buttons/Button_Round_Blue", {190, 190}, {0, 96});
  badge->raycastTarget = false;
  ui::SpriteImage(badge->gameObject()->transform(), "Icon", "UI/Icons/NoInternet", {116, 116}, {0, 6})
      ->raycastTarget = false;
  ui::Label(p, "Text", "Please check your connection.\nThe game goes on as soon as you are back online.", 46,
            ui::BODY_COLOR, {760, 220}, {0, -120}, engine::TextAnchor::MiddleCenter);

  root->SetActive(true);
  return controller;
}

}  // namespace shell
