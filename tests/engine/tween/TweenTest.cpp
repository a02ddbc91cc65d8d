#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"

using engine::Ease;
using engine::LoopType;
using engine::Tween;
using engine::TweenManager;
using engine::Tweens;

namespace {

constexpr float kStep = 0.125f;  // binary-exact, so sampled times are exact

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetConsoleEnabled(false);
    engine::Statics::ResetAll();
    _log = engine::Log::AddObserver([this](const engine::LogEntry& e) {
      if (e.level >= engine::LogLevel::Warning) warnings.push_back(e.message);
    });
  }
  void TearDown() override {
    _log.Remove();
    engine::Statics::ResetAll();
  }

  // Fixed virtual frames: game time and real time advance together unless told otherwise.
  static void Step(int frames = 1, float dt = kStep) {
    for (int i = 0; i < frames; ++i) TweenManager::Update(dt, dt);
  }

  // A linear float tween of `v` (linear keeps sampled values exact).
  static engine::Tweener<float> Linear(float& v, float end, float duration) {
    auto t = Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration);
    t.SetEase(Ease::Linear);
    return t;
  }

  std::vector<std::string> warnings;

 private:
  engine::Subscription _log;
};

// ---------------------------------------------------------------------------------------------------
// Easing

TEST(Ease, EveryCurveIsExactAtBothEndsAndNamesRoundTrip) {
  for (int i = 0; i < engine::kEaseCount; ++i) {
    const auto e = static_cast<Ease>(i);
    const std::string name(engine::EaseName(e));
    SCOPED_TRACE(name);
    EXPECT_EQ(engine::Evaluate(e, 0.f), 0.f);
    EXPECT_EQ(engine::Evaluate(e, 1.f), 1.f);
    EXPECT_EQ(engine::Evaluate(e, -0.5f), 0.f);  // clamped outside 0..1
    EXPECT_EQ(engine::Evaluate(e, 2.f), 1.f);
    EXPECT_EQ(engine::ParseEase(name), e);
  }
}

TEST(Ease, CurvesHaveTheirShape) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.25f},     {Ease::InQuad, 0.5f, 0.25f},    {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InCubic, 0.5f, 0.125f},  {Ease::OutSine, 1.f / 3, 0.5f},
      {Ease::InOutSine, 0.5f, 0.5f},    {Ease::InOutExpo, 0.5f, 0.5f},  {Ease::OutBounce, 1 / 2.75f, 1.f},
      {Ease::InOutCirc, 0.5f, 0.5f},    {Ease::InOutQuint, 0.5f, 0.5f}, {Ease::InOutBounce, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(engine::EaseName(c.ease)));
    EXPECT_NEAR(engine::Evaluate(c.ease, c.t), c.expected, 1e-5f);
  }
  EXPECT_GT(engine::Evaluate(Ease::OutBack, 0.6f), 1.f);  // overshoots in between
  EXPECT_LT(engine::Evaluate(Ease::InBack, 0.2f), 0.f);
  EXPECT_GT(engine::Evaluate(Ease::OutElastic, 0.1f), 1.f);
}

TEST_F(TweenTest, UnknownEaseNameFallsBackWithAWarning) {
  EXPECT_EQ(engine::ParseEase("outback"), std::nullopt);  // names are exact
  EXPECT_EQ(engine::ParseEase("Bogus", Ease::OutQuad), Ease::OutQuad);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Bogus"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------
// Property tweens

TEST_F(TweenTest, StartsOnTheNextUpdateShowingItsStartThenRunsItsDuration) {
  float v = 2;
  int completed = 0, started = 0;
  auto t = Linear(v, 4, 0.5f);
  t.OnStart([&] { ++started; }).OnComplete([&] { ++completed; });
  v = 3;  // the start value is read when the tween starts, not when it is made
  EXPECT_EQ(TweenManager::ActiveCount(), 1u);

  Step();  // first update: time starts, start value shown
  EXPECT_EQ(v, 3.f);
  EXPECT_EQ(started, 1);
  Step(2);
  EXPECT_EQ(v, 3.5f);
  EXPECT_EQ(t.Elapsed(), 0.25f);
  EXPECT_TRUE(t.IsPlaying());
  Step(2);
  EXPECT_EQ(v, 4.f);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsActive());  // killed automatically; IsComplete stays true for waiters
  Step(3);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(TweenManager::ActiveCount(), 0u);
}

