#include "game/GameShell.h"

#include "engine/core/Random.h"
#include "engine/log/Log.h"
#include "engine/screens/ScreenManager.h"

#if __has_include("shell/AudioManager.h")
#include "shell/AudioManager.h"
#define FACEDROP_SHELL_AUDIO 1
#else
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#endif

#if __has_include("engine/app/Haptics.h")
#include "engine/app/Haptics.h"
#define FACEDROP_ENGINE_HAPTICS 1
#else
#include "sandbox/haptics/Haptics.h"
#endif

#if __has_include("shell/ButtonAudio.h")
#include "shell/ButtonAudio.h"
#define FACEDROP_SHELL_BUTTON_AUDIO 1
#endif
#include "engine/ui/Selectable.h"

#if __has_include("shell/PopupData.h")
#include "shell/PopupData.h"
#define FACEDROP_SHELL_POPUP 1
#endif

namespace game_shell {

#ifdef FACEDROP_SHELL_AUDIO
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
#else
namespace {
// Two sources on a persistent object, made on first use and found again after a state reset.
struct Player {
  engine::Ref<engine::AudioSource> sfx, bgm;
};
Player& P() {
  static Player p;
  return p;
}
FACEDROP_ON_RESET(GameShellAudio) { P() = {}; }

bool EnsurePlayer() {
  if (P().sfx && P().bgm) return true;
  if (!engine::World::Current()) return false;
  engine::GameObject* go = engine::GameObject::Create("GameAudio");
  engine::GameObject::DontDestroyOnLoad(go);
  P().sfx = go->AddComponent<engine::AudioSource>();
  P().bgm = go->AddComponent<engine::AudioSource>();
  P().bgm->loop = true;
  return true;
}
std::shared_ptr<engine::AudioClip> Clip(const std::string& folder, const std::string& name) {
  auto clip = engine::Resources::Load<engine::AudioClip>(folder + "/" + name);
  if (!clip) engine::Log::Error("audioclip not found " + folder + "/" + name);
  return std::const_pointer_cast<engine::AudioClip>(clip);
}
}  // namespace

void PlaySfx(const std::string& name, float volumeScale) {
  if (!EnsurePlayer()) return;
  if (auto clip = Clip("Sounds/Sfx", name)) P().sfx->PlayOneShot(clip, volumeScale);
}
void PlaySfx(const std::vector<std::string>& names, float volumeScale) {
  if (names.empty()) return;
  PlaySfx(names[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(names.size())))], volumeScale);
}
void PlayBgm(const std::string& name) {
  if (!EnsurePlayer()) return;
  engine::AudioSource* bgm = P().bgm.get();
  if (bgm->clip && bgm->clip->name() == name) {
    if (!bgm->isPlaying()) bgm->Play();
    return;
  }
  bgm->Stop();
  bgm->clip = Clip("Sounds/Bgm", name);
  bgm->Play();
}
void StopBgm(bool clearClip) {
  if (!P().bgm) return;
  P().bgm->Stop();
  if (clearClip) P().bgm->clip.reset();
}
#endif

void PlayLightHaptic() {
#ifdef FACEDROP_ENGINE_HAPTICS
  engine::Haptics::PlayPreset(engine::HapticPreset::LightImpact);
#else
  sandbox::Haptics::PlayPreset(sandbox::HapticPreset::LightImpact);
#endif
}

void ShowOkPopup(const std::string& text) {
#ifdef FACEDROP_SHELL_POPUP
  engine::ScreenManager::Add(POPUP_SCENE, PopupData(PopupType::OK, text, {}, {}));
#else
  engine::Log::Info("Popup: " + text);
  if (engine::ScreenManager::IsRegistered(POPUP_SCENE)) engine::ScreenManager::Add(POPUP_SCENE, text);
#endif
}

void AddButtonSound(engine::Button* button) {
  if (!button) return;
#ifdef FACEDROP_SHELL_BUTTON_AUDIO
  button->gameObject()->AddComponent<ButtonAudio>();
#else
  button->onClick.Add([] { PlaySfx("sfx_button_tap"); });
#endif
}

}  // namespace game_shell
