// Internals of the tween engine shared by the handles (Tween.h) and the manager: the tween core with
// its timeline, the typed property tweens and sequences. Game code uses Tween.h, not this file.
//
// Timeline model. A tween's playhead runs over [0, duration × loops] (delay excluded). Rendering moves
// it from one time to another, applies values and, unless silent, raises the callbacks passed on the
// way. A zero-length step at time c fires when the playhead arrives on c, or leaves c when c has not
// fired yet ("fresh": the first frame, after a rewind, restart or seek, or at the start of a new
// restart loop). That one rule gives: every instant step fires exactly once per pass, in order, both
// ways, and nothing fires twice when play stops on a step and goes on.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/tween/Ease.h"

namespace engine {

// How a looping tween starts its next loop.
enum class LoopType : uint8_t {
  Restart,  // jump back to the start
  Yoyo,     // play the previous loop backwards (an even loop count ends exactly on the start)
};

namespace detail {

class TweenCore;

// One render: whose timeline is being moved (the root tween), the root's control generation when the
// render began, and whether callbacks fire. A callback that kills or re-positions the root (Kill,
// Restart, Goto...) bumps the generation; the render then stops where it is.
struct RenderContext {
  TweenCore* root;
  uint32_t generation;
  bool fire;
  [[nodiscard]] bool Aborted() const;
};

// Rarely used settings, kept out of line so that the per-frame data of a tween stays small.
struct TweenExtras {
  std::string id;
  std::function<void()> onStart, onUpdate, onComplete, onKill;
  std::function<float(float)> curve;  // custom easing, replaces `ease` when set
  std::weak_ptr<void> link;
  bool linked = false;
};

class TweenCore {
 public:
  virtual ~TweenCore() = default;

  // Moves the playhead from `from` to `to` (timeline seconds), applying values; `fresh` says whether
  // events exactly at `from` are still due. Sets `position` and `complete`.
  virtual void Render(float from, float to, bool forward, bool fresh, const RenderContext& ctx) = 0;
  // Frees callbacks, accessors and children of a dead tween (never while one of them runs).
  virtual void Release();
  // Marks nested tweens dead with their sequence; clears their OnStart-fired flags on a rewind.
  virtual void KillChildren() {}
  virtual void ResetStarted() { startFired = false; }

  // --- root operations (a tween inside a sequence is driven by its sequence, never by these)
  void Advance(float dt);  // one manager update with this tween's clock delta
  void PlayForward();
  void PlayBackwards();
  void Play();
  void Restart(bool includeDelay);
  void Rewind(bool includeDelay);
  void Complete();
  void Goto(float time, bool andPlay);
  void Kill(bool withCompletion);
  void KillSilently();  // no callbacks at all: owner gone, process reset

  [[nodiscard]] float Full() const;  // duration × loops; +inf when looping forever
  [[nodiscard]] float EaseAt(float t) const;
  [[nodiscard]] bool IsPlaying() const;
  [[nodiscard]] bool LinkExpired() const { return extras && extras->linked && extras->link.expired(); }
  TweenExtras& Extras();
  bool IsControllable() const;  // logs and refuses control of a nested tween

  // --- configuration
  float duration = 0;  // one loop, seconds
  float delay = 0;     // seconds before the first forward pass
  int loops = 1;       // -1 = forever
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::Linear;
  bool unscaled = false;  // clock: unscaled (real) time instead of game time
  bool autoKill = true;   // killed once complete

  // --- state
  bool playing = true;  // tweens play on their own from the first update after creation
  bool backwards = false;
  bool complete = false;  // at the end after a forward pass; stays set after the automatic kill
  bool killed = false;
  bool begun = false;  // has had its first update (or been positioned by a control call)
  bool fresh = true;   // events at `position` have not fired yet
  bool startFired = false;
  bool nested = false;
  uint32_t generation = 0;
  float position = 0;  // timeline seconds, delay excluded
  float delayElapsed = 0;
  int64_t loopIndex = 0;        // loop of the playhead; sequences use it to tell loop boundaries apart
  TweenCore* parent = nullptr;  // the sequence that drives this tween, if nested
  std::unique_ptr<TweenExtras> extras;

