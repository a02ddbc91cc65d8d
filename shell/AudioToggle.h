// An on/off toggle bound to the effect and/or music level: shows on while the level is above 0, and a
// change sets the level to 1 or 0 (and saves the levels at once when saveOnChangeValue).
// Configure the flags before the object becomes active (a layout builds it inactive, or passes them to
// AddComponent): the binding is made when the component wakes.
#pragma once
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace shell {

class AudioToggle : public engine::Component {
 public:
  AudioToggle() = default;
  AudioToggle(bool controlSfx, bool controlBgm) : isControlSfx(controlSfx), isControlBgm(controlBgm) {}

  bool isControlSfx = false;
  bool isControlBgm = false;
  bool saveOnChangeValue = true;  // save the levels on every change

  void SetSfxValue(bool on);
  void SetBgmValue(bool on);

  engine::Ref<engine::Toggle> m_Slider;  // the toggle on the same object (found when waking)

 protected:
  void Awake() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::ScopedSubscription _sfxListener, _bgmListener;
};

}  // namespace shell
