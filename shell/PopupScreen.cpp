// Layout of the message popup: a dimmed background (a tap on it is the popup's background tap), the
// panel with the title in its header band, the body text, and the "OK" button or the "Yes"/"No" pair.
// Without data it shows the title "NOTICE", no body and the OK button.
#include "shell/PopupController.h"
#include "shell/ShellScreens.h"
#include "shell/ShellUI.h"

namespace shell {

engine::Controller* BuildPopupScreen() {
  engine::Canvas* canvas = ui::ScreenCanvas("Popup", ui::POPUP_ORDER);
  engine::GameObject* root = canvas->gameObject();
  auto* controller = root->AddComponent<PopupController>();
  engine::Ref<PopupController> self(controller);
  engine::Transform* rootT = root->transform();

  engine::Button* background = ui::DimBackground(rootT);
  background->onClick.Add([self] {
    if (auto* c = self.get()) c->OnBackgroundTap();
  });
  engine::Image* panel = ui::SpriteImage(rootT, "Panel", "UI/Popup/Panel", {900, 700}, {0, 40});
  engine::Transform* p = panel->gameObject()->transform();

  controller->m_Title = ui::Label(p, "Title", PopupData::DEFAULT_TITLE, 64, ui::TITLE_COLOR, {760, 110},
                                  {0, 282}, engine::TextAnchor::MiddleCenter, true);
  controller->m_Text =
      ui::Label(p, "Text", "", 50, ui::BODY_COLOR, {760, 330}, {0, 40}, engine::TextAnchor::MiddleCenter);

  controller->m_OkButton = ui::PillButton(p, "OK", "UI/Buttons/Button_Green", "OK", {400, 132}, {0, -236});
  engine::Button* yes = ui::PillButton(p, "Yes", "UI/Buttons/Button_Green", "Yes", {340, 132}, {-190, -236});
  engine::Button* no = ui::PillButton(p, "No", "UI/Buttons/Button_Red", "No", {340, 132}, {190, -236});
  yes->gameObject()->SetActive(false);
  no->gameObject()->SetActive(false);
  controller->m_YesButton = yes;
  controller->m_NoButton = no;

  root->SetActive(true);
  return controller;
}

}  // namespace shell
