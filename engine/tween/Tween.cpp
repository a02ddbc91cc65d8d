/*
 * Moves tween playheads along their timelines and applies values and callbacks on the way. Each
 * update enters through Advance, which consumes the delay, picks a target time and hands the move
 * to the virtual Render. A property tween turns that time into an eased fraction, while a sequence
 * splits the move into loops and renders its steps recursively with the root's context. Control
 * calls bump the root's generation before they change its playhead, so a render interrupted by a
 * callback sees the change and stops without overwriting the new state. The handle methods at the
 * end forward to the core only while it is alive, apart from the queries, which read a killed core
 * too.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"

namespace engine {
namespace detail {

// The root must outlive the render, since it is read again after each callback. Comparing
// generations catches a callback that restarted or moved the root without killing it.
bool RenderContext::Aborted() const { return root->killed || root->generation != generation; }

// ---------------------------------------------------------------------------------------------------
// TweenCore: settings, callbacks and the root-level clock and controls.

void TweenCore::Release() { extras.reset(); }

// Creates the block on first use, so a tween without callbacks, id, link or custom curve leaves
// extras null, and readers have to test for that.
TweenExtras& TweenCore::Extras() {
  if (!extras) extras = std::make_unique<TweenExtras>();
  return *extras;
}

float TweenCore::Full() const {
  if (duration <= 0) return 0;  // an instant tween ignores its loops: it has no time to repeat in
  if (loops < 0) return std::numeric_limits<float>::infinity();
  return duration * static_cast<float>(loops);
}

// A custom curve takes precedence over the named one. Its ends are pinned here without calling it,
// and the negated test also sends NaN to 0.
float TweenCore::EaseAt(float t) const {
  if (extras && extras->curve) {
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    return extras->curve(t);
  }
  return Evaluate(ease, t);
}

// A nested tween's own playing flag is not consulted: the answer climbs through the parents to the
// root, and is false once the parent pointer has been cleared.
bool TweenCore::IsPlaying() const {
  if (killed) return false;
  if (nested) return parent && parent->IsPlaying();
  return playing && !complete;
}

bool TweenCore::IsControllable() const {
  if (killed) return false;
  if (nested) {
    Log::Warning("A tween inside a sequence is controlled through its sequence");
    return false;
  }
  return true;
}

// A false result means the callback killed or re-positioned the root, and the caller must return
// at once without writing any more state. A silent render skips the callback but still reports an
// abort.
bool TweenCore::Fire(const std::function<void()>& fn, const RenderContext& ctx) {
  if (ctx.fire && fn) fn();
  return !ctx.Aborted();
}

bool TweenCore::FireStart(const RenderContext& ctx) {
  if (!ctx.fire || startFired) return true;
  // Set before the callback runs, so a render started from inside OnStart does not fire it a
  // second time.
  startFired = true;
  return !extras || Fire(extras->onStart, ctx);
}

// Expects Render to have stored position and complete already, so that both callbacks see the new
// state through the handle.
bool TweenCore::FireUpdateAndComplete(float from, float to, bool fresh, const RenderContext& ctx) {
  if (!ctx.fire || !extras) return true;
  if (!Fire(extras->onUpdate, ctx)) return false;
  // Once per arrival: not again for a render that starts on the end it already announced.
  if (complete && (from < to || fresh)) return Fire(extras->onComplete, ctx);
  return true;
}

// Order matters here: the link is tested before anything is rendered, so accessors are not called
// once the owner is gone, and the delay is used up before the playhead moves.
void TweenCore::Advance(float dt) {
  if (killed || !playing) return;
  if (LinkExpired()) {
    KillSilently();
    return;
  }
  // Negative and NaN deltas both fail this test and count as no time passed.
  if (!(dt > 0)) dt = 0;
  if (!begun) {
    begun = true;
    dt = 0;  // created during this frame: its time starts now, and this update shows the start
  }
  float target;
  if (!backwards) {
    // With a delay of 0.2 and two updates of 0.15, the first returns early; the second reaches 0.3
    // and passes the remaining 0.1 on to the playhead. Backward play does not wait for the delay.
    if (delayElapsed < delay) {
      delayElapsed += dt;
      if (delayElapsed < delay) return;
      dt = delayElapsed - delay;  // the rest of this frame goes into the tween
      delayElapsed = delay;
    }
    target = std::min(position + dt, Full());
  } else {
    target = std::max(position - dt, 0.f);
  }
  // An instant tween never moves its playhead: it arrives at once, in either direction, every time it is
  // played, so it is rendered as a fresh arrival rather than skipped as frozen.
  const bool instant = !(Full() > 0);
  if (target == position && !fresh && !instant) return;  // frozen (time scale 0): nothing to show or announce
  // The generation is copied here, so any control call that bumps it during Render makes this
  // context aborted.
  const RenderContext ctx{this, generation, true};
  Render(position, target, !backwards, fresh || instant, ctx);
  if (ctx.Aborted()) return;  // a callback killed or re-positioned it; that call has set the state
  fresh = false;
  if (loops < 0 && duration > 0 && position >= 2 * duration) {
    position -= 2 * duration;  // two loops keep the yoyo phase; a forever tween must not lose precision
    // Moves together with position, because a sequence derives its place inside the loop from the
    // two: position minus loopIndex times duration.
    loopIndex -= 2;
  }
  if (!backwards && complete) {
    playing = false;
    // Runs after Render has fired OnComplete, so OnKill follows it. The complete flag is left set.
    if (autoKill) Kill(false);
  } else if (backwards && position <= 0) {
    playing = false;
  }
}

// Callbacks stay silent, and fresh is set afterwards so that events exactly at the landing point
// are still due on the next audible render. Callers bump the generation first; the context copies
// it here.
void TweenCore::Seek(float to, bool forward) {
  const RenderContext ctx{this, generation, false};
  Render(position, to, forward, true, ctx);
  fresh = true;
}

void TweenCore::Play() {
  // A tween resting on its forward end has nothing left to play, whereas one turned backwards may
  // resume.
  if (!IsControllable() || (complete && !backwards)) return;
  playing = true;
}

void TweenCore::PlayForward() {
  if (!IsControllable()) return;
  if (backwards) {
    backwards = false;
    // A change of direction made from a callback must end the render in progress, which is still
    // moving the old way.
    ++generation;
  }
  if (!complete) playing = true;
}

void TweenCore::PlayBackwards() {
  if (!IsControllable()) return;
  if (!backwards) {
    backwards = true;
    ++generation;
  }
  // Leaving the end clears the flag, otherwise IsPlaying would stay false and Complete would be
  // refused during the backward pass.
  complete = false;
  playing = true;
}

void TweenCore::Rewind(bool includeDelay) {
  if (!IsControllable()) return;
  ++generation;
  // Marks the first update as spent, so the next Advance uses its full delta, and a sequence can
  // no longer be edited.
  begun = true;
  Seek(0, false);
  // Lets OnStart fire again on the next pass, in nested tweens as well.
  ResetStarted();
  playing = false;
  backwards = false;
  complete = false;
  // Setting the elapsed delay to the full delay counts it as already served, so the next forward
  // play starts moving at once.
  delayElapsed = includeDelay ? 0 : delay;
}

void TweenCore::Restart(bool includeDelay) {
  if (!IsControllable()) return;
  Rewind(includeDelay);
  playing = true;
}

void TweenCore::Complete() {
  if (!IsControllable() || complete) return;
  // A zero-length tween has Full() of 0 even with endless loops, so it can still be completed;
  // otherwise the target would be infinite.
  if (loops < 0 && duration > 0) {
    Log::Warning("Complete() ignored: the tween loops forever");
    return;
  }
  // Bumped before the context is built: an outer render that called this stops, while the render
  // below carries the new number and goes on.
  ++generation;
  begun = true;
  delayElapsed = delay;
  const RenderContext ctx{this, generation, true};
  Render(position, Full(), true, fresh, ctx);
  if (ctx.Aborted()) return;
  fresh = false;
  playing = false;
  if (autoKill) Kill(false);
}

void TweenCore::Goto(float time, bool andPlay) {
  if (!IsControllable()) return;
  ++generation;
  begun = true;
  delayElapsed = delay;
  // Clamps to 0..Full(), and NaN becomes 0. The direction passed to Seek follows from where the
  // playhead is now, with equal times counted as forward.
  const float t = time > 0 ? std::min(time, Full()) : 0;
  Seek(t, t >= position);
  playing = andPlay;
}

// Asking for completion of a forever tween just kills it. Complete may already kill through
// autoKill, or a callback may do so, hence the second check that keeps OnKill from firing twice.
void TweenCore::Kill(bool withCompletion) {
  if (!IsControllable()) return;
  if (withCompletion && !(loops < 0 && duration > 0)) {
    Complete();
    if (killed) return;  // completed and killed itself
  }
  ++generation;
  killed = true;
  playing = false;
  KillChildren();
  // Called last, when the tween and its children are already marked dead, so control calls from
  // the callback through their handles do nothing.
  if (extras && extras->onKill) extras->onKill();
}

void TweenCore::KillSilently() {
  if (killed) return;
  ++generation;
  killed = true;
  playing = false;
  KillChildren();
}

// ---------------------------------------------------------------------------------------------------
// PropertyCore

float PropertyCore::FractionAt(float p, bool forward) const {
  const float d = duration;
  // With no length to divide by, the direction alone picks the end: forwards shows the end value,
  // backwards the start value.
  if (d <= 0) return forward ? 1.f : 0.f;
  if (p <= 0) return 0;
  if (loops == 1) return p >= d ? 1.f : p / d;  // the common case, without the loop arithmetic
  // Handled apart because the floor arithmetic would put the final position at the start of a loop
  // that does not exist. After an even number of yoyo loops the value is back at the start.
  if (p >= Full()) return loopType == LoopType::Yoyo && loops % 2 == 0 ? 0.f : 1.f;
  const float q = p / d;
  const float k = std::floor(q);
  const float u = std::clamp(q - k, 0.f, 1.f);
  const bool reversed = loopType == LoopType::Yoyo && (static_cast<int64_t>(k) & 1) != 0;
  return reversed ? 1 - u : u;
}

void PropertyCore::Render(float from, float to, bool forward, bool fresh, const RenderContext& ctx) {
  // OnStart comes before Capture, so a value it changes is the one the getter then reads as the
  // start.
  if (!FireStart(ctx)) return;
  if (!captured) {
    captured = true;
    Capture();
  }
  Apply(EaseAt(FractionAt(to, forward)));
  position = to;
  complete = forward && to >= Full();
  FireUpdateAndComplete(from, to, fresh, ctx);
}

// ---------------------------------------------------------------------------------------------------
// SequenceCore

SequenceCore::~SequenceCore() {
  for (auto& e : entries)
    if (e.tween) e.tween->parent = nullptr;  // handles may outlive the sequence
}

// Children are detached before the entries go, because a handle may keep a child alive after its
// sequence has let go of it.
void SequenceCore::Release() {
  for (auto& e : entries) {
    if (!e.tween) continue;
    e.tween->parent = nullptr;
    e.tween->Release();
  }
  entries.clear();
  TweenCore::Release();
}

// Sets the flags directly instead of calling Kill, so nested tweens get no OnKill. Recursion
// covers sequences inside sequences.
void SequenceCore::KillChildren() {
  for (auto& e : entries) {
    if (!e.tween || e.tween->killed) continue;
    e.tween->killed = true;
    e.tween->playing = false;
    e.tween->KillChildren();
  }
}

void SequenceCore::ResetStarted() {
  startFired = false;
  for (auto& e : entries)
    if (e.tween) e.tween->ResetStarted();
}

bool SequenceCore::CanEdit() const {
  if (killed) return false;
  if (begun || nested) {
    Log::Warning("A sequence can be built only before it starts, and not once it is inside another");
    return false;
  }
  return true;
}

bool SequenceCore::Accepts(const std::shared_ptr<TweenCore>& tween) const {
  if (!CanEdit() || !tween || tween->killed) return false;
  // The nested flag also refuses adding the same tween twice, to this sequence or another.
  if (tween.get() == this || tween->nested || tween->begun) {
    Log::Warning("A tween can join one sequence, once, and only before it has started");
    return false;
  }
  return true;
}

void SequenceCore::Insert(Entry entry) {
  // upper_bound places the new step after those with the same start, which keeps ties in insertion
  // order, and callbacks fire in that order going forwards.
  auto it = std::upper_bound(entries.begin(), entries.end(), entry.start,
                             [](float s, const Entry& e) { return s < e.start; });
  // Must read the entry before the next line moves it away.
  duration = std::max(duration, entry.start + entry.length);
  entries.insert(it, std::move(entry));
}

void SequenceCore::AddTween(float at, const std::shared_ptr<TweenCore>& tween) {
  if (!Accepts(tween)) return;
  if (!(at > 0)) at = 0;
  if (tween->loops < 0) {
    Log::Warning("A tween that loops forever plays once inside a sequence");
    // Has to happen before Full() is read below, or the step and the whole sequence would become
    // infinitely long.
    tween->loops = 1;
  }
  tween->nested = true;
  tween->parent = this;
  // Added at 1 with delay 0.5, duration 2 and 3 loops, the step starts at 1.5, lasts 6 and extends
  // the sequence to 7.5. lastAt keeps 1, without the delay, so a joined tween applies its own
  // delay from the same moment.
  Insert({at + tween->delay, tween->Full(), tween, nullptr});
  lastAt = at;
}

void SequenceCore::PrependTween(const std::shared_ptr<TweenCore>& tween) {
  if (!Accepts(tween)) return;
  if (tween->loops < 0) {
    Log::Warning("A tween that loops forever plays once inside a sequence");
    tween->loops = 1;
  }
  tween->nested = true;
  tween->parent = this;
  const float shift = tween->delay + tween->Full();
  for (auto& e : entries) e.start += shift;
  duration += shift;
  // Inserting at the front keeps the order by start: the other steps have moved by delay plus
  // length, which is never less than this step's start.
  entries.insert(entries.begin(), Entry{tween->delay, tween->Full(), tween, nullptr});
  lastAt = 0;
}

void SequenceCore::AddCallback(float at, std::function<void()> callback) {
  if (!CanEdit()) return;
  if (!(at > 0)) at = 0;
  Insert({at, 0, nullptr, std::move(callback)});
  lastAt = at;
}

void SequenceCore::AddInterval(float seconds) {
  if (!CanEdit()) return;
  // Remembers where the pause begins, so a Join after it runs alongside the pause, not behind it.
  lastAt = duration;
  if (seconds > 0) duration += seconds;
}

// Splits the move into one segment per loop touched and renders them in playing order. An abort
// returns before loopIndex and position are written, because the control call that caused it has
// set them already.
void SequenceCore::Render(float from, float to, bool forward, bool fresh, const RenderContext& ctx) {
  if (!FireStart(ctx)) return;
  const double d = duration;
  if (d <= 0) {
    RenderLocal(0, 0, forward, fresh, ctx);  // instant sequence: every step fires in one go
    if (ctx.Aborted()) return;
  } else {
    // Playhead phases: (loop, seconds into that loop before yoyo mirroring). The start phase is the
    // loop we are known to be in, which tells the end of one loop from the start of the next.
    const double full = Full();
    const int64_t last = loops < 0 ? std::numeric_limits<int64_t>::max() : loops - 1;
    int64_t k0 = loopIndex;
    double u0 = std::clamp(static_cast<double>(from) - static_cast<double>(k0) * d, 0.0, d);
    int64_t k1 = 0;
    double u1 = 0;
    if (to >= full) {
      k1 = last;
      u1 = d;
    } else if (to > 0) {
      // Arriving forwards on a boundary ends the loop before it; backwards, it starts the loop after.
      const double q = to / d;
      // With duration 2, arriving at 4 forwards gives ceil(2) - 1 = 1 and u1 = 2, the end of loop
      // 1. Arriving there backwards gives floor(2) = 2 and u1 = 0, the start of loop 2.
      k1 = std::clamp(static_cast<int64_t>(forward ? std::ceil(q) - 1 : std::floor(q)), int64_t{0}, last);
      u1 = std::clamp(to - static_cast<double>(k1) * d, 0.0, d);
    }
    if (forward ? k1 < k0 : k1 > k0) {  // inconsistent start (should not happen): restart the phase
      k0 = k1;
      u0 = forward ? 0 : d;
    }
    const bool restart = loopType == LoopType::Restart;
    // Shares the root and generation, so an abort is still noticed while the jump between loops
    // raises no callbacks.
    const RenderContext silent{ctx.root, ctx.generation, false};
    if (forward) {
      for (int64_t k = k0; k <= k1; ++k) {
        if (k != k0 && restart) {
          RenderLocal(d, 0, false, true, silent);  // a new loop shows every step's start again
          if (ctx.Aborted()) return;
        }
        // Only the first segment starts at the old playhead and only the last stops at the new
        // one; loops between run in full. Past a boundary, steps on the new loop's start are due
        // again for Restart, but not for Yoyo, which turns round on the point it has just reached.
        RenderSegment(k, k == k0 ? u0 : 0, k == k1 ? u1 : d, true, k == k0 ? fresh : restart, ctx);
        if (ctx.Aborted()) return;
      }
    } else {
      for (int64_t k = k0; k >= k1; --k) {
        if (k != k0 && restart) {
          RenderLocal(0, d, true, true, silent);
          if (ctx.Aborted()) return;
        }
        RenderSegment(k, k == k0 ? u0 : d, k == k1 ? u1 : 0, false, k == k0 ? fresh : restart, ctx);
        if (ctx.Aborted()) return;
      }
    }
    loopIndex = k1;
  }
  position = to;
  complete = forward && to >= Full();
  FireUpdateAndComplete(from, to, fresh, ctx);
}

void SequenceCore::RenderSegment(int64_t loop, double a, double b, bool forward, bool fresh,
                                 const RenderContext& ctx) {
  const double d = duration;
  const bool reversed = loopType == LoopType::Yoyo && loop % 2 != 0;
  // A yoyo loop mirrors the time: with duration 2, moving from 0.5 to 1 in an odd loop becomes 1.5
  // to 1 locally.
  double la = reversed ? d - a : a;
  double lb = reversed ? d - b : b;
  if (ease != Ease::Linear || (extras && extras->curve)) {
    // Linear skips this so that local times stay exactly the step times they are compared with.
    la = d * EaseAt(static_cast<float>(la / d));
    lb = d * EaseAt(static_cast<float>(lb / d));
    la = std::clamp(la, 0.0, d);  // overshooting curves must not run past the ends of the timeline
    lb = std::clamp(lb, 0.0, d);
  }
  // The easing curve may itself run backwards for a while, so the direction comes from the eased
  // times. If they are equal, the playing direction decides, flipped in a mirrored loop.
  const bool localForward = lb != la ? lb > la : forward != reversed;
  RenderLocal(la, lb, localForward, fresh, ctx);
}

void SequenceCore::RenderLocal(double from, double to, bool forward, bool fresh, const RenderContext& ctx) {
  const size_t n = entries.size();
  for (size_t j = 0; j < n; ++j) {
    // Backward moves visit the steps in reverse, so that callbacks fire in the opposite order and
    // earlier steps have the last word on shared values.
    Entry& e = entries[forward ? j : n - 1 - j];
    const double s = e.start;
    const double end = s + e.length;
    // A step is reached when its span meets the half-open move (from, to] (forwards) or [to, from)
    // (backwards), or when the playhead rests inside it with its events still due.
    const bool resting = fresh && s <= from && from <= end;
    const bool reached =
        forward ? (to > from && s <= to && end > from) : (to < from && s < from && end >= to);
    if (!reached && !resting) continue;
    // Entering a step from outside starts it fresh; moving within it carries on from where it was.
    const bool stepFresh = fresh || (forward ? from < s : from > end);
    if (e.tween) {
      TweenCore& t = *e.tween;
      // A dead child is passed over while the rest of the sequence plays on.
      if (t.killed) continue;
      if (t.LinkExpired()) {
        t.KillSilently();
        continue;
      }
      const auto len = static_cast<double>(e.length);
      // Translates to the child's own time and clamps to its span: for a step at 1 of length 2, a
      // move from 0.5 to 1.5 renders the child from 0 to 0.5.
      t.Render(static_cast<float>(std::clamp(from - s, 0.0, len)),
               static_cast<float>(std::clamp(to - s, 0.0, len)), forward, stepFresh, ctx);
    } else if (ctx.fire && e.callback) {
      e.callback();
    }
    if (ctx.Aborted()) return;
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------------
// Tween handle

Tween& Tween::SetDelay(float seconds) {
  if (auto* c = Live()) {
    if (c->nested)
      Log::Warning("The delay of a tween inside a sequence is fixed when it joins");
    else
      c->delay = seconds > 0 ? seconds : 0;
  }
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  if (auto* c = Live()) {
    c->ease = ease;
    // EaseAt prefers a custom curve, so an earlier one must be dropped for the named curve to take
    // effect.
    if (c->extras) c->extras->curve = nullptr;
  }
  return *this;
}

Tween& Tween::SetEase(std::function<float(float)> curve) {
  if (auto* c = Live()) c->Extras().curve = std::move(curve);
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto* c = Live()) {
    if (c->nested) {
      Log::Warning("The loops of a tween inside a sequence are fixed when it joins");
      return *this;
    }
    // Zero and anything below -1 become a single loop, which leaves -1 as the only negative count
    // stored here.
    c->loops = loops == 0 || loops < -1 ? 1 : loops;
    c->loopType = type;
  }
  return *this;
}

Tween& Tween::SetUnscaledTime(bool unscaled) {
  if (auto* c = Live()) c->unscaled = unscaled;
  return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
  if (auto* c = Live()) c->autoKill = autoKill;
  return *this;
}

Tween& Tween::SetLink(std::weak_ptr<void> owner) {
  if (auto* c = Live()) {
    c->Extras().link = std::move(owner);
    // An empty weak_ptr also reports itself expired, so this flag is what tells a tween without a
    // link from one whose owner is gone.
    c->extras->linked = true;
  }
  return *this;
}

Tween& Tween::SetId(std::string id) {
  if (auto* c = Live()) c->Extras().id = std::move(id);
  return *this;
}

Tween& Tween::OnStart(std::function<void()> fn) {
  if (auto* c = Live()) c->Extras().onStart = std::move(fn);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (auto* c = Live()) c->Extras().onUpdate = std::move(fn);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto* c = Live()) c->Extras().onComplete = std::move(fn);
  return *this;
}

Tween& Tween::OnKill(std::function<void()> fn) {
  if (auto* c = Live()) c->Extras().onKill = std::move(fn);
  return *this;
}

void Tween::Play() {
  if (auto* c = Live()) c->Play();
}
void Tween::Pause() {
  // The generation is left alone, so pausing from a callback lets the current render finish and
  // takes effect from the next update.
  if (auto* c = Live(); c && c->IsControllable()) c->playing = false;
}
void Tween::PlayForward() {
  if (auto* c = Live()) c->PlayForward();
}
void Tween::PlayBackwards() {
  if (auto* c = Live()) c->PlayBackwards();
}
void Tween::Restart(bool includeDelay) {
  if (auto* c = Live()) c->Restart(includeDelay);
}
void Tween::Rewind(bool includeDelay) {
  if (auto* c = Live()) c->Rewind(includeDelay);
}
void Tween::Complete() {
  if (auto* c = Live()) c->Complete();
}
void Tween::Kill(bool complete) {
  if (auto* c = Live()) c->Kill(complete);
}
void Tween::Goto(float time, bool andPlay) {
  if (auto* c = Live()) c->Goto(time, andPlay);
}

float Tween::Duration(bool includeLoops) const {
  if (!_core) return 0;
  return includeLoops ? _core->Full() : _core->duration;
}

// Without loops, gives the time inside the current loop: position 5 of three 2-second loops gives
// 1. The very end reports the full duration, not 0. Yoyo mirroring is not applied.
float Tween::Elapsed(bool includeLoops) const {
  if (!_core) return 0;
  const float p = _core->position;
  const float d = _core->duration;
  if (includeLoops || d <= 0 || p <= 0) return p;
  if (p >= _core->Full()) return d;
  return p - std::floor(p / d) * d;
}

bool Tween::IsPlaying() const { return _core && _core->IsPlaying(); }
bool Tween::IsComplete() const { return _core && _core->complete; }
bool Tween::IsActive() const { return _core && !_core->killed; }
bool Tween::IsBackwards() const { return _core && _core->backwards; }

const std::string& Tween::Id() const {
  // A static empty string gives the returned reference something lasting to point to when there is
  // no core or no extras.
  static const std::string kNone;
  return _core && _core->extras ? _core->extras->id : kNone;
}

// ---------------------------------------------------------------------------------------------------
// Sequence handle and factories

Sequence& Sequence::Append(const Tween& tween) {
  if (auto* s = Seq()) s->AddTween(s->duration, tween._core);
  return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
  if (auto* s = Seq()) s->AddTween(s->lastAt, tween._core);
  return *this;
}

Sequence& Sequence::Insert(float at, const Tween& tween) {
  if (auto* s = Seq()) s->AddTween(at, tween._core);
  return *this;
}

Sequence& Sequence::Prepend(const Tween& tween) {
  if (auto* s = Seq()) s->PrependTween(tween._core);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (auto* s = Seq()) s->AddInterval(seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  if (auto* s = Seq()) s->AddCallback(s->duration, std::move(callback));
  return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
  if (auto* s = Seq()) s->AddCallback(at, std::move(callback));
  return *this;
}

// The return type is qualified because inside Tweens the plain name Sequence means this method.
engine::Sequence Tweens::Sequence() {
  auto core = std::make_shared<detail::SequenceCore>();
  detail::RegisterTween(core);
  return engine::Sequence(std::move(core));
}

}  // namespace engine
