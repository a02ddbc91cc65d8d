// The concrete tween steps. Each animates one property of one target from its start value to its end
// value over its duration, with its easing and delay (see TwindleStep.h for the common recipe):
//
//   class                                   target            value          property
//   TransfromDoMoveTween / X / Y / Z        transform         Vector3/float  world position (axis)
//   TransfromDoLocalMoveTween / X / Y / Z   transform         Vector3/float  local position (axis)
//   TransformDORotateTween                  transform         Vector3 (deg)  world rotation
//   TransformDORotateQuaternionTween        transform         Quaternion     world rotation
//   TransformDOLocalRotateTween             transform         Vector3 (deg)  local rotation
//   TransformDOLocalRotateQuaternionTween   transform         Quaternion     local rotation
//   TransfromDoScaleTween / X / Y / Z       transform         Vector3/float  local scale (axis)
//   SpriteRendererColorTween / FadeTween    sprite renderer   Color/float    colour / alpha
//   RectTransformAnchorPos / X / Y          rect transform    Vector2/float  anchored position (axis)
//   ImageColorTween / FadeTween             image             Color/float    colour / alpha
//   ImageFillAmountTween                    image             float          fill amount
//   CanvasGroupFadeTween                    canvas group      float          group alpha
//   MovetoTarget                            transform         transform      world position of another
//   MoveAnchorToTarget                      rect transform    rect transform anchored position of another
//   TextLabelDoAlpha                        text              float          alpha (from its current value)
//   AwaitTween                              none              none           a pause of its duration
//
// (The class names are spelled as layouts and saved scenes know them, "Transfrom" included.) The steps
// over drawing and UI components are declared in TwindleStepsUi.h.
// Rotations take the shortest way to the end angle (never more than half a turn per axis); single-axis
// steps keep the other coordinates. Everything down to CanvasGroupFadeTween also implements
// IModifyValue over its property.
#pragma once
#include <cmath>

#include "common/tween/Quaternion.h"
#include "common/tween/TwindleStep.h"

namespace Zeltor::Twindle {

// Euler angles that a tween interpolates the short way round, axis by axis.
struct FastEuler {
  engine::Vector3 v;
  FastEuler() = default;
  FastEuler(engine::Vector3 value) : v(value) {}  // NOLINT: converts both ways on purpose
  operator engine::Vector3() const { return v; }  // NOLINT
};

}  // namespace Zeltor::Twindle

// Rotation steps interpolate Euler angles the short way round.
template <>
struct engine::detail::TweenLerp<Zeltor::Twindle::FastEuler> {
  static float Axis(float a, float b, float f) {
    float d = std::fmod(b - a, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d < -180.f) d += 360.f;
    return a + d * f;
  }
  static Zeltor::Twindle::FastEuler Apply(const Zeltor::Twindle::FastEuler& a,
                                          const Zeltor::Twindle::FastEuler& b, float f) {
    return engine::Vector3{Axis(a.v.x, b.v.x, f), Axis(a.v.y, b.v.y, f), Axis(a.v.z, b.v.z, f)};
  }
};

namespace Zeltor::Twindle {

// A step over a property read and written through Derived::Get / Derived::Set; Tw is the type the tween
// interpolates (T1 itself, or FastEuler for Euler rotations).
template <typename Derived, typename T, typename T1, typename Tw = T1>
class PropertyStep : public TwindleStepOf<T, T1>, public IModifyValue<T1> {
 public:
  using TwindleStepOf<T, T1>::TwindleStepOf;

  engine::Tween Play() override {
    T* target = this->RequireTarget();
    if (!target) return {};
    auto t = engine::Tweens::To<Tw>(Getter(), Setter(), Tw(this->_endValue), this->_duration);
    t.From(Tw(this->_startValue), true);
    this->Configure(t);
    return t;
  }
  T1 GetCurrentValue() override {
    T* target = this->_component.get();
    return target ? Derived::Get(*target) : T1{};
  }
  void SetCurrentValue(T1 value) override {
    if (T* target = this->_component.get()) Derived::Set(*target, value);
  }
  [[nodiscard]] std::string_view TypeName() const override { return Derived::kTypeName; }

