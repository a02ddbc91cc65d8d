// Plays the button-tap effect whenever the button on the same object is clicked, optionally with a
// short scale pulse (to 1.1 and back in 0.4 s, on real time so a frozen game does not stall it).
#pragma once
#include <string>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"

namespace shell {

class ButtonAudio : public engine::Component {
 public:
  ButtonAudio() = default;
  explicit ButtonAudio(bool scaleAnim) : _scaleAnim(scaleAnim) {}

  bool _scaleAnim = false;  // pulse the object's scale on each click
  std::string _sfx;         // kept for layouts that name a sound; every button plays the tap effect

  void Play();

 protected:
  void Start() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::ScopedSubscription _click;
  engine::Tween _pulse;
};

}  // namespace shell