TEST_F(TweenTest, DelayWaitsAndTheStartIsReadAfterIt) {
  float v = 0;
  auto t = Linear(v, 1, 0.5f);
  t.SetDelay(0.25f);
  Step();   // start frame
  Step(1);  // 0.125 of delay
  v = 10;   // something else moved it during the delay
  Step(1);  // delay over, no time left over
  EXPECT_EQ(v, 10.f);
  Step(2);
  EXPECT_EQ(v, 5.5f);
  EXPECT_EQ(t.Duration(), 0.5f);  // the delay is not part of the duration
}

TEST_F(TweenTest, FromAppliesAtOnceAndSwappedFromPlaysBackToTheCurrentValue) {
  float a = 5, b = 5;
  Linear(a, 1, 0.5f).From(3);
  EXPECT_EQ(a, 3.f);  // applied immediately, before any update
  Linear(b, 1, 0.5f).From();
  EXPECT_EQ(b, 1.f);
  Step(5);
  EXPECT_EQ(a, 1.f);
  EXPECT_EQ(b, 5.f);

  float c = 7;
  Linear(c, 1, 0.5f).From(3, false);
  EXPECT_EQ(c, 7.f);  // not applied until it starts
  Step();
  EXPECT_EQ(c, 3.f);
}

TEST_F(TweenTest, IntTweensTruncateTowardZero) {
  std::vector<int> up, down;
  Tweens::Value(0, 10, 1.f, [&](int v) { up.push_back(v); }).SetEase(Ease::Linear);
  Tweens::Value(0, -10, 1.f, [&](int v) { down.push_back(v); }).SetEase(Ease::Linear);
  Step(9);
  // 0, 1.25, 2.5, 3.75, 5, 6.25, 7.5, 8.75, 10 → cast like (int)f
  EXPECT_EQ(up, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 10}));
  EXPECT_EQ(down, (std::vector<int>{0, -1, -2, -3, -5, -6, -7, -8, -10}));
}

TEST_F(TweenTest, VectorAndColourTweensInterpolateComponentWise) {
  engine::Vector3 p{1, 2, 3};
  engine::Color c{0, 0, 0, 1};
  Tweens::To([&] { return p; }, [&](engine::Vector3 v) { p = v; }, engine::Vector3{3, 2, -1}, 0.5f)
      .SetEase(Ease::Linear);
  Tweens::Value(c, engine::Color{1, 0.5f, 0, 0}, 0.5f, [&](engine::Color v) { c = v; }).SetEase(Ease::Linear);
  Step(3);
  EXPECT_EQ(p, (engine::Vector3{2, 2, 1}));
  EXPECT_EQ(c, (engine::Color{0.5f, 0.25f, 0, 0.5f}));
}

TEST_F(TweenTest, YoyoReturnsExactlyToItsStartAndOddLoopsEndOnTheEnd) {
  struct Case {
    float duration;
    int loops;
    float expectedEnd;
  };
  // 0.45 × 3 / 0.45 and 0.45 × 6 / 0.45 are not whole numbers in floats: the ends must not depend on it.
  for (const Case& k : {Case{0.3f, 2, 0.7f}, Case{0.45f, 6, 0.7f}, Case{0.45f, 3, 0.1f}}) {
    SCOPED_TRACE(k.loops);
    float v = 0.7f;  // 0.7 + (0.1 - 0.7) is not 0.1 in floats: the end must be set, not computed
    int completed = 0;
    auto t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 0.1f, k.duration);
    t.SetEase(Ease::OutSine).SetLoops(k.loops, LoopType::Yoyo).OnComplete([&] { ++completed; });
    EXPECT_EQ(t.Duration(), k.duration * static_cast<float>(k.loops));
    EXPECT_EQ(t.Duration(false), k.duration);
    for (int i = 0; i < 200 && t.IsActive(); ++i) TweenManager::Update(1 / 60.f, 1 / 60.f);  // inexact steps
    EXPECT_EQ(v, k.expectedEnd);
    EXPECT_EQ(completed, 1);
  }

  float s = 1;  // the turning point is the end value exactly
  Linear(s, 1.5f, 0.25f).SetLoops(2, LoopType::Yoyo);
  Step(3);
  EXPECT_EQ(s, 1.5f);
  Step(1);
  EXPECT_EQ(s, 1.25f);
}

