// A two-state switch drawn with sprites, bound to a progress-store value ("Sound", "Haptic"). It reads
// the value when it starts; each click flips it (1 is on, any other value counts as off), swaps the
// sprites, slides the handle to anchored x +52 (on) or -52 (off) over 0.2 s — clicks during the slide
// are ignored — raises onToggleSetting with the new state and saves the progress.
// The slide runs on real time, so a switch never stays locked while game time is frozen.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace shell {

class ToggleSetting : public engine::Component {
 public:
  static constexpr float HANDLE_X = 52.f;       // anchored x of the handle when on (off: -52)
  static constexpr float MOVE_DURATION = 0.2f;  // seconds of the handle's slide

  // ---- set by the layout
  std::string _key;  // progress-store key shown and written
  std::shared_ptr<const engine::Sprite> _bgOn, _bgOff, _handleOn, _handleOff;
  engine::Ref<engine::Image> _bgImg, _handleImg;

  // Raised with the new state (0 or 1) after each accepted click.
  engine::Event<int> onToggleSetting;

  // Bound to the switch's button by the layout.
  void OnClick();

  [[nodiscard]] int isOn() const { return _isOn; }
  [[nodiscard]] bool canInteract() const { return _canInteract; }

 protected:
  void Start() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  void SetSprite();
  engine::RectRef _handleRect;
  int _isOn = 0;
  bool _canInteract = false;
  engine::Tween _move;
};

}  // namespace shell
