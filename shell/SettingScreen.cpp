// Layout of the settings screen: a dimmed background over the game, the panel with its title, the
// "Sound" and "Haptic" switches with their icons and labels, the "Consent" button (hidden unless the
// controller shows it) and the round "Close" button on the panel's corner.
#include "engine/ui/DefaultControls.h"
#include "game/Const.h"
#include "shell/ButtonAudio.h"
#include "shell/SettingController.h"
#include "shell/ShellScreens.h"
#include "shell/ShellUI.h"
#include "shell/ToggleSetting.h"

namespace shell {
using game::Const;

namespace {
using engine::Vector2;

constexpr float ROW_SOUND_Y = 70.f;
constexpr float ROW_HAPTIC_Y = -90.f;
constexpr float CONSENT_Y = -246.f;

// A switch row: the icon on a round badge, the label, and the switch (bound to a progress key).
ToggleSetting* SwitchRow(engine::Transform* panel, const std::string& name, const std::string& key,
                         const std::string& label, const std::string& icon, float y) {
  engine::Image* badge =
      ui::SpriteImage(panel, name + "Badge", "UI/Buttons/Button_Round_Blue", {112, 112}, {-320, y});
  badge->raycastTarget = false;
  ui::SpriteImage(badge->gameObject()->transform(), "Icon", icon, {68, 68}, {0, 4})->raycastTarget = false;
  ui::Label(panel, name + "Label", label, 56, ui::BODY_COLOR, {360, 100}, {-60, y},
            engine::TextAnchor::MiddleLeft, true);

  engine::Image* bg = ui::SpriteImage(panel, name, "UI/Toggle/Bg_Off", {200, 96}, {270, y});
  engine::GameObject* go = bg->gameObject();
  auto* button = go->AddComponent<engine::Button>();
  button->colors.pressedColor = engine::Color::FromRGBA8(230, 230, 230);
  go->AddComponent<ButtonAudio>();
  engine::Image* handle =
      ui::SpriteImage(go->transform(), "Handle", "UI/Toggle/Handle_Off", {84, 84}, {-52, 0});
  handle->raycastTarget = false;

  auto* toggle = go->AddComponent<ToggleSetting>();
  toggle->_key = key;
  toggle->_bgOn = ui::Sprite("UI/Toggle/Bg_On");
  toggle->_bgOff = ui::Sprite("UI/Toggle/Bg_Off");
  toggle->_handleOn = ui::Sprite("UI/Toggle/Handle_On");
  toggle->_handleOff = ui::Sprite("UI/Toggle/Handle_Off");
  toggle->_bgImg = bg;
  toggle->_handleImg = handle;
  engine::Ref<ToggleSetting> ref(toggle);
  button->onClick.Add([ref] {
    if (auto* t = ref.get()) t->OnClick();
  });
  return toggle;
}
}  // namespace

engine::Controller* BuildSettingScreen() {
  engine::Canvas* canvas = ui::ScreenCanvas("Setting", ui::SETTING_ORDER);
  engine::GameObject* root = canvas->gameObject();
  auto* controller = root->AddComponent<SettingController>();
  engine::Ref<SettingController> self(controller);
  engine::Transform* rootT = root->transform();

  ui::DimBackground(rootT);
  engine::Image* panel = ui::SpriteImage(rootT, "Panel", "UI/Popup/Panel", {900, 700}, {0, 40});
  engine::Transform* p = panel->gameObject()->transform();
  ui::Label(p, "Title", "SETTINGS", 68, ui::TITLE_COLOR, {640, 110}, {0, 282},
            engine::TextAnchor::MiddleCenter, true);

  ToggleSetting* sound =
      SwitchRow(p, "Sound", std::string(Const::KEY_SOUND), "Sound", "UI/Icons/Sound", ROW_SOUND_Y);
  sound->onToggleSetting.Add([self](int isOn) {
    if (auto* c = self.get()) c->ToggleSound(isOn);
  });
  SwitchRow(p, "Haptic", std::string(Const::KEY_HAPTIC), "Vibration", "UI/Icons/Haptics", ROW_HAPTIC_Y);

  engine::Button* consent = ui::PillButton(p, "Consent", "UI/Buttons/Button_Purple", "Privacy settings",
                                           {520, 128}, {0, CONSENT_Y});
  consent->onClick.Add([self] {
    if (auto* c = self.get()) c->OnShowConsent();
  });
  consent->gameObject()->SetActive(false);  // shown by the controller inside the consent region only
  controller->_consent = consent->gameObject();

  engine::Button* close =
      ui::IconButton(p, "Close", "UI/Buttons/Button_Round", "UI/Icons/Close", {124, 124}, {404, 300});
  close->onClick.Add([self] {
    if (auto* c = self.get()) c->Close();
  });

  root->SetActive(true);
  return controller;
}

}  // namespace shell