TEST_F(TweenTest, RestartLoopsJumpBackAndForeverLoopsNeverComplete) {
  float v = 0;
  auto t = Linear(v, 1, 0.5f);
  t.SetLoops(-1);
  EXPECT_EQ(t.Duration(), std::numeric_limits<float>::infinity());
  Step(1 + 4 * 25 + 1);  // 25 loops and one step
  EXPECT_EQ(v, 0.25f);
  t.Complete();  // nothing to complete
  EXPECT_TRUE(t.IsPlaying());
  EXPECT_FALSE(warnings.empty());
}

TEST_F(TweenTest, TimeScaleZeroFreezesGameTimeButNotUnscaledTweens) {
  float game = 0, real = 0;
  Linear(game, 1, 0.5f);
  Linear(real, 1, 0.5f).SetUnscaledTime();
  Step();
  for (int i = 0; i < 2; ++i) TweenManager::Update(0, kStep);
  EXPECT_EQ(game, 0.f);
  EXPECT_EQ(real, 0.5f);
  TweenManager::Update(kStep, kStep);
  EXPECT_EQ(game, 0.25f);
  EXPECT_EQ(real, 0.75f);
}

// ---------------------------------------------------------------------------------------------------
// Control

TEST_F(TweenTest, CompleteJumpsToTheEndAndFiresCompletionOnce) {
  float v = 0;
  int completed = 0, killed = 0;
  auto t = Linear(v, 1, 1);
  t.OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
  Step(3);
  t.Complete();
  EXPECT_EQ(v, 1.f);
  t.Complete();
  Step(2);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(killed, 1);  // completion kills it (automatic kill), OnKill once
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillStopsWithoutCompletionUnlessAsked) {
  float a = 0, b = 0;
  int aCompleted = 0, aKilled = 0, bCompleted = 0;
  auto ta = Linear(a, 1, 1);
  ta.OnComplete([&] { ++aCompleted; }).OnKill([&] { ++aKilled; });
  auto tb = Linear(b, 1, 1);
  tb.OnComplete([&] { ++bCompleted; });
  Step(3);
  ta.Kill();
  tb.Kill(true);
  Step(4);
  EXPECT_EQ(a, 0.25f);  // left where it was
  EXPECT_EQ(aCompleted, 0);
  EXPECT_EQ(aKilled, 1);
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(bCompleted, 1);
  EXPECT_FALSE(ta.IsComplete());

  Tween none;  // default and killed handles ignore everything
  none.Play();
  none.Kill();
  none.SetLoops(3).OnComplete([] {});
  ta.Restart();
  ta.SetDelay(1);
  EXPECT_FALSE(none.IsActive());
  EXPECT_FALSE(ta.IsPlaying());
  EXPECT_EQ(none.Duration(), 0.f);
}

TEST_F(TweenTest, KeptTweenRewindsReplaysAndPlaysBackwards) {
  float v = 0;
  int completed = 0, started = 0;
  auto t = Linear(v, 1, 0.5f);
  t.SetAutoKill(false).OnComplete([&] { ++completed; }).OnStart([&] { ++started; });
  Step(6);
  EXPECT_TRUE(t.IsComplete());
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(TweenManager::ActiveCount(), 1u);
  t.Play();  // complete: stays put
  Step();
  EXPECT_EQ(completed, 1);

  t.Rewind();
  EXPECT_EQ(v, 0.f);  // applied at once
  EXPECT_FALSE(t.IsPlaying());
  Step(2);
  EXPECT_EQ(v, 0.f);  // rewound paused
  t.Play();
  Step(4);
  EXPECT_EQ(v, 1.f);
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(started, 2);

  t.PlayBackwards();
  EXPECT_TRUE(t.IsBackwards());
  Step(1);
  EXPECT_EQ(v, 0.75f);
  Step(5);
  EXPECT_EQ(v, 0.f);
  EXPECT_FALSE(t.IsPlaying());  // stops at the start
  EXPECT_EQ(completed, 2);      // going back is no completion

  t.Restart();
  EXPECT_FALSE(t.IsBackwards());
  Step(2);
  EXPECT_EQ(v, 0.5f);
  t.Goto(0.375f);
  EXPECT_EQ(v, 0.75f);
  EXPECT_FALSE(t.IsPlaying());
  t.Goto(0.125f, true);
  Step();
  EXPECT_EQ(v, 0.5f);
}

