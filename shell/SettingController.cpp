/*
 * Connects the settings screen's controls to the audio manager, the screen manager and two static
 * hooks, whose defaults report no consent region and show no form.
 */
#include "shell/SettingController.h"

#include "shell/AudioManager.h"

namespace shell {

std::function<bool()> SettingController::isUserInGdprGeography = [] { return false; };
std::function<void(std::function<void(bool)>)> SettingController::showConsentForm =
    [](std::function<void(bool)>) {};

void SettingController::Awake() {
  // The hook is tested before the call because an empty std::function throws when called.
  if (isUserInGdprGeography && isUserInGdprGeography())
    if (engine::GameObject* consent = _consent.get()) consent->SetActive(true);
}

void SettingController::Close() { engine::ScreenManager::Close(); }

void SettingController::ToggleSound(int isOn) {
  AudioManager::SetSfxVolume(float(isOn));
  AudioManager::SetBgmVolume(float(isOn));
  // Saved, so that the levels agree with the switch at the next launch.
  AudioManager::Save();
}

void SettingController::OnShowConsent() {
  if (showConsentForm) showConsentForm(nullptr);
}

}  // namespace shell
