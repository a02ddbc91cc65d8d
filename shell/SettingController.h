// The settings screen ("Setting"), added on top of a game screen: the sound and haptics switches, the
// privacy-consent button (shown only to users inside the consent region) and a close button. The back
// key does not close it.
//
// The sound switch drives ToggleSound, which sets the effect and music levels and saves them, so the
// sound stays as the player left it across launches (the switch's own progress value "Sound" is saved
// by the switch).
//
// The consent calls go through two hooks that start-up wires to the ads manager; they are wiring, not
// state, and survive the engine's statics resets.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/screens/ScreenManager.h"

namespace shell {

class SettingController : public engine::Controller {
 public:
  static constexpr const char* SETTING_SCENE_NAME = "Setting";

  // Whether the user is inside the consent region. Default: false.
  static std::function<bool()> isUserInGdprGeography;
  // Shows the privacy-consent form; the argument is its completion (may be empty). Default: nothing.
  static std::function<void(std::function<void(bool)>)> showConsentForm;

  // ---- set by the layout
  engine::Ref<engine::GameObject> _consent;  // the consent button's object; the layout keeps it hidden

  [[nodiscard]] std::string SceneName() const override { return SETTING_SCENE_NAME; }
  void OnKeyBack() override {}

  // Closes this screen (the close button).
  void Close();
  // The sound switch: both levels to isOn (0 or 1), then saved.
  void ToggleSound(int isOn);
  // The consent button: the ads manager's consent form, without a completion.
  void OnShowConsent();

 protected:
  void Awake() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace shell
