/*
 * Tests coroutines owned by components, and the clock they wait on, in a TestWorld whose virtual
 * time moves only with Step and Advance. StartCoroutine runs the body up to its first wait; later
 * frames resume it when the wait is over, unless its owner is destroyed or deactivated or it is
 * stopped. Routines report through pointers to the tests' locals, where -1 or 0 means not resumed
 * yet.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"

using namespace engine;

namespace {
// Empty, because a routine needs some component as its owner.
struct Host : Component {};

// Counts its own destruction. As a local of a coroutine it shows when the coroutine's frame is
// freed, even if the body never reaches its end.
struct Guard {
  int* counter;
  ~Guard() { ++*counter; }
};

Routine WaitThenMark(float seconds, int* frameOut) {
  co_await WaitForSeconds(seconds);
  *frameOut = Time::frameCount();
}
Routine WaitRealThenMark(float seconds, int* frameOut) {
  co_await WaitForSecondsRealtime(seconds);
  *frameOut = Time::frameCount();
}
Routine Child(std::vector<std::string>* log) {
  log->push_back("child start");
  co_await WaitForSeconds(0.5f);
  log->push_back("child end");
}
Routine Parent(std::vector<std::string>* log) {
  log->push_back("parent start");
  co_await Child(log);
  log->push_back("parent after child");
  co_await NextFrame();
  log->push_back("parent end");
}
// The guard exists once the body has started, so destroyed can rise while resumed stays 0. The 100
// s wait parks the routine for the rest of the test.
Routine Guarded(int* destroyed, int* resumed) {
  Guard g{destroyed};
  co_await NextFrame();
  ++*resumed;
  co_await WaitForSeconds(100);
  ++*resumed;
}
}  // namespace

TEST(Routine, WaitForSecondsResumesOnFirstFrameAtOrPastTheDelay) {
  engine::testing::TestWorld w;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  w.Step();  // frame 1: dt 0
  int at = -1;
  const int startFrame = Time::frameCount();
  h->StartCoroutine(WaitThenMark(1.f, &at));
  // Each frame is 1/60 s: after 59 frames the wait is one frame short of its second, and the 60th
  // frame ends it.
  w.Step(59);
  EXPECT_EQ(at, -1);
  w.Step();
  EXPECT_EQ(at, startFrame + 60);
}

TEST(Routine, TimeScaleZeroFreezesGameTimeWaitsButNotRealtime) {
  engine::testing::TestWorld w;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  int game = -1, real = -1;
  Time::SetTimeScale(0);
  h->StartCoroutine(WaitThenMark(0.5f, &game));
  h->StartCoroutine(WaitRealThenMark(0.5f, &real));
  w.Advance(2);
  EXPECT_EQ(game, -1);
  EXPECT_GT(real, 0);
  Time::SetTimeScale(1);
  // The frozen two seconds count for nothing, so the game-time wait needs its whole 0.5 s from
  // here; 0.6 leaves a few frames to spare.
  w.Advance(0.6f);
  EXPECT_GT(game, 0);
}

TEST(Routine, NestedRoutineRunsToTheEndBeforeItsParentGoesOn) {
  engine::testing::TestWorld w;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  std::vector<std::string> log;
  h->StartCoroutine(Parent(&log));
  // Both lines are there before any frame: awaiting a child starts it at once, within the same
  // call.
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
  w.Advance(0.6f);
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end", "parent after child",
                                           "parent end"}));
}

TEST(Routine, RoutineOfDestroyedOrDeactivatedOwnerNeverResumesAndCleansUp) {
  engine::testing::TestWorld w;
  int destroyed = 0, resumed = 0;
  GameObject* go = GameObject::Create("h");
  go->AddComponent<Host>()->StartCoroutine(Guarded(&destroyed, &resumed));
  GameObject::Destroy(go);
  w.Step(3);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(destroyed, 1);  // aborted before its first resume, its locals still destroyed

  GameObject* go2 = GameObject::Create("h2");
  auto* host = go2->AddComponent<Host>();
  host->StartCoroutine(Guarded(&destroyed, &resumed));
  // The first frame takes the routine past NextFrame into the long wait, the second changes
  // nothing.
  w.Step(2);
  EXPECT_EQ(resumed, 1);
  // The count is checked with no Step between, so deactivating must free the routine at once and
  // not on the next frame.
  go2->SetActive(false);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(host->RunningCoroutines(), 0u);
}

TEST(Routine, StopCoroutineFromInsideItselfAndCancellationToken) {
  engine::testing::TestWorld w;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  CancellationTokenSource cts;
  int steps = 0;
  // Takes its state as parameters, which are copied into the coroutine frame. Captures would stay
  // in the lambda object, which the routine may outlive.
  auto task = [](CancellationToken token, int* n) -> Routine {
    while (!token.IsCancellationRequested()) {
      ++*n;
      co_await WaitForSeconds(0.1f);
    }
  };
  h->StartCoroutine(task(cts.Token(), &steps));
  w.Advance(0.55f);
  // Cancelling does not interrupt the wait. The routine wakes when its 0.1 s are over, sees the
  // flag in the loop condition and ends without counting another step.
  cts.Cancel();
  const int at = steps;
  w.Advance(1);
  EXPECT_GE(at, 5);
  EXPECT_EQ(steps, at);
  EXPECT_EQ(h->RunningCoroutines(), 0u);

  Coroutine self{};
  int after = 0;
  auto selfStop = [](Host* host, Coroutine* me, int* a) -> Routine {
    // This wait is needed: the body starts inside StartCoroutine, before its result is assigned to
    // self. One frame later *me holds the real handle.
    co_await NextFrame();
    // Stopping itself does not cut the body off here; it runs on to the next co_await and is not
    // resumed from there.
    host->StopCoroutine(*me);
    co_await NextFrame();
    ++*a;
  };
  self = h->StartCoroutine(selfStop(h, &self, &after));
  w.Step(5);
  EXPECT_EQ(after, 0);
}

TEST(Time, FirstFrameHasZeroDeltaAndStallsAreCapped) {
  engine::testing::TestWorld w;
  w.Step();
  EXPECT_EQ(Time::deltaTime(), 0.f);
  w.Step();
  EXPECT_FLOAT_EQ(Time::deltaTime(), 1.f / 60.f);
  // A ten second jump of the clock must reach game code as one capped delta, not as ten seconds.
  // The cast relies on TestWorld installing a VirtualClock.
  static_cast<VirtualClock*>(Time::clock())->Skip(10);
  w.Step();
  EXPECT_FLOAT_EQ(Time::deltaTime(), Time::maximumDeltaTime());
  Time::SetTimeScale(0.5f);
  w.Step();
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f / 60.f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.f / 60.f);
  const auto before = Time::Now();
  // The time scale is still 0.5, yet Now moves by the full two seconds: it follows the clock, not
  // scaled time. The tolerance is a little over one frame.
  w.Advance(2);
  EXPECT_NEAR(std::chrono::duration<double>(Time::Now() - before).count(), 2.0, 0.02);
}

#include "engine/tween/TweenAwait.h"

TEST(Routine, AwaitsATweenDrivenByTheFrameLoopAndFreezesWithTimeScale) {
  engine::testing::TestWorld w;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  float value = 0;
  bool done = false;
  auto co = [](float* v, bool* d) -> Routine {
    co_await WaitForCompletion(Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 0.5f));
    *d = true;
  };
  h->StartCoroutine(co(&value, &done));
  Time::SetTimeScale(0);
  w.Advance(1);
  EXPECT_EQ(value, 0.f);
  Time::SetTimeScale(1);
  // Covers the 0.5 s tween and the frames spent starting it. The end value is compared exactly, so
  // the tween has to land on 1 and not merely near it.
  w.Advance(0.6f);
  EXPECT_TRUE(done);
  EXPECT_EQ(value, 1.f);
}

// Freezes are held by name and time runs again only when the last one is released: after "ads"
// lets go, "offline" still keeps both delta and scale at 0.
TEST(Time, FreezesComposeAcrossOwners) {
  engine::testing::TestWorld w;
  Time::HoldFreeze("offline");
  Time::HoldFreeze("ads");
  Time::SetTimeScale(1);  // an owner restoring its saved scale does not unfreeze the other
  Time::ReleaseFreeze("ads");
  w.Step(2);
  EXPECT_EQ(Time::deltaTime(), 0.f);
  EXPECT_EQ(Time::timeScale(), 0.f);
  Time::ReleaseFreeze("offline");
  w.Step();
  EXPECT_FLOAT_EQ(Time::deltaTime(), 1.f / 60.f);
}

namespace {
// The parameter and the predicate's capture each own a copy of p while the routine waits.
Routine HoldsSharedCapture(std::shared_ptr<int> p) {
  co_await WaitUntil([p] { return *p > 0; });
}
}  // namespace

// Temporaries of a co_await expression must be destroyed exactly once (GCC 12 destroys them twice,
// which is why the build uses clang).
TEST(Routine, TemporariesOfAnAwaitAreDestroyedOnce) {
  engine::testing::TestWorld w;
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  auto p = std::make_shared<int>(0);
  h->StartCoroutine(HoldsSharedCapture(p));
  *p = 1;
  w.Step(2);
  // The predicate became true, so the routine has ended and its copies are gone. A count of 1
  // means just the test's own pointer is left; a copy not released would leave it higher.
  EXPECT_EQ(p.use_count(), 1);
}
