/*
 * Shows one part and pulses it: Setup copies the part and assigns its picture, and OnCorrect
 * animates the renderer the template set.
 */
#include "game/FaceDetailGo.h"

#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"

namespace game {

void FaceDetailGo::Setup(const FaceDetail& detail, int orderOnFace) {
  _detail = detail;
  if (engine::SpriteRenderer* r = _sprite.get()) {
    r->sprite = detail.spr.Get();
    r->sortingOrder = orderOnFace;
  }
}

void FaceDetailGo::OnCorrect() {
  if (engine::ParticleBurst* fx = _correctFx.get()) fx->Play();
  engine::SpriteRenderer* r = _sprite.get();
  if (!r) return;
  // The tween runs on after this call, so its lambdas hold a Ref and test it in case the object is
  // destroyed mid-pulse.
  engine::Ref<engine::GameObject> target(r->gameObject());
  const float s = CORRECT_SCALE;
  engine::Tweens::To<engine::Vector3>(
      [target] { return target ? target->transform()->localScale : engine::Vector3::one(); },
      [target](engine::Vector3 v) {
        if (target) target->transform()->localScale = v;
      },
      engine::Vector3(s, s, s), CORRECT_PULSE_SECONDS)
      .SetEase(engine::Ease::OutSine)
      .SetLoops(2, engine::LoopType::Yoyo)
      .SetLink(target.weak());
}

}  // namespace game
