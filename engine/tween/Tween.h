// The tween engine's public face: property tweens (a getter/setter pair animated from its current or a
// given value to an end value), sequences of tweens, pauses and instant callbacks, and the handle that
// configures and controls either. Tweens are run by TweenManager::Update once per frame; a new tween
// starts on the first update after its creation (so it can be configured first), and that first update
// shows its start value without consuming time. Depends only on the log and the engine's statics.
//
//   auto t = engine::Tweens::To([&] { return alpha; }, [&](float a) { alpha = a; }, 1.f, 0.7f);
//   t.SetEase(engine::Ease::OutSine).SetDelay(0.2f).OnComplete([] { /* faded in */ });
//
//   auto s = engine::Tweens::Sequence();
//   s.Append(moveIn).Join(fadeIn).AppendInterval(0.5f).AppendCallback(ring).Append(moveOut);
//
// Handles are cheap shared references. A default handle, or one whose tween has been killed, ignores
// every call and answers queries with "inactive". Control calls on a tween inside a sequence are
// ignored with a warning: the sequence drives it. Callbacks may create, control or kill any tween,
// their own included; they must not replace themselves (OnUpdate from inside OnUpdate).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/tween/Ease.h"
#include "engine/tween/TweenCore.h"

namespace engine {

class Sequence;
class Tweens;
class TweenManager;

class Tween {
 public:
  Tween() = default;

  // --- settings (each returns the handle for chaining)
  Tween& SetDelay(float seconds);  // default 0; waited before the first forward pass and after a rewind
  Tween& SetEase(Ease ease);       // default Tweens::DefaultEase() (property tweens), Linear (sequences)
  Tween& SetEase(std::function<float(float)> curve);  // custom curve; its ends are pinned to 0 and 1
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);  // default 1; -1 loops forever
  Tween& SetUnscaledTime(bool unscaled = true);  // default false: game time, frozen by time scale 0
  Tween& SetAutoKill(bool autoKill);             // default true: killed as soon as it completes
  Tween& SetLink(std::weak_ptr<void> owner);     // killed silently (no callbacks) once `owner` is gone
  Tween& SetId(std::string id);                  // default none; for TweenManager::Kill/IsTweening
  Tween& OnStart(std::function<void()> fn);      // first time it plays, and again after a rewind
  Tween& OnUpdate(std::function<void()> fn);     // after every update that moved it
  Tween& OnComplete(std::function<void()> fn);   // on reaching its end going forwards
  Tween& OnKill(std::function<void()> fn);       // when killed; not for silent kills or nested tweens

  // --- control
  void Play();  // resumes in its current direction; a completed forward tween stays put
  void Pause();
  void PlayForward();                      // resumes forwards
  void PlayBackwards();                    // resumes backwards; stops (paused) on reaching its start
  void Restart(bool includeDelay = true);  // back to the start (values applied at once) and plays
  void Rewind(bool includeDelay = true);   // back to the start (values applied at once), paused
  void Complete();  // jumps to the end passing every step, fires OnComplete once; forever-loops: no-op
  void Kill(bool complete = false);             // stops it for good; completes it first only if asked
  void Goto(float time, bool andPlay = false);  // seeks (loops included, delay skipped) without callbacks

  // --- queries
  [[nodiscard]] float Duration(bool includeLoops = true) const;  // seconds, delay excluded; +inf forever
  [[nodiscard]] float Elapsed(bool includeLoops = true) const;   // playhead, delay excluded
  [[nodiscard]] bool IsPlaying() const;                          // alive, not paused, not complete
  [[nodiscard]] bool IsComplete() const;  // reached its end; stays true after the automatic kill
  [[nodiscard]] bool IsActive() const;    // not killed (a default handle is inactive)
  [[nodiscard]] bool IsBackwards() const;
  [[nodiscard]] const std::string& Id() const;

  friend bool operator==(const Tween& a, const Tween& b) { return a._core == b._core; }

