/*
 * Gives the tween steps for sprites, rect transforms, images, canvas groups and labels their
 * access to the component. Most steps supply only a static Get and Set pair, through which the
 * step base classes read and write one value. The anchor move and the label fade build their tween
 * in Play instead: they check the target, wrap it in a reference, make getter and setter lambdas
 * over it and pass the tween to Configure. Without a target, or without an end for the move, Play
 * returns an empty tween.
 */
#include "common/tween/TwindleStepsUi.h"

namespace Zeltor::Twindle {

using engine::Color;
using engine::RectTransform;
using engine::Vector2;

namespace {

float AlphaOf(const engine::Tintable& t) { return t.color().a; }
// Rewrites the current colour with a new alpha, so red, green and blue changes made elsewhere
// during a fade are kept.
void SetAlpha(engine::Tintable& t, float a) {
  Color c = t.color();
  c.a = a;
  t.SetColor(c);
}

}  // namespace

Color SpriteRendererColorTween::Get(engine::SpriteRenderer& r) { return r.color(); }
void SpriteRendererColorTween::Set(engine::SpriteRenderer& r, Color c) { r.SetColor(c); }
float SpriteRendererFadeTween::Get(engine::SpriteRenderer& r) { return AlphaOf(r); }
void SpriteRendererFadeTween::Set(engine::SpriteRenderer& r, float a) { SetAlpha(r, a); }

Vector2 RectTransformAnchorPos::Get(RectTransform& t) { return t.anchoredPosition(); }
void RectTransformAnchorPos::Set(RectTransform& t, Vector2 v) { t.SetAnchoredPosition(v); }
float RectTransformAnchorPosX::Get(RectTransform& t) { return t.anchoredPosition().x; }
void RectTransformAnchorPosX::Set(RectTransform& t, float v) {
  // Reads y afresh on each write, so an x step and a y step can run on one transform together.
  t.SetAnchoredPosition({v, t.anchoredPosition().y});
}
float RectTransformAnchorPosY::Get(RectTransform& t) { return t.anchoredPosition().y; }
void RectTransformAnchorPosY::Set(RectTransform& t, float v) {
  t.SetAnchoredPosition({t.anchoredPosition().x, v});
}

Color ImageColorTween::Get(engine::Image& i) { return i.color(); }
void ImageColorTween::Set(engine::Image& i, Color c) { i.SetColor(c); }
float ImageFadeTween::Get(engine::Image& i) { return AlphaOf(i); }
void ImageFadeTween::Set(engine::Image& i, float a) { SetAlpha(i, a); }
float ImageFillAmountTween::Get(engine::Image& i) { return i.fillAmount(); }
void ImageFillAmountTween::Set(engine::Image& i, float v) { i.SetFillAmount(v); }
float CanvasGroupFadeTween::Get(engine::CanvasGroup& g) { return g.alpha; }
void CanvasGroupFadeTween::Set(engine::CanvasGroup& g, float a) { g.alpha = a; }

engine::Tween MoveAnchorToTarget::Play() {
  RectTransform* target = RequireTarget();
  if (!target) return {};
  RectTransform* end = _endValue.get();
  if (!end) {
    engine::Log::Warning("Twindle: MoveAnchorToTarget has no end rect transform; it builds no tween");
    return {};
  }
  // The lambdas look the target up through this reference on each call; once it gives null, the
  // getter returns zero and the setter does nothing.
  TargetRef<RectTransform> ref(target);
  auto t = engine::Tweens::To<Vector2>(
      [ref] {
        RectTransform* x = ref.get();
        return x ? x->anchoredPosition() : Vector2{};
      },
      [ref](Vector2 v) {
        if (RectTransform* x = ref.get()) x->SetAnchoredPosition(v);
      },
      end->anchoredPosition(), _duration);
  if (RectTransform* start = _startValue.get()) t.From(start->anchoredPosition(), true);
  Configure(t);
  return t;
}

engine::Tween TextLabelDoAlpha::Play() {
  engine::Text* target = RequireTarget();
  if (!target) return {};
  TargetRef<engine::Text> ref(target);
  auto t = engine::Tweens::To<float>(
      [ref] {
        engine::Text* x = ref.get();
        return x ? AlphaOf(*x) : 0.f;
      },
      [ref](float a) {
        if (engine::Text* x = ref.get()) SetAlpha(*x, a);
      },
      _endValue, _duration);
  Configure(t);
  return t;
}

}  // namespace Zeltor::Twindle