TEST_F(TweenTest, CallbacksMayKillTheirOwnTweenAndCreateOthers) {
  float v = 0, w = 0;
  int updates = 0, completed = 0;
  Tween self;
  self = Linear(v, 1, 1);
  self.OnUpdate([&] {
        if (++updates == 3) {
          self.Kill();
          Linear(w, 1, 0.25f);  // made during the update: starts on the next one
        }
      })
      .OnComplete([&] { ++completed; });
  Step(3);
  EXPECT_EQ(v, 0.25f);
  EXPECT_FALSE(self.IsActive());
  EXPECT_EQ(TweenManager::ActiveCount(), 1u);
  Step(5);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(v, 0.25f);
  EXPECT_EQ(w, 1.f);

  // Restarting from its own completion replays it, and killing another tween mid-update is safe.
  float x = 0, y = 0;
  int laps = 0;
  auto other = Linear(y, 1, 10);
  Tween lap = Linear(x, 1, 0.25f);
  lap.OnComplete([&] {
    if (++laps < 3) lap.Restart();
    other.Kill();
  });
  Step(1 + 3 * 2);
  EXPECT_EQ(laps, 3);
  EXPECT_FALSE(lap.IsActive());
  EXPECT_FALSE(other.IsActive());
}

TEST_F(TweenTest, LinkedTweenDiesSilentlyWithItsOwner) {
  float v = 0;
  int killed = 0;
  auto owner = std::make_shared<int>(1);
  auto t = Linear(v, 1, 1);
  t.SetLink(owner).OnKill([&] { ++killed; });
  Step(2);
  owner.reset();
  Step(2);
  EXPECT_EQ(v, 0.125f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(killed, 0);
}

TEST_F(TweenTest, IdsFindAndKillTweens) {
  float a = 0, b = 0, c = 0;
  Linear(a, 1, 1).SetId("fly");
  Linear(b, 1, 1).SetId("fly");
  auto kept = Linear(c, 1, 1);
  kept.SetId("stay");
  EXPECT_TRUE(TweenManager::IsTweening("fly"));  // not started yet, but playing
  Step(2);
  EXPECT_EQ(TweenManager::Kill("fly", true), 2);
  EXPECT_FALSE(TweenManager::IsTweening("fly"));
  EXPECT_EQ(a, 1.f);
  EXPECT_EQ(b, 1.f);
  kept.Pause();
  EXPECT_FALSE(TweenManager::IsTweening("stay"));
  EXPECT_EQ(kept.Id(), "stay");
  EXPECT_EQ(TweenManager::KillAll(), 1);
  EXPECT_EQ(TweenManager::ActiveCount(), 0u);
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndOnlyItsTweenDies) {
  float a = 0, b = 0;
  auto bad = Linear(a, 1, 1);
  bad.OnUpdate([] { throw std::runtime_error("boom"); });
  Linear(b, 1, 0.25f);
  Step(3);
  EXPECT_FALSE(bad.IsActive());
  EXPECT_EQ(b, 1.f);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("boom"), std::string::npos);
}

TEST_F(TweenTest, StaticsResetKillsEverythingSilently) {
  float v = 0;
  int killed = 0;
  auto t = Linear(v, 1, 1);
  t.OnKill([&] { ++killed; });
  Step(2);
  engine::Statics::ResetAll();
  Step(2);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(v, 0.125f);
  EXPECT_EQ(killed, 0);
  EXPECT_EQ(TweenManager::ActiveCount(), 0u);
}

// ---------------------------------------------------------------------------------------------------
// Sequences

// A 0→1 over 1 s, joined by B 0→10 over 0.5 s, a 0.5 s pause, then D 0→4 over 0.25 s after a 0.25 s
// delay: D starts at 1.75 and the whole lasts max(A, B) + pause + delay + D = 2.
struct Timeline {
  float a = 0, b = 0, d = -1;
  engine::Sequence seq = Tweens::Sequence();
  Timeline() {
    auto lin = [](float& v, float end, float dur) {
      auto t = Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, dur);
      t.SetEase(Ease::Linear);
      return t;
    };
    auto td = lin(d, 4, 0.25f);
    td.SetDelay(0.25f);
    seq.Append(lin(a, 1, 1)).Join(lin(b, 10, 0.5f)).AppendInterval(0.5f).Append(td);
  }
};

