// The tween steps over drawing and UI components: sprite renderers, rect transforms, images, canvas
// groups and text labels (the table is in TwindleSteps.h).
#pragma once
#include "common/tween/TwindleSteps.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Zeltor::Twindle {

ZELTOR_TWINDLE_STEP(SpriteRendererColorTween, PropertyStep, engine::SpriteRenderer, engine::Color)
ZELTOR_TWINDLE_STEP(SpriteRendererFadeTween, PropertyStep, engine::SpriteRenderer, float)
ZELTOR_TWINDLE_STEP(RectTransformAnchorPos, PropertyStep, engine::RectTransform, engine::Vector2)
ZELTOR_TWINDLE_STEP(ImageColorTween, PropertyStep, engine::Image, engine::Color)
ZELTOR_TWINDLE_STEP(ImageFadeTween, PropertyStep, engine::Image, float)
ZELTOR_TWINDLE_STEP(ImageFillAmountTween, PropertyStep, engine::Image, float)
ZELTOR_TWINDLE_STEP(CanvasGroupFadeTween, PropertyStep, engine::CanvasGroup, float)

// One axis of the anchored position: the start coordinate is written at once (the other kept), and the
// tween runs from there to the end coordinate.
template <typename Derived>
class AnchorAxisStep : public PropertyStep<Derived, engine::RectTransform, float> {
 public:
  using PropertyStep<Derived, engine::RectTransform, float>::PropertyStep;
  engine::Tween Play() override {
    engine::RectTransform* target = this->RequireTarget();
    if (!target) return {};
    Derived::Set(*target, this->_startValue);
    auto t = engine::Tweens::To<float>(this->Getter(), this->Setter(), this->_endValue, this->_duration);
    this->Configure(t);
    return t;
  }
};

class RectTransformAnchorPosX : public AnchorAxisStep<RectTransformAnchorPosX> {
 public:
  static constexpr std::string_view kTypeName = "RectTransformAnchorPosX";
  using AnchorAxisStep::AnchorAxisStep;
  static float Get(engine::RectTransform& t);
  static void Set(engine::RectTransform& t, float v);
};

class RectTransformAnchorPosY : public AnchorAxisStep<RectTransformAnchorPosY> {
 public:
  static constexpr std::string_view kTypeName = "RectTransformAnchorPosY";
  using AnchorAxisStep::AnchorAxisStep;
  static float Get(engine::RectTransform& t);
  static void Set(engine::RectTransform& t, float v);
};

// Moves a rect transform's anchored position to another's (taken when the tween is built); from a third
// one's when a start is given, else from its current position.
class MoveAnchorToTarget : public TwindleStepOf<engine::RectTransform, TargetRef<engine::RectTransform>> {
 public:
  static constexpr std::string_view kTypeName = "MoveAnchorToTarget";
  using TwindleStepOf::TwindleStepOf;
  engine::Tween Play() override;
  [[nodiscard]] std::string_view TypeName() const override { return kTypeName; }
};

// Fades a text label from its current alpha to the end value (the start value is not used).
class TextLabelDoAlpha : public TwindleStepOf<engine::Text, float> {
 public:
  static constexpr std::string_view kTypeName = "TextLabelDoAlpha";
  using TwindleStepOf::TwindleStepOf;
  engine::Tween Play() override;
  [[nodiscard]] std::string_view TypeName() const override { return kTypeName; }
};

}  // namespace Zeltor::Twindle
