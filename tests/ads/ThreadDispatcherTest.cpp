// The main-thread dispatcher: order, actions queued while draining, refusals, failing actions.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ads/api/ThreadDispatcher.h"
#include "engine/core/MainThread.h"
#include "engine/testing/TestWorld.h"

namespace {
using TavroGames::TavroAdsManager::ThreadDispatcher;

TEST(ThreadDispatcher, TenActionsFromAnotherThreadRunInOrderNextFrame) {
  engine::testing::TestWorld w;
  ASSERT_NE(ThreadDispatcher::Instance(), nullptr);
  std::vector<int> ran;  // touched on the main thread only
  std::atomic<int> offMain{0};
  std::thread producer([&] {
    for (int i = 0; i < 10; ++i)
      ThreadDispatcher::ExecuteOnMainThread([&ran, &offMain, i] {
        if (!engine::MainThread::IsMainThread()) ++offMain;
        ran.push_back(i);
      });
  });
  // Joining first means all ten actions are queued before the checks below, and ends the
  // producer's use of the captured references.
  producer.join();
  // Still empty because ExecuteOnMainThread only queues; the actions run when Step drains the
  // queue.
  EXPECT_TRUE(ran.empty());
  w.Step();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(offMain, 0);
}

TEST(ThreadDispatcher, ActionQueuedWhileDrainingRunsInTheSameFrame) {
  engine::testing::TestWorld w;
  // Called for its effect of finding or creating the dispatcher that drains the queue during Step.
  ThreadDispatcher::Instance();
  std::vector<int> ran;
  ThreadDispatcher::ExecuteOnMainThread([&] {
    ran.push_back(1);
    // When this runs, the action pushing 2 is already waiting, so 3 joins behind it. The drain
    // goes on to actions added meanwhile instead of stopping at those present when it began.
    ThreadDispatcher::ExecuteOnMainThread([&] { ran.push_back(3); });
  });
  ThreadDispatcher::ExecuteOnMainThread([&] { ran.push_back(2); });
  w.Step();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(ThreadDispatcher, EmptyActionIsRefusedAndAFailingOneDoesNotBlockTheRest) {
  engine::testing::TestWorld w;
  ThreadDispatcher::Instance();
  try {
    ThreadDispatcher::ExecuteOnMainThread(nullptr);
    FAIL() << "expected an argument error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "action");
  }
  // The refusal throws before anything is queued, so no empty action is left for the next drain.
  EXPECT_EQ(ThreadDispatcher::PendingCount(), 0u);
  int after = 0;
  // The exception stays within this one action and is logged as an error, so the next action still
  // runs in the same Step.
  ThreadDispatcher::ExecuteOnMainThread([] { throw std::runtime_error("boom"); });
  ThreadDispatcher::ExecuteOnMainThread([&] { ++after; });
  w.Step();
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(w.LogContains("boom", engine::LogLevel::Error));
}

TEST(ThreadDispatcher, InstanceIsFoundOrCreatedOnceAndSurvivesScreenLoads) {
  engine::testing::TestWorld w;
  auto* a = ThreadDispatcher::Instance();
  EXPECT_EQ(ThreadDispatcher::Instance(), a);
  EXPECT_EQ(a->gameObject()->name(), "ThreadDispatcher");
  EXPECT_TRUE(a->gameObject()->survivesSceneLoads());
}

}  // namespace
