/*
 * Pins down what happens when an Event's handlers change while it is being raised. A raise covers
 * the handlers present when it began, minus those removed before their turn; one added meanwhile
 * waits for the next raise. EventBus is held to the same rule for a listener removed mid-trigger.
 * Where order matters, handlers log strings and the whole list is compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/EventBus.h"

using engine::Event;
using engine::ScopedSubscription;
using engine::Subscription;

TEST(Event, HandlersMayAddAndRemoveDuringRaise) {
  Event<int> e;
  std::vector<std::string> calls;
  // Declared before the first handler because that handler captures it by reference; it may be
  // assigned later, since the handler reads it only during Invoke.
  Subscription second;
  Subscription first = e.Add([&](int v) {
    calls.push_back("first " + std::to_string(v));
    first.Remove();   // removes itself
    second.Remove();  // and a later handler of the same raise
    e.Add([&](int w) { calls.push_back("late " + std::to_string(w)); });  // runs from the next raise
  });
  second = e.Add([&](int) { calls.push_back("second"); });
  e.Add([&](int v) { calls.push_back("third " + std::to_string(v)); });
  e.Invoke(1);
  EXPECT_EQ(e.Count(), 2u);
  e.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "third 1", "third 2", "late 2"}));
}

TEST(Event, NoListenerDoesNothingAndScopedHandleUnsubscribes) {
  Event<> e;
  e.Invoke();
  int n = 0;
  {
    ScopedSubscription s = e.Add([&] { ++n; });
    e.Invoke();
  }
  e.Invoke();
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(e.Empty());
}

// A subscriber destroyed by an earlier handler is not called: its captures are gone (ASan sees the
// use after free if it were).
TEST(Event, SubscriberDestroyedDuringRaiseIsNotCalled) {
  struct Owner {
    std::vector<int> seen;
    ScopedSubscription sub;
  };
  Event<int> e;
  auto owner = std::make_unique<Owner>();
  e.Add([&](int) { owner.reset(); });
  Owner* raw = owner.get();
  owner->sub = e.Add([raw](int v) { raw->seen.push_back(v); });
  e.Invoke(1);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(e.Count(), 1u);
}

TEST(Event, DestroyingTheEventDuringARaiseEndsIt) {
  auto e = std::make_unique<Event<>>();
  std::vector<std::string> calls;
  // The reset runs inside Invoke on the same object, so Invoke must not touch the event once this
  // handler returns.
  Subscription kept = e->Add([&] {
    calls.push_back("first");
    e.reset();
  });
  e->Add([&] { calls.push_back("second"); });
  e->Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  kept.Remove();  // a handle that outlives its event does nothing
  EXPECT_FALSE(kept.Active());
}

TEST(Event, NestedRaiseSeesWhatWasSubscribedWhenItBegan) {
  Event<int> e;
  std::vector<std::string> calls;
  Subscription late;
  e.Add([&](int depth) {
    calls.push_back("outer " + std::to_string(depth));
    if (depth == 0) {
      late = e.Add([&](int d) { calls.push_back("late " + std::to_string(d)); });
      // This raise begins after late was added, so it calls late; the outer one began earlier and
      // goes on to b 0 without it. Depth 1 stops the recursion.
      e.Invoke(1);
      late.Remove();
    }
  });
  e.Add([&](int d) { calls.push_back("b " + std::to_string(d)); });
  e.Invoke(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"outer 0", "outer 1", "b 1", "late 1", "b 0"}));
  EXPECT_EQ(e.Count(), 2u);
}

TEST(Event, ThrowingHandlerEndsTheRaiseAndLeavesTheEventUsable) {
  Event<> e;
  int after = 0;
  Subscription thrower = e.Add([&] {
    // Removed before the throw, so the second raise gets past it and reaches the counter.
    thrower.Remove();
    throw std::runtime_error("boom");
  });
  e.Add([&] { ++after; });
  EXPECT_THROW(e.Invoke(), std::runtime_error);
  EXPECT_EQ(after, 0);
  e.Invoke();
  EXPECT_EQ(after, 1);
  EXPECT_EQ(e.Count(), 1u);
}

TEST(Event, ClearDuringRaiseStopsTheRestAndNewestFirstFollowsTheSameRule) {
  Event<> e;
  std::vector<std::string> calls;
  e.Add([&] { calls.push_back("oldest"); });
  e.Add([&] {
    calls.push_back("middle");
    // Running newest first, oldest is still waiting here and Clear drops it; added then joins an
    // emptied list and is the sole handler of the second raise.
    e.Clear();
    e.Add([&] { calls.push_back("added"); });
  });
  e.Add([&] { calls.push_back("newest"); });
  e.InvokeNewestFirst();
  e.InvokeNewestFirst();
  EXPECT_EQ(calls, (std::vector<std::string>{"newest", "middle", "added"}));
}

namespace {
// The unnamed namespace keeps this type private to the file, so EventBus<Ping> has no listeners
// from elsewhere and the count below is exact.
struct Ping {
  int n;
};
}  // namespace

TEST(EventBus, LatestListenerFirstUnderTheEventRule) {
  std::vector<std::string> calls;
  Subscription older;
  older = engine::EventBus<Ping>::Subscribe(
      [&](const Ping& p) { calls.push_back("older " + std::to_string(p.n)); });
  // Declared after calls and older, so it unsubscribes before the variables its handler uses are
  // destroyed.
  ScopedSubscription newer = engine::EventBus<Ping>::Subscribe([&](const Ping& p) {
    calls.push_back("newer " + std::to_string(p.n));
    older.Remove();  // not yet called in this trigger: skipped
  });
  engine::EventBus<Ping>::Trigger({1});
  EXPECT_EQ(calls, (std::vector<std::string>{"newer 1"}));
  EXPECT_EQ(engine::EventBus<Ping>::ListenerCount(), 1u);
}
