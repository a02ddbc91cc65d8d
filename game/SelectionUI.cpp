/*
 * Animates labels and hint objects: a fade-in, a follower that runs late in the frame and an
 * endless bob. The tween callbacks look their object up through a reference on each step and the
 * tweens are linked to it, so its destruction cannot leave them writing to a dead object.
 */
#include "game/SelectionUI.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game::selection_ui {

engine::Tween FadeInText(engine::Text* text, float to, float seconds) {
  if (!text) return {};
  engine::Ref<engine::Text> ref(text);
  engine::Color c = text->color();
  // Cleared at once, so the label does not show at its old alpha before the first step, and the
  // getter reads 0 as the start.
  c.a = 0;
  text->SetColor(c);
  return engine::Tweens::To<float>([ref] { return ref ? ref->color().a : 0.f; },
                                   [ref](float a) {
                                     if (engine::Text* t = ref.get()) {
                                       engine::Color col = t->color();
                                       col.a = a;
                                       t->SetColor(col);
                                     }
                                   },
                                   to, seconds)
      .SetEase(engine::Ease::OutSine)
      .SetLink(text->gameObject()->weak_from_this());
}

void FollowTarget::LateUpdate() {
  engine::GameObject* t = target ? target() : nullptr;
  engine::RectTransform* to = engine::RectTransform::Of(t);
  engine::RectTransform* self = engine::RectTransform::Of(gameObject());
  if (!to || !self) return;
  const auto corners = to->GetWorldCorners();
  // Corners 0 and 2 are diagonal opposites, so their mean is the centre whatever the target's
  // pivot.
  const engine::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  // The offset is in design pixels; world space is screen pixels.
  const float scale = self->lossyScale().x;
  // At a scale of 0.5, an offset of 40 design pixels moves the object 20 screen pixels.
  self->SetPosition(centre + engine::Vector3(offset.x * scale, offset.y * scale, 0));
}

void HandBob::OnEnable() {
  engine::RectTransform* rt = engine::RectTransform::Of(gameObject());
  if (!rt) return;
  // Taken on the first enable only, so repeated toggling cannot make the rest position drift. A
  // position set later from outside is replaced by this one.
  if (!_hasBase) {
    _base = rt->anchoredPosition();
    _hasBase = true;
  }
  engine::RectRef ref(rt);
  const engine::Vector2 base = _base;
  _bob = engine::Tweens::To<float>([ref, base] { return ref ? ref->anchoredPosition().y - base.y : 0.f; },
                                   [ref, base](float dy) {
                                     if (engine::RectTransform* r = ref.get())
                                       r->SetAnchoredPosition({base.x, base.y + dy});
                                   },
                                   height, 0.55f)
             .SetEase(engine::Ease::InOutSine)
             .SetLoops(-1, engine::LoopType::Yoyo)
             .SetUnscaledTime()
             .SetLink(gameObject()->weak_from_this());
}

void HandBob::OnDisable() {
  // The tween stops before the position is restored; otherwise a further step could displace the
  // object again.
  _bob.Kill();
  if (engine::RectTransform* rt = engine::RectTransform::Of(gameObject()); rt && _hasBase)
    rt->SetAnchoredPosition(_base);
}

}  // namespace game::selection_ui