 protected:
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : _core(std::move(core)) {}
  [[nodiscard]] detail::TweenCore* Live() const { return _core && !_core->killed ? _core.get() : nullptr; }

  std::shared_ptr<detail::TweenCore> _core;

  friend class Sequence;
  friend class Tweens;
  friend class TweenManager;
};

// A property tween of a value type T. From* must come first in a chain: the general settings return
// the plain Tween handle.
template <typename T>
class Tweener : public Tween {
 public:
  Tweener() = default;

  // Starts from `start` instead of the current value; applied to the target at once unless asked not to.
  Tweener& From(T start, bool applyNow = true) {
    if (auto* c = Typed()) {
      c->start = std::move(start);
      c->captured = true;
      if (applyNow && c->set) c->set(c->start);
    }
    return *this;
  }
  // Swaps the ends: plays from the given end value to the current one, applying the start at once.
  Tweener& From() {
    if (auto* c = Typed()) {
      c->start = c->end;
      if (c->get) c->end = c->get();
      c->captured = true;
      if (c->set) c->set(c->start);
    }
    return *this;
  }

 private:
  explicit Tweener(std::shared_ptr<detail::TypedCore<T>> core) : Tween(std::move(core)) {}
  [[nodiscard]] detail::TypedCore<T>* Typed() const { return static_cast<detail::TypedCore<T>*>(Live()); }
  friend class Tweens;
};

// A timeline of nested tweens, pauses and instant callbacks; built before its first update (edits
// after that, or to a sequence inside another, are refused with a warning). A nested tween joins with
// its delay and loops (forever-loops play once); it must be fresh: never updated, in no other sequence.
class Sequence : public Tween {
 public:
  Sequence() = default;

  Sequence& Append(const Tween& tween);                      // at the current end
  Sequence& Join(const Tween& tween);                        // at the same time as the previously added step
  Sequence& Insert(float at, const Tween& tween);            // at `at` seconds; may extend the end
  Sequence& Prepend(const Tween& tween);                     // at 0, moving everything else later
  Sequence& AppendInterval(float seconds);                   // a pause at the end
  Sequence& AppendCallback(std::function<void()> callback);  // an instant step at the end
  Sequence& InsertCallback(float at, std::function<void()> callback);  // an instant step at `at`

 private:
  explicit Sequence(std::shared_ptr<detail::SequenceCore> core) : Tween(std::move(core)) {}
  [[nodiscard]] detail::SequenceCore* Seq() const { return static_cast<detail::SequenceCore*>(Live()); }
  friend class Tweens;
};

// Factories. T is deduced from the end value; it is float, int, or any type with +, - and * float
// (or a TweenLerp specialisation).
class Tweens {
 public:
  // Animates get()/set() from the value get() gives when the tween starts to `end` over `duration` s.
  template <typename T>
  static Tweener<T> To(std::type_identity_t<std::function<T()>> get,
                       std::type_identity_t<std::function<void(T)>> set, T end, float duration) {
    auto core = std::make_shared<detail::TypedCore<T>>();
    core->get = std::move(get);
    core->set = std::move(set);
    core->end = std::move(end);
    core->duration = duration > 0 ? duration : 0;
    core->ease = detail::DefaultEase();
    detail::RegisterTween(core);
    return Tweener<T>(std::move(core));
  }
  // Animates a plain value from `start` to `end`, handing each value to `onValue` (nothing is applied
  // before the tween starts).
  template <typename T>
  static Tweener<T> Value(T start, T end, float duration,
                          std::type_identity_t<std::function<void(T)>> onValue) {
    auto t = To<T>(nullptr, std::move(onValue), std::move(end), duration);
    t.From(std::move(start), false);
    return t;
  }
  // An empty sequence.
  static engine::Sequence Sequence();

  // The easing new property tweens get; default OutQuad (reset with the engine's statics).
  static void SetDefaultEase(Ease ease);
  [[nodiscard]] static Ease DefaultEase();
};

}  // namespace engine
