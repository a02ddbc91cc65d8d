// The step family of the tween component: one step is one property animation of one target (or a
// pause). TwindleStep is what a component's step list holds; TwindleStepOf<T, T1> holds the target (a
// T), start and end values (T1), easing and delay; the concrete classes (TwindleSteps.h) differ only in
// target type, value type and the property they animate.
//
// Every step's Play() builds a new tween of the engine's tween engine from the target's current value to
// the end value and makes it start from the start value, applying that value to the target at once; so
// building a component's animation shows every target in its start state. A step whose target is unset
// or destroyed builds nothing (with a warning). Targets are weak: a tween whose target dies stops
// writing to it.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/tween/TweenLink.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/log/Log.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace Zeltor::Twindle {

// ---- editor metadata (no effect at run time; kept so that tools can list and present the steps) ------

enum class DrawInspector { None = 0, ModifyValue = 1, PlayEditMode = 2 };
constexpr DrawInspector operator|(DrawInspector a, DrawInspector b) {
  return static_cast<DrawInspector>(static_cast<int>(a) | static_cast<int>(b));
}

// Menu path under which an editor offers a step class.
struct TweenPathAttribute {
  std::string_view Path;
};
// Extra editor controls a step class asks for.
struct DrawExtenInspector {
  DrawInspector Draw = DrawInspector::None;
};

// ---- targets ---------------------------------------------------------------------------------------------

// A weak reference to a step's target. Transforms (and rect transforms) are reached through their
// object; components are referenced directly.
template <typename T>
class TargetRef {
 public:
  TargetRef() = default;
  TargetRef(T* target) { Set(target); }  // NOLINT: implicit, like assigning a reference
  void Set(T* target) {
    if constexpr (std::is_base_of_v<engine::Transform, T>)
      _object =
          target ? engine::Ref<engine::GameObject>(target->gameObject()) : engine::Ref<engine::GameObject>();
    else
      _ref = target;
  }
  // The target, or nullptr when unset or destroyed.
  [[nodiscard]] T* get() const {
    if constexpr (std::is_base_of_v<engine::Transform, T>) {
      engine::GameObject* go = _object.get();
      return go ? dynamic_cast<T*>(go->transform()) : nullptr;
    } else {
      return _ref.get();
    }
  }
  explicit operator bool() const { return get() != nullptr; }

 private:
  engine::Ref<engine::GameObject> _object;  // transform targets
  engine::Ref<T> _ref;                      // component targets
};

// ---- steps -----------------------------------------------------------------------------------------------

class TwindleStep {
 public:
  virtual ~TwindleStep() = default;

  [[nodiscard]] TweenLink Link() const { return _link; }
  [[nodiscard]] float Duration() const { return _duration; }
  TwindleStep& SetLink(TweenLink link) {
    _link = link;
    return *this;
  }
  TwindleStep& SetDuration(float seconds) {
    _duration = seconds;
    return *this;
  }
  // The class name ("TransfromDoMoveTween"), as layouts name it.
  [[nodiscard]] virtual std::string_view TypeName() const = 0;

  // Builds a new tween for this step and applies its start value; an inactive handle when it builds none.
  virtual engine::Tween Play() = 0;

 protected:
  TweenLink _link = TweenLink::Appear;
  float _duration = 0.4f;  // seconds
};

// Read and write the animated property of the target directly (editors copy the present value into the
// start or end field, or preview a value).
template <typename T>
class IModifyValue {
 public:
  virtual ~IModifyValue() = default;
  // The property's present value (the type's default without a target).
  virtual T GetCurrentValue() = 0;
  // Writes the property (nothing without a target).
  virtual void SetCurrentValue(T value) = 0;
};

template <typename T, typename T1>
class TwindleStepOf : public TwindleStep {
 public:
  using Target = T;
  using Value = T1;

  TwindleStepOf() = default;
  TwindleStepOf(T* target, T1 startValue, T1 endValue, float duration = 0.4f) : _component(target) {
    _startValue = std::move(startValue);
    _endValue = std::move(endValue);
    _duration = duration;
  }

  [[nodiscard]] T* Component() const { return _component.get(); }
  [[nodiscard]] const T1& StartValue() const { return _startValue; }
  [[nodiscard]] const T1& EndValue() const { return _endValue; }
  [[nodiscard]] std::optional<engine::Ease> Ease() const { return _ease; }
  [[nodiscard]] float Delay() const { return _delay; }

  TwindleStepOf& SetComponent(T* target) {
    _component.Set(target);
    return *this;
  }
  TwindleStepOf& SetStartValue(T1 v) {
    _startValue = std::move(v);
    return *this;
  }
  TwindleStepOf& SetEndValue(T1 v) {
    _endValue = std::move(v);
    return *this;
  }
  // Unset: the tween engine's default easing.
  TwindleStepOf& SetEase(std::optional<engine::Ease> ease) {
    _ease = ease;
    return *this;
  }
  TwindleStepOf& SetDelay(float seconds) {
    _delay = seconds;
    return *this;
  }

 protected:
  // Easing (when set) and delay on a step's tween.
  void Configure(engine::Tween& tween) const {
    if (_ease) tween.SetEase(*_ease);
    tween.SetDelay(_delay);
  }
  // The target, or nullptr with a warning naming the step.
  T* RequireTarget() const {
    T* t = _component.get();
    if (!t) engine::Log::Warningf("Twindle: {} has no target; it builds no tween", TypeName());
    return t;
  }

  TargetRef<T> _component;
  T1 _startValue{};
  T1 _endValue{};
  std::optional<engine::Ease> _ease;  // unset: the engine's default
  float _delay = 0;                   // seconds
};

}  // namespace Zeltor::Twindle