TEST_F(TweenTest, SequenceLaysOutAppendJoinIntervalAndDelay) {
  Timeline tl;
  EXPECT_EQ(tl.seq.Duration(), 2.f);
  struct Sample {
    float time, a, b, d;
  };
  const Sample samples[] = {
      {0.f, 0, 0, -1},   {0.25f, 0.25f, 5, -1}, {0.5f, 0.5f, 10, -1},  {1.f, 1, 10, -1},
      {1.5f, 1, 10, -1}, {1.75f, 1, 10, -1},    {1.875f, 1, 10, 1.5f}, {2.f, 1, 10, 4},
  };
  Step();  // start frame: time 0
  float now = 0;
  for (const auto& s : samples) {
    Step(static_cast<int>((s.time - now) / kStep));
    now = s.time;
    SCOPED_TRACE(now);
    EXPECT_EQ(tl.a, s.a);
    EXPECT_EQ(tl.b, s.b);
    EXPECT_EQ(tl.d, s.d);
  }
  EXPECT_TRUE(tl.seq.IsComplete());
  EXPECT_EQ(TweenManager::ActiveCount(), 0u);  // its nested tweens were never the manager's
}

TEST_F(TweenTest, SequencePlaysBackwardsRewindsAndCompletes) {
  Timeline tl;
  int completed = 0;
  tl.seq.SetAutoKill(false).OnComplete([&] { ++completed; });
  tl.seq.Complete();  // before it ever ran: every step is passed in order
  EXPECT_EQ(tl.a, 1.f);
  EXPECT_EQ(tl.b, 10.f);
  EXPECT_EQ(tl.d, 4.f);
  EXPECT_EQ(completed, 1);

  tl.seq.PlayBackwards();
  Step(2);  // back at 1.75: D has returned to the start it read (-1)
  EXPECT_EQ(tl.d, -1.f);
  Step(4);  // at 1.25
  EXPECT_EQ(tl.a, 1.f);
  Step(6);  // at 0.5
  EXPECT_EQ(tl.a, 0.5f);
  EXPECT_EQ(tl.b, 10.f);
  Step(2);  // at 0.25
  EXPECT_EQ(tl.b, 5.f);
  Step(4);
  EXPECT_EQ(tl.a, 0.f);
  EXPECT_EQ(tl.b, 0.f);
  EXPECT_FALSE(tl.seq.IsPlaying());
  EXPECT_EQ(completed, 1);

  tl.seq.Goto(1.875f);
  EXPECT_EQ(tl.d, 1.5f);
  EXPECT_EQ(tl.a, 1.f);
  tl.seq.Rewind();
  EXPECT_EQ(tl.a, 0.f);
  EXPECT_EQ(tl.d, -1.f);
  tl.seq.Play();
  Step(16);
  EXPECT_EQ(tl.d, 4.f);
  EXPECT_EQ(completed, 2);
}

TEST_F(TweenTest, KeptPausedSequenceShowsItsStartsAndPlaysBackFromItsEnd) {
  float a = 0, b = 0;
  int completed = 0;
  auto seq = Tweens::Sequence();
  seq.Append(Linear(a, 1, 0.25f).From(0.5f)).Append(Linear(b, 2, 0.25f).From(1.f));
  seq.SetAutoKill(false).OnComplete([&] { ++completed; });
  seq.Pause();
  Step(3);
  EXPECT_EQ(a, 0.5f);  // start values shown from the moment it is built
  EXPECT_EQ(b, 1.f);

  seq.Complete();  // played backwards before it ever ran: from its end
  seq.PlayBackwards();
  EXPECT_EQ(b, 2.f);
  Step(2);
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(a, 1.f);
  Step(3);
  EXPECT_EQ(a, 0.5f);
  EXPECT_FALSE(seq.IsPlaying());

  seq.PlayForward();
  Step(4);
  EXPECT_EQ(b, 2.f);
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(TweenManager::ActiveCount(), 1u);
}

