// The stand-ins' fault injection, which the fault tests of the ads and analytics code rely on: injected
// report storms arrive in one frame, on the worker thread, in order, for any ad unit; loads that never
// answer stay in flight; a dependency check that throws faults its task.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/testing/TestWorld.h"
#include "sandbox/Profile.h"
#include "sandbox/Sandbox.h"
#include "sandbox/analytics/Analytics.h"
#include "sandbox/mediation/Mediation.h"

namespace {
using namespace sandbox::mediation;

TEST(MediationFaults, AStormOfInjectedReportsArrivesInOneFrameOnTheWorkerInOrder) {
  engine::testing::TestWorld w;
  // note runs on the worker thread, so it takes this lock for each entry; the test's own thread
  // reads the results only between steps.
  std::mutex m;
  std::vector<std::string> seen;  // "unit call"
  int onMain = 0;
  std::thread::id worker;
  auto note = [&](const std::string& unit, const char* call) {
    std::lock_guard lock(m);
    seen.push_back(unit + " " + call);
    if (engine::MainThread::IsMainThread()) ++onMain;
    worker = std::this_thread::get_id();
  };
  auto& r = Mediation::ReportsOf(AdKind::Rewarded);
  // Declared after everything the handlers capture by reference, so the subscriptions are
  // destroyed before those locals are.
  std::vector<engine::ScopedSubscription> subs;
  subs.emplace_back(r.onHidden.Add([&](const std::string& u, const AdInfo&) { note(u, "hidden"); }));
  subs.emplace_back(
      r.onRewardReceived.Add([&](const std::string& u, const Reward&, const AdInfo&) { note(u, "reward"); }));
  // No Initialize or Load comes first: injected reports need neither, even for a unit that was
  // never loaded.
  Mediation::InjectReports(AdKind::Rewarded, Mediation::Injected::Hidden, "unit-a", 1000);
  Mediation::InjectReports(AdKind::Rewarded, Mediation::Injected::Reward, "nobody-loaded-this", 3);
  EXPECT_TRUE(seen.empty()) << "delivered at the next frame, not in the call";
  w.Step();
  // 1000 hidden reports fill indexes 0 to 999 and the 3 rewards 1000 to 1002, so checking entry
  // 999 and the last one shows that the second call's reports follow all of the first's.
  ASSERT_EQ(seen.size(), 1003u);
  EXPECT_EQ(seen.front(), "unit-a hidden");
  EXPECT_EQ(seen[999], "unit-a hidden");
  EXPECT_EQ(seen.back(), "nobody-loaded-this reward");
  EXPECT_EQ(onMain, 0);
  EXPECT_NE(worker, std::this_thread::get_id());
  // The record keeps one row per InjectReports call, not per report: 1003 deliveries leave two
  // rows, with the number in the row's count.
  const auto rows = Mediation::Record("rewarded", "injected");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].detail.dump(), R"({"count":1000,"report":"hidden"})");
  w.Step(5);
  EXPECT_EQ(seen.size(), 1003u) << "each delivered once";
}

TEST(MediationFaults, LoadsThatNeverAnswerStayInFlight) {
  engine::testing::TestWorld w;
  Profile p;
  p.initLatency = 0.1f;
  Mediation::SetProfile(p);
  Mediation::Initialize();
  // 0.2 s takes the clock past the 0.1 s init latency before any load is asked for.
  w.Advance(0.2f);
  int answers = 0;
  std::vector<engine::ScopedSubscription> subs;
  auto& r = Mediation::ReportsOf(AdKind::Interstitial);
  subs.emplace_back(r.onLoaded.Add([&](const std::string&, const AdInfo&) { ++answers; }));
  subs.emplace_back(r.onLoadFailed.Add([&](const std::string&, const ErrorInfo&) { ++answers; }));
  // The switch counts at the moment of Load: clearing it right after does not release the load
  // already hung, and "fine" then answers normally.
  Mediation::SetLoadsNeverAnswer(AdKind::Interstitial, true);
  Mediation::Load(AdKind::Interstitial, "hung");
  Mediation::SetLoadsNeverAnswer(AdKind::Interstitial, false);
  Mediation::Load(AdKind::Interstitial, "hung");  // still in flight: ignored as a live SDK would
  Mediation::Load(AdKind::Interstitial, "fine");
  // Loaded and failed reports share one counter, so a late failure of the hung unit within this
  // minute would show up as a second answer.
  w.Advance(60);
  EXPECT_EQ(answers, 1) << "only the unit that was not hung";
  EXPECT_FALSE(Mediation::IsReady(AdKind::Interstitial, "hung"));
  EXPECT_TRUE(Mediation::IsReady(AdKind::Interstitial, "fine"));
  // An ignored load is recorded too, hence three rows for three calls, in call order.
  const auto loads = Mediation::Record("interstitial", "load");
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_TRUE(loads[0].detail.value("never_answers", false));
  EXPECT_TRUE(loads[1].detail.contains("ignored"));
}

TEST(AnalyticsFaults, ADependencyCheckThatThrowsFaultsItsTask) {
  engine::testing::TestWorld w;
  sandbox::Profile p;
  p.analytics.dependencyStatus = "Exception";
  p.analytics.readyLatency = 0.5;
  sandbox::Sandbox::SetProfile(p);
  auto task = sandbox::FirebaseApp::CheckAndFixDependenciesAsync();
  // 0.4 s is short of the 0.5 s latency; the next advance brings it to 0.6 s, so the fault arrives
  // with the delayed answer and not at the call.
  w.Advance(0.4f);
  EXPECT_FALSE(task->IsCompleted());
  w.Advance(0.2f);
  EXPECT_TRUE(task->IsFaulted());
  EXPECT_THROW(task->ThrowIfFaulted(), std::runtime_error);
}

}  // namespace
