// A slider bound to the effect and/or music level: starts at the level, and moving it sets the level.
// It never saves (the settings screen's owner calls AudioManager::Save). Configure the flags before the
// object becomes active, as for AudioToggle.
#pragma once
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace shell {

class AudioSetting : public engine::Component {
 public:
  AudioSetting() = default;
  AudioSetting(bool controlSfx, bool controlBgm) : isControlSfx(controlSfx), isControlBgm(controlBgm) {}

  bool isControlSfx = false;
  bool isControlBgm = false;

  void SetSfxValue(float value);
  void SetBgmValue(float value);

  engine::Ref<engine::Slider> m_Slider;  // the slider on the same object (found when waking)

 protected:
  void Awake() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::ScopedSubscription _sfxListener, _bgmListener;
};

}  // namespace shell