 protected:
  std::function<Tw()> Getter() const {
    return [ref = this->_component] {
      T* target = ref.get();
      return Tw(target ? Derived::Get(*target) : T1{});
    };
  }
  std::function<void(Tw)> Setter() const {
    return [ref = this->_component](Tw v) {
      if (T* target = ref.get()) Derived::Set(*target, T1(v));
    };
  }
};

// World rotation as Euler angles in this 2D engine: x and y as set locally, z as the world turn.
engine::Vector3 WorldEuler(const engine::Transform& t);
void SetWorldEuler(engine::Transform& t, engine::Vector3 degrees);

#define ZELTOR_TWINDLE_STEP(Name, Base, T, T1, ...)                  \
  class Name : public Base<Name, T, T1 __VA_OPT__(, ) __VA_ARGS__> { \
   public:                                                           \
    static constexpr std::string_view kTypeName = #Name;             \
    using Base<Name, T, T1 __VA_OPT__(, ) __VA_ARGS__>::Base;        \
    static T1 Get(T& t);                                             \
    static void Set(T& t, T1 v);                                     \
  };

// The transform steps.
ZELTOR_TWINDLE_STEP(TransfromDoMoveTween, PropertyStep, engine::Transform, engine::Vector3)
ZELTOR_TWINDLE_STEP(TransfromDoMoveXTween, PropertyStep, engine::Transform, float)
ZELTOR_TWINDLE_STEP(TransfromDoMoveYTween, PropertyStep, engine::Transform, float)
ZELTOR_TWINDLE_STEP(TransfromDoMoveZTween, PropertyStep, engine::Transform, float)
ZELTOR_TWINDLE_STEP(TransfromDoLocalMoveTween, PropertyStep, engine::Transform, engine::Vector3)
ZELTOR_TWINDLE_STEP(TransfromDoLocalMoveXTween, PropertyStep, engine::Transform, float)
ZELTOR_TWINDLE_STEP(TransfromLocalDoMoveYTween, PropertyStep, engine::Transform, float)
ZELTOR_TWINDLE_STEP(TransfromDoLocalMoveZTween, PropertyStep, engine::Transform, float)
ZELTOR_TWINDLE_STEP(TransformDORotateTween, PropertyStep, engine::Transform, engine::Vector3, FastEuler)
ZELTOR_TWINDLE_STEP(TransformDORotateQuaternionTween, PropertyStep, engine::Transform, Quaternion)
ZELTOR_TWINDLE_STEP(TransformDOLocalRotateTween, PropertyStep, engine::Transform, engine::Vector3, FastEuler)
ZELTOR_TWINDLE_STEP(TransformDOLocalRotateQuaternionTween, PropertyStep, engine::Transform, Quaternion)
ZELTOR_TWINDLE_STEP(TransfromDoScaleTween, PropertyStep, engine::Transform, engine::Vector3)
ZELTOR_TWINDLE_STEP(TransfromDoScaleXTween, PropertyStep, engine::Transform, float)
ZELTOR_TWINDLE_STEP(TransfromDoScaleYTween, PropertyStep, engine::Transform, float)
ZELTOR_TWINDLE_STEP(TransfromDoScaleZTween, PropertyStep, engine::Transform, float)

// Moves a transform to where another transform is when the tween is built; from a third one's position
// when a start is given, else from its current position.
class MovetoTarget : public TwindleStepOf<engine::Transform, TargetRef<engine::Transform>> {
 public:
  static constexpr std::string_view kTypeName = "MovetoTarget";
  using TwindleStepOf::TwindleStepOf;
  engine::Tween Play() override;
  [[nodiscard]] std::string_view TypeName() const override { return kTypeName; }
};

// A pause: builds no tween; with link Await it contributes its duration to the sequence.
class AwaitTween : public TwindleStep {
 public:
  static constexpr std::string_view kTypeName = "AwaitTween";
  AwaitTween() = default;
  explicit AwaitTween(float duration) { _duration = duration; }
  engine::Tween Play() override { return {}; }
  [[nodiscard]] std::string_view TypeName() const override { return kTypeName; }
};

}  // namespace Zeltor::Twindle
