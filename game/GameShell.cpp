/*
 * Forwards the gameplay's sound, haptic and popup requests to the shell and the engine. The audio
 * manager is looked up on each call, and a request made while there is none is dropped silently,
 * so callers need no check of their own.
 */
#include "game/GameShell.h"

#include "engine/app/Haptics.h"
#include "engine/screens/ScreenManager.h"
#include "engine/ui/Selectable.h"
#include "shell/AudioManager.h"
#include "shell/ButtonAudio.h"
#include "shell/PopupData.h"

namespace game::game_shell {
using shell::AudioManager;
using shell::ButtonAudio;
using shell::PopupData;
using shell::PopupType;

void PlaySfx(const std::string& name, float volumeScale) {
  if (AudioManager* a = AudioManager::Instance()) a->PlaySfx(name, volumeScale, true, false);
}

void PlaySfx(const std::vector<std::string>& names, float volumeScale) {
  if (AudioManager* a = AudioManager::Instance()) a->PlaySfx(names, volumeScale);
}

void PlayBgm(const std::string& name) {
  if (AudioManager* a = AudioManager::Instance()) a->PlayBgm(name, 1.f);
}

void StopBgm(bool clearClip) {
  if (AudioManager* a = AudioManager::Instance()) a->StopBgm(clearClip);
}

void PlayLightHaptic() { engine::Haptics::PlayPreset(engine::HapticPreset::LightImpact); }

void ShowOkPopup(const std::string& text) {
  engine::ScreenManager::Add(POPUP_SCENE, PopupData(PopupType::OK, text, {}, {}));
}

// A null button is ignored, so the result of a failed lookup can be passed straight in.
void AddButtonSound(engine::Button* button) {
  if (button) button->gameObject()->AddComponent<ButtonAudio>();
}

}  // namespace game::game_shell
