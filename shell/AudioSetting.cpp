/*
 * Waking copies AudioManager's level into the slider on the same object, then subscribes, so later
 * slider moves travel back through the two setters.
 */
#include "shell/AudioSetting.h"

#include "engine/log/Log.h"
#include "shell/AudioManager.h"

namespace shell {

void AudioSetting::Awake() {
  m_Slider = GetComponent<engine::Slider>();
  engine::Slider* slider = m_Slider.get();
  if (!slider) {
    engine::Log::Warningf("AudioSetting on '{}': no slider on the object", name());
    return;
  }
  if (isControlSfx) {
    // Set before the listener is added, so this first value does not come back through
    // SetSfxValue.
    slider->SetValue(AudioManager::SfxVolume());
    _sfxListener = slider->onValueChanged.Add([this](float v) { SetSfxValue(v); });
  }
  if (isControlBgm) {
    slider->SetValue(AudioManager::BgmVolume());
    _bgmListener = slider->onValueChanged.Add([this](float v) { SetBgmValue(v); });
  }
}

void AudioSetting::SetSfxValue(float value) { AudioManager::SetSfxVolume(value); }
void AudioSetting::SetBgmValue(float value) { AudioManager::SetBgmVolume(value); }

}  // namespace shell
