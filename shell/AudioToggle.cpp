/*
 * Waking reduces AudioManager's level to on or off and then subscribes; later changes go back
 * through the two setters as a full or zero level, followed by an optional save.
 */
#include "shell/AudioToggle.h"

#include "engine/log/Log.h"
#include "shell/AudioManager.h"

namespace shell {

void AudioToggle::Awake() {
  m_Slider = GetComponent<engine::Toggle>();
  engine::Toggle* toggle = m_Slider.get();
  if (!toggle) {
    engine::Log::Warningf("AudioToggle on '{}': no toggle on the object", name());
    return;
  }
  if (isControlSfx) {
    // Any level above 0 shows as on: 0.4 does, and switching off and on again leaves 1, not 0.4.
    toggle->SetIsOn(AudioManager::SfxVolume() > 0, false);
    _sfxListener = toggle->onValueChanged.Add([this](bool on) { SetSfxValue(on); });
  }
  if (isControlBgm) {
    toggle->SetIsOn(AudioManager::BgmVolume() > 0, false);
    _bgmListener = toggle->onValueChanged.Add([this](bool on) { SetBgmValue(on); });
  }
}

void AudioToggle::SetSfxValue(bool on) {
  AudioManager::SetSfxVolume(on ? 1.f : 0.f);
  if (saveOnChangeValue) AudioManager::Save();
}

void AudioToggle::SetBgmValue(bool on) {
  AudioManager::SetBgmVolume(on ? 1.f : 0.f);
  if (saveOnChangeValue) AudioManager::Save();
}

}  // namespace shell
