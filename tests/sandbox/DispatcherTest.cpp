#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "sandbox/Dispatcher.h"
#include "sandbox/Task.h"
#include "sandbox/mediation/Mediation.h"

using sandbox::Dispatcher;

// Answers fall due on the engine clock, arrive in due order on the worker thread, and what they post
// reaches the main thread in the same frame.
TEST(Dispatcher, DeliversOnTheWorkerInDueOrderWithinTheFrame) {
  engine::testing::TestWorld w;
  std::mutex m;
  std::vector<std::string> got;
  std::vector<int> frames;
  std::atomic<bool> offMain{true};
  const auto mainId = std::this_thread::get_id();
  auto note = [&](std::string what) {
    if (std::this_thread::get_id() == mainId) offMain = false;
    std::lock_guard lock(m);
    got.push_back(what);
  };
  Dispatcher::Schedule(0.5, [&] { note("b"); });
  Dispatcher::Schedule(0.25, [&] { note("a"); });
  Dispatcher::Schedule(0.5, [&] { note("c"); });
  int postedFrame = -1;
  Dispatcher::Schedule(0.25,
                       [&] { engine::MainThread::Post([&] { postedFrame = engine::Time::frameCount(); }); });
  int firstFrame = -1;
  while (got.size() < 3) {
    w.Step();
    if (!got.empty() && firstFrame < 0) firstFrame = engine::Time::frameCount();
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(offMain.load());
  EXPECT_EQ(firstFrame, 15) << "0.25 s at 1/60 s falls due in frame 15";
  EXPECT_EQ(postedFrame, 15) << "a post from the worker is drained in the same frame";
  EXPECT_GE(engine::Time::realtimeSinceStartupAsDouble(), 0.5);
}

// On the real clock a request made late in a frame is timed from the frame's start, and a frame that wakes
// a little early still takes what falls due at its start: a latency of whole frames keeps its frame count,
// as on the virtual clock, instead of gaining a frame at every hop. The same for the dispatcher's own answers
// and for the mediation stand-in's, which keep a queue of their own.
TEST(Dispatcher, OnTheRealClockALatencyOfWholeFramesKeepsItsFrameCount) {
  struct HandClock final : engine::Clock {
    double t = 0;
    double Elapsed() override { return t; }
    [[nodiscard]] bool IsVirtual() const override { return false; }
  };
  struct Case {
    const char* what;
    std::function<void()> ask;   // asks for an answer 0.1 s away
    std::function<bool()> done;  // whether it has come
  };
  bool dispatched = false;
  const Case cases[] = {{"dispatcher", [&] { Dispatcher::Schedule(0.1, [&] { dispatched = true; }); },
                         [&] { return dispatched; }},
                        {"mediation",
                         [] {
                           sandbox::mediation::Profile p;
                           p.initLatency = 0.1f;
                           p.callbackThread = sandbox::mediation::CallbackThread::Main;
                           sandbox::mediation::Mediation::SetProfile(p);
                           sandbox::mediation::Mediation::Initialize();
                         },
                         [] { return sandbox::mediation::Mediation::IsInitialized(); }}};
  for (const Case& c : cases) {
    engine::testing::TestWorld w;
    auto clock = std::make_shared<HandClock>();
    engine::Time::Install(clock);
    const double frame = 1.0 / 60.0;
    int beat = 0;
    auto step = [&](double wake) {  // the next frame, starting `wake` seconds off its beat
      clock->t = ++beat * frame + wake;
      w.Step();
    };
    step(0);
    clock->t += 0.012;  // most of the frame's work is done when the request is made
    Dispatcher::SetCallbacksOnWorker(false);
    c.ask();
    for (int i = 1; i <= 5; ++i) step(i == 5 ? 0.0005 : 0);  // the fifth frame wakes late: still not due
    EXPECT_FALSE(c.done()) << c.what;
    step(-0.001);  // the sixth wakes a millisecond early
    EXPECT_TRUE(c.done()) << c.what;
  }
}

TEST(Dispatcher, RunsOnTheMainThreadWhenTheProfileSaysSo) {
  engine::testing::TestWorld w;
  Dispatcher::SetCallbacksOnWorker(false);
  std::thread::id where;
  double at = -1;
  Dispatcher::Schedule(0.1, [&] {
    where = std::this_thread::get_id();
    at = Dispatcher::Now();
  });
  w.Advance(0.2f);
  EXPECT_EQ(where, std::this_thread::get_id());
  EXPECT_NEAR(at, 6 / 60.0, 1e-9) << "the time of the frame that delivered it (0.1 s = 6 frames)";
}

TEST(Dispatcher, ResetDropsPendingAnswersAndAThrowingCallbackIsLogged) {
  int calls = 0;
  {
    engine::testing::TestWorld w;
    Dispatcher::Schedule(1.0, [&] { ++calls; });
    EXPECT_EQ(Dispatcher::Pending(), 1u);
  }
  engine::testing::TestWorld w;
  EXPECT_EQ(Dispatcher::Pending(), 0u);
  Dispatcher::Schedule(0, [] { throw std::runtime_error("boom"); });
  Dispatcher::Schedule(0, [&] { ++calls; });
  w.Step(2);
  EXPECT_EQ(calls, 1) << "the answer of the old world is gone; the one after the throwing callback arrives";
  EXPECT_TRUE(w.LogContains("a service callback threw: boom", engine::LogLevel::Error));
}

TEST(Task, ContinuationRunsOnceOnTheCompletingThreadOrAtOnce) {
  auto t = sandbox::MakeTask<int>();
  int seen = 0;
  t->ContinueWith([&](const sandbox::Task<int>& task) { seen += task.Result(); });
  t->SetResult(4);
  t->SetResult(9);  // the first end wins
  t->ContinueWith([&](const sandbox::Task<int>& task) { seen += task.Result(); });
  EXPECT_EQ(seen, 8);
  auto f = sandbox::MakeTask<int>();
  f->SetException(std::make_exception_ptr(std::runtime_error("x")));
  EXPECT_TRUE(f->IsFaulted());
  EXPECT_THROW((void)f->Result(), std::runtime_error);
}