TEST_F(TweenTest, InstantStepsFireOncePerPassInOrder) {
  std::vector<std::string> calls;
  auto rec = [&](std::string s) { return [&calls, s] { calls.push_back(s); }; };

  // Only instant steps: all fire at the first update, once, then it completes.
  auto instant = Tweens::Sequence();
  instant.AppendCallback(rec("a"))
      .AppendCallback(rec("b"))
      .InsertCallback(0, rec("c"))
      .OnComplete(rec("done"));
  EXPECT_EQ(instant.Duration(), 0.f);
  Step(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "done"}));

  // Steps at the start, exactly on frame times, and at the end; played forwards, back, and looped.
  calls.clear();
  auto s = Tweens::Sequence();
  s.AppendCallback(rec("0")).AppendInterval(0.5f).AppendCallback(rec("0.5")).AppendInterval(0.25f);
  s.AppendCallback(rec("end")).InsertCallback(0.3f, rec("0.3")).SetAutoKill(false);
  Step(4);  // at 0.375: paused on no step
  EXPECT_EQ(calls, (std::vector<std::string>{"0", "0.3"}));
  s.Pause();
  s.Play();
  Step(1);  // lands exactly on 0.5
  Step(1);  // leaves it: no second call
  EXPECT_EQ(calls, (std::vector<std::string>{"0", "0.3", "0.5"}));
  Step(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"0", "0.3", "0.5", "end"}));

  calls.clear();
  s.PlayBackwards();  // the end already fired where the playhead rests; the rest fire on the way back
  Step(10);
  EXPECT_EQ(calls, (std::vector<std::string>{"0.5", "0.3", "0"}));

  calls.clear();
  s.Restart();
  s.SetLoops(2);
  Step(12);
  EXPECT_EQ(calls, (std::vector<std::string>{"0", "0.3", "0.5", "end", "0", "0.3", "0.5", "end"}));

  // A step that kills its own sequence is the last one to run.
  calls.clear();
  auto k = Tweens::Sequence();
  k.AppendCallback([&] {
     calls.push_back("first");
     k.Kill();
   }).AppendCallback(rec("second"));
  Step(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST_F(TweenTest, RestartLoopOfASequenceShowsEveryStepsStartAgain) {
  float v = 0;
  auto s = Tweens::Sequence();
  s.AppendInterval(0.25f).Append(Linear(v, 1, 0.25f)).SetLoops(2);
  Step(1 + 4);
  EXPECT_EQ(v, 1.f);
  Step(1);  // 0.125 into the second loop's pause: the tween's start again
  EXPECT_EQ(v, 0.f);
  Step(3);
  EXPECT_EQ(v, 1.f);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, YoyoSequenceRetracesItsStepsAndEndsOnItsStart) {
  float v = 0;
  std::vector<std::string> calls;
  auto s = Tweens::Sequence();
  s.Append(Linear(v, 1, 0.5f)).AppendCallback([&] { calls.push_back("mid"); });
  s.Append(Linear(v, 3, 0.5f)).SetLoops(2, LoopType::Yoyo);
  EXPECT_EQ(s.Duration(), 2.f);
  Step(1 + 6);
  EXPECT_EQ(v, 2.f);
  Step(4);  // turned at 1.0 and came back 0.25
  EXPECT_EQ(v, 2.f);
  Step(6);
  EXPECT_EQ(v, 0.f);
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(calls, (std::vector<std::string>{"mid", "mid"}));
}

TEST_F(TweenTest, SequenceDrivesItsTweensAndRefusesLateEdits) {
  float v = 0, w = 0;
  auto inner = Linear(v, 1, 0.5f);
  auto s = Tweens::Sequence();
  s.Append(inner).Prepend(Linear(w, 2, 0.25f));
  EXPECT_EQ(s.Duration(), 0.75f);
  inner.Pause();  // nested tweens answer to their sequence only
  EXPECT_FALSE(warnings.empty());
  Step(1 + 4);
  EXPECT_EQ(w, 2.f);
  EXPECT_EQ(v, 0.5f);
  EXPECT_TRUE(inner.IsPlaying());

  warnings.clear();
  float x = 0;
  auto late = Linear(x, 1, 1);
  s.Append(late);  // the sequence has started
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(s.Duration(), 0.75f);
  Step(4);
  EXPECT_EQ(x, 0.375f);  // still the manager's: started on its own
  EXPECT_FALSE(inner.IsActive());
}

TEST_F(TweenTest, EasedAndNestedSequencesKeepExactEnds) {
  float v = 0;
  auto inner = Tweens::Sequence();
  inner.Append(Linear(v, 1, 0.25f)).Append(Linear(v, 0.5f, 0.25f));
  auto outer = Tweens::Sequence();
  outer.AppendInterval(0.25f).Append(inner).SetEase(Ease::InOutCubic);
  int completed = 0;
  outer.OnComplete([&] { ++completed; });
  for (int i = 0; i < 100 && outer.IsActive(); ++i) TweenManager::Update(1 / 60.f, 1 / 60.f);
  EXPECT_EQ(v, 0.5f);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(inner.IsComplete());
}

}  // namespace
