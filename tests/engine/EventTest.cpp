#include <gtest/gtest.h>

#include "engine/core/Event.h"

using engine::Event;
using engine::Subscription;

TEST(Event, HandlersMayAddAndRemoveDuringRaise) {
  Event<int> e;
  std::vector<std::string> calls;
  Subscription second;
  Subscription first = e.Add([&](int v) {
    calls.push_back("first " + std::to_string(v));
    first.Remove();   // removes itself
    second.Remove();  // and a later handler of the same raise
    e.Add([&](int w) { calls.push_back("late " + std::to_string(w)); });  // runs from the next raise
  });
  second = e.Add([&](int) { calls.push_back("second"); });
  e.Invoke(1);
  e.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "late 2"}));
}

TEST(Event, NoListenerDoesNothingAndScopedHandleUnsubscribes) {
  Event<> e;
  e.Invoke();
  int n = 0;
  {
    engine::ScopedSubscription s = e.Add([&] { ++n; });
    e.Invoke();
  }
  e.Invoke();
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(e.Empty());
}