 protected:
  // Calls `fn` if set and ctx fires; false once the render must stop.
  static bool Fire(const std::function<void()>& fn, const RenderContext& ctx);
  bool FireStart(const RenderContext& ctx);
  bool FireUpdateAndComplete(float from, float to, bool fresh, const RenderContext& ctx);

 private:
  void Seek(float to, bool forward);  // silent render
};

// A tween of one value: reads its start value once, when the playhead first reaches it.
class PropertyCore : public TweenCore {
 public:
  void Render(float from, float to, bool forward, bool fresh, const RenderContext& ctx) override;
  bool captured = false;  // start value known (read, or given by a from-value)

 protected:
  virtual void Capture() = 0;
  virtual void Apply(float eased) = 0;  // eased fraction, exactly 0 or 1 at the ends
  [[nodiscard]] float FractionAt(float p, bool forward) const;
};

// Interpolation of a value type. Specialise it for types without +, - and * float (a quaternion's
// slerp, for instance).
template <typename T>
struct TweenLerp {
  static T Apply(const T& a, const T& b, float f) { return a + (b - a) * f; }
};
// Integers interpolate as floats and truncate toward zero, as a C-style cast does.
template <>
struct TweenLerp<int> {
  static int Apply(int a, int b, float f) {
    const float fa = static_cast<float>(a);
    const float v = fa + (static_cast<float>(b) - fa) * f;
    // An overshooting curve may pass the int range, where the cast would be undefined.
    if (!(v > static_cast<float>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    if (!(v < static_cast<float>(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
  }
};

template <typename T>
class TypedCore final : public PropertyCore {
 public:
  std::function<T()> get;
  std::function<void(T)> set;
  T start{};
  T end{};

  void Release() override {
    get = nullptr;
    set = nullptr;
    PropertyCore::Release();
  }

 protected:
  void Capture() override {
    if (get) start = get();
  }
  void Apply(float eased) override {
    if (!set) return;
    if (eased == 0)
      set(start);
    else if (eased == 1)
      set(end);
    else
      set(TweenLerp<T>::Apply(start, end, eased));
  }
};

class SequenceCore final : public TweenCore {
 public:
  struct Entry {
    float start;   // local seconds: insertion time plus the nested tween's delay
    float length;  // the nested tween's duration with loops; 0 for a callback
    std::shared_ptr<TweenCore> tween;
    std::function<void()> callback;
  };

  ~SequenceCore() override;
  void Render(float from, float to, bool forward, bool fresh, const RenderContext& ctx) override;
  void Release() override;
  void KillChildren() override;
  void ResetStarted() override;

  bool CanEdit() const;  // logs and refuses once started or nested
  void AddTween(float at, const std::shared_ptr<TweenCore>& tween);
  void PrependTween(const std::shared_ptr<TweenCore>& tween);
  void AddCallback(float at, std::function<void()> callback);
  void AddInterval(float seconds);

  std::vector<Entry> entries;  // by start time, ties in insertion order
  float lastAt = 0;            // insertion time of the previously added step (for Join)

 private:
  bool Accepts(const std::shared_ptr<TweenCore>& tween) const;
  void Insert(Entry entry);
  void RenderSegment(int64_t loop, double a, double b, bool forward, bool fresh, const RenderContext& ctx);
  void RenderLocal(double from, double to, bool forward, bool fresh, const RenderContext& ctx);
};

// Hands a new root tween to the manager, which starts it on its next update.
void RegisterTween(std::shared_ptr<TweenCore> core);
// The easing new property tweens get.
Ease DefaultEase();

}  // namespace detail
}  // namespace engine
