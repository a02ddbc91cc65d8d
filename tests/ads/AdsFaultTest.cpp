// The ads manager under a misbehaving mediation SDK and misbehaving clients, through the real start-up:
// storms of reports delivered on the SDK's worker thread, reports for ad units nobody loaded, loads that
// never answer, game callbacks and callback-event listeners that throw, and reports after the ads manager
// is gone. In every case the game's continuation is called exactly once, the loading overlay goes off,
// time runs again, and the next request is answered.
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "AdsTestSupport.h"
#include "ads/MaxAdsManager.h"
#include "ads/api/ThreadDispatcher.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"

namespace ads_test {
namespace {

using Injected = med::Mediation::Injected;

// The game's side of one request: how often its continuation ran, with what, and when.
struct Answer {
  int calls = 0;
  bool rewarded = false;
  double at = -1;
};

class AdsFaultTest : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    // Every report of the SDK counts here, with the thread it came on.
    for (auto kind : {med::AdKind::Interstitial, med::AdKind::Rewarded}) {
      auto& r = med::Mediation::ReportsOf(kind);
      auto note = [this] {
        ++reports;
        if (engine::MainThread::IsMainThread()) ++reportsOnMain;
      };
      subs.emplace_back(r.onLoaded.Add([note](const std::string&, const med::AdInfo&) { note(); }));
      subs.emplace_back(r.onLoadFailed.Add([note](const std::string&, const med::ErrorInfo&) { note(); }));
      subs.emplace_back(r.onDisplayed.Add([note](const std::string&, const med::AdInfo&) { note(); }));
      subs.emplace_back(r.onDisplayFailed.Add(
          [note](const std::string&, const med::ErrorInfo&, const med::AdInfo&) { note(); }));
      subs.emplace_back(r.onClicked.Add([note](const std::string&, const med::AdInfo&) { note(); }));
      subs.emplace_back(r.onHidden.Add([note](const std::string&, const med::AdInfo&) { note(); }));
      subs.emplace_back(r.onRevenuePaid.Add([note](const std::string&, const med::AdInfo&) { note(); }));
      subs.emplace_back(r.onRewardReceived.Add(
          [note](const std::string&, const med::Reward&, const med::AdInfo&) { note(); }));
    }
  }
  void TearDown() override {
    subs.clear();
    AdsTest::TearDown();
  }

  // A fresh process state and fixture, for the cases of one table.
  void Restart() {
    TearDown();
    initCallbacks = 0;
    initResult = false;
    SetUp();
  }

  std::function<void()> Closed(Answer& a) {
    return [this, &a] {
      ++a.calls;
      a.at = Now();
    };
  }
  std::function<void(bool)> Reward(Answer& a) {
    return [this, &a](bool ok) {
      ++a.calls;
      a.rewarded = ok;
      a.at = Now();
    };
  }

  void LoadInterstitial() {
    TA::TavroAdsManager::Instance()->LoadInterstitial("301");
    ASSERT_TRUE(
        world->RunUntil([] { return TA::TavroAdsManager::Instance()->CanShowInterstitialAd("301"); }, 5));
  }
  void LoadRewarded() {
    Network()->PreloadRewardedAd();
    ASSERT_TRUE(world->RunUntil([] { return TA::TavroAdsManager::Instance()->CanShowRewardedAd("201"); }, 5));
  }

  // The game goes on: no overlay, time runs, no request left hanging.
  void ExpectGameGoesOn(const std::string& what) {
    auto* m = TA::TavroAdsManager::Instance();
    EXPECT_FALSE(m->IsLoadingOn()) << what;
    EXPECT_EQ(engine::Time::timeScale(), 1.f) << what;
    EXPECT_FALSE(m->IsShowingRewarded()) << what;
    EXPECT_FALSE(m->IsShowingInterstitial()) << what;
  }

  // A fresh interstitial and a fresh rewarded request each get one answer, with an ad on screen.
  void ExpectAdsStillServed(const std::string& what) {
    auto* m = TA::TavroAdsManager::Instance();
    med::Mediation::SetInteractiveViewer(false);
    Advance(70);  // past the pacing and any retry delay the fault caused
    const int interShown = static_cast<int>(med::Mediation::Record("interstitial", "displayed").size());
    const int rewardShown = static_cast<int>(med::Mediation::Record("rewarded", "displayed").size());
    Answer inter, reward;
    m->ShowInterstitial("301", Closed(inter));
    Advance(10);
    EXPECT_EQ(inter.calls, 1) << what;
    EXPECT_EQ(med::Mediation::Record("interstitial", "displayed").size(), size_t(interShown + 1))
        << what << ": the interstitial slot still works";
    m->ShowReward("201", Reward(reward));
    Advance(20);
    EXPECT_EQ(reward.calls, 1) << what;
    EXPECT_TRUE(reward.rewarded) << what;
    EXPECT_EQ(med::Mediation::Record("rewarded", "displayed").size(), size_t(rewardShown + 1))
        << what << ": the rewarded slot still works";
    ExpectGameGoesOn(what + ", after the next requests");
  }

  std::vector<engine::ScopedSubscription> subs;
  std::atomic<int> reports{0};
  std::atomic<int> reportsOnMain{0};
};

// ---- storms and unknown ad units: every report kind, for the request waiting for its ad and for the ad
// on screen.

enum class Phase { Waiting, OnScreen };

struct ReportCase {
  med::AdKind kind;
  Injected report;
  Phase phase;
  bool unknownUnit;
  int count;
};

std::string Name(const ReportCase& c) {
  static const char* reportNames[] = {"Loaded",  "LoadFailed", "Displayed",   "DisplayFailed",
                                      "Clicked", "Hidden",     "RevenuePaid", "Reward"};
  return std::string(c.kind == med::AdKind::Interstitial ? "Interstitial" : "Rewarded") +
         (c.phase == Phase::Waiting ? "Waiting" : "OnScreen") + reportNames[static_cast<int>(c.report)] +
         (c.unknownUnit ? "UnknownUnit" : "Storm" + std::to_string(c.count));
}

std::vector<ReportCase> ReportCases() {
  std::vector<ReportCase> out;
  for (auto kind : {med::AdKind::Interstitial, med::AdKind::Rewarded})
    for (auto phase : {Phase::Waiting, Phase::OnScreen})
      for (int r = 0; r <= static_cast<int>(Injected::Reward); ++r) {
        if (kind == med::AdKind::Interstitial && static_cast<Injected>(r) == Injected::Reward) continue;
        out.push_back({kind, static_cast<Injected>(r), phase, false, 1000});
        out.push_back({kind, static_cast<Injected>(r), phase, true, 20});
      }
  return out;
}

class ReportFaultTest : public AdsFaultTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportFaultTest, ContinuationOnceAndAdsStillServed) {
  const ReportCase& c = GetParam();
  const std::string what = Name(c);
  const bool inter = c.kind == med::AdKind::Interstitial;
  auto* m = Start();
  Answer a;
  if (c.phase == Phase::OnScreen) {
    med::Mediation::SetInteractiveViewer(true);  // the ad stays up until the test closes it
    if (inter) {
      LoadInterstitial();
      m->ShowInterstitial("301", Closed(a));
    } else {
      LoadRewarded();
      m->ShowReward("201", Reward(a));
    }
    ASSERT_TRUE(world->RunUntil([] { return med::Mediation::Fullscreen().has_value(); }, 2)) << what;
  } else {
    // No ad yet: the load answers 3 s into the request's 7 s budget.
    med::Mediation::QueueLoadOutcome(c.kind, true, 3.f);
    if (inter)
      m->ShowInterstitial("301", Closed(a));
    else
      m->ShowReward("201", Reward(a));
    world->Step(6);
  }
  const int before = reports;
  const int onMainBefore = reportsOnMain;
  const std::string unit = c.unknownUnit ? "0000deadbeef0000" : (inter ? kInterUnit : kRewardUnit);
  med::Mediation::InjectReports(c.kind, c.report, unit, c.count);
  world->Step();
  EXPECT_EQ(reports - before, c.count) << what << ": delivered in one frame";
  EXPECT_EQ(reportsOnMain - onMainBefore, 0) << what << ": on the SDK's worker thread";
  // Let the request end on its own: the simulated viewer's close, or the end of the wait.
  if (med::Mediation::Fullscreen()) med::Mediation::CloseFullscreen(true);
  med::Mediation::SetInteractiveViewer(false);
  Advance(25);
  EXPECT_EQ(a.calls, 1) << what;
  ExpectGameGoesOn(what);
  ExpectAdsStillServed(what);
  EXPECT_EQ(a.calls, 1) << what << ": nothing later calls it again";
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportFaultTest, ::testing::ValuesIn(ReportCases()),
                         [](const ::testing::TestParamInfo<ReportCase>& i) { return Name(i.param); });

// ---- loads that never answer: the budgets hand control back.

TEST_F(AdsFaultTest, LoadsThatNeverAnswerEndEachRequestAfterItsBudget) {
  struct Case {
    const char* name;
    med::AdKind kind;
    bool waitForLoading;  // interstitialSetting.WaitForLoadingAdIfNotReady
    double budget;        // seconds from the request to the answer
  } cases[] = {
      {"interstitial", med::AdKind::Interstitial, true, 7},
      {"interstitial, no waiting", med::AdKind::Interstitial, false, 0.5},
      {"rewarded", med::AdKind::Rewarded, true, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    auto* m = Start([&](TA::TavroAdsManager& mgr) {
      mgr.interstitialSetting.WaitForLoadingAdIfNotReady = c.waitForLoading;
    });
    med::Mediation::SetLoadsNeverAnswer(c.kind, true);
    // Twice: the first request issues the load that hangs, the second finds it still pending.
    for (int round = 0; round < 2; ++round) {
      Answer a;
      const double asked = Now();
      if (c.kind == med::AdKind::Interstitial)
        m->ShowInterstitial("301", Closed(a));
      else
        m->ShowReward("201", Reward(a));
      Advance(static_cast<float>(c.budget) + 1);
      ASSERT_EQ(a.calls, 1) << "round " << round;
      EXPECT_FALSE(a.rewarded);
      EXPECT_NEAR(a.at - asked, c.budget, 0.15) << "round " << round;
      ExpectGameGoesOn(std::string(c.name) + " round " + std::to_string(round));
      Advance(30);
      EXPECT_EQ(a.calls, 1);
    }
  }
}

TEST_F(AdsFaultTest, StartUpEndsOnceWhenTheSdkNeverInitialisesAndNoLoadAnswers) {
  profile.initLatency = std::nullopt;
  med::Mediation::SetProfile(profile);
  for (auto kind : {med::AdKind::Interstitial, med::AdKind::Rewarded, med::AdKind::AppOpen})
    med::Mediation::SetLoadsNeverAnswer(kind, true);
  auto* m = Start({}, /*preload=*/true);
  EXPECT_EQ(initCallbacks, 1);
  EXPECT_TRUE(initResult) << "initialised once the time-out has passed";
  Answer inter, reward, open;
  m->ShowInterstitial("301", Closed(inter));
  Advance(8);
  m->ShowReward("201", Reward(reward));
  Advance(8);
  m->ShowOpenAd("402", Closed(open));
  Advance(8);
  EXPECT_EQ(inter.calls, 1);
  EXPECT_EQ(reward.calls, 1);
  EXPECT_FALSE(reward.rewarded);
  EXPECT_EQ(open.calls, 1);
  ExpectGameGoesOn("no SDK");
  Advance(60);
  EXPECT_EQ(initCallbacks, 1);
  EXPECT_EQ(inter.calls + reward.calls + open.calls, 3);
}

// ---- clients that throw.

TEST_F(AdsFaultTest, AThrowingGameCallbackLeavesNothingBehind) {
  struct Case {
    const char* name;
    med::AdKind kind;
    bool ready;         // an ad is loaded at the request
    bool displayFails;  // the SDK cannot display it
  } cases[] = {
      {"interstitial shown", med::AdKind::Interstitial, true, false},
      {"interstitial display failed", med::AdKind::Interstitial, true, true},
      {"interstitial wait ran out", med::AdKind::Interstitial, false, false},
      {"rewarded shown", med::AdKind::Rewarded, true, false},
      {"rewarded display failed", med::AdKind::Rewarded, true, true},
      {"rewarded wait ran out", med::AdKind::Rewarded, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    profile.format(c.kind).displayFailureRate = c.displayFails ? 1.f : 0.f;
    med::Mediation::SetProfile(profile);
    auto* m = Start();
    if (c.ready) {
      if (c.kind == med::AdKind::Interstitial)
        LoadInterstitial();
      else
        LoadRewarded();
    } else {
      med::Mediation::QueueLoadOutcome(c.kind, false);  // no fill, then a retry after 2 s: past the wait
      med::Mediation::QueueLoadOutcome(c.kind, false, 30.f);
    }
    int calls = 0;
    if (c.kind == med::AdKind::Interstitial)
      m->ShowInterstitial("301", [&] {
        ++calls;
        throw std::runtime_error("the game's continuation failed");
      });
    else
      m->ShowReward("201", [&](bool) {
        ++calls;
        throw std::runtime_error("the game's reward callback failed");
      });
    Advance(20);
    EXPECT_EQ(calls, 1);
    ExpectGameGoesOn(c.name);
    profile.format(c.kind).displayFailureRate = 0;
    med::Mediation::SetProfile(profile);
    ExpectAdsStillServed(c.name);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(AdsFaultTest, ThrowingListenersOfTheCallbackEventsDoNotStopTheAds) {
  using C = API::TavroAdsManagerCallbacks;
  API::AdEvent* all[] = {
      &C::Interstitial::OnInterstitialLoadedEvent,
      &C::Interstitial::OnInterstitialLoadedFailedEvent,
      &C::Interstitial::OnInterstitialDisplayedEvent,
      &C::Interstitial::OnInterstitialFailedToDisplayEvent,
      &C::Interstitial::OnInterstitialClickedEvent,
      &C::Interstitial::OnInterstitialPaidEvent,
      &C::Interstitial::OnInterstitialClosedEvent,
      &C::Rewarded::OnRewardedLoadedEvent,
      &C::Rewarded::OnRewardedLoadedFailedEvent,
      &C::Rewarded::OnRewardedDisplayedEvent,
      &C::Rewarded::OnRewardedFailedToDisplayEvent,
      &C::Rewarded::OnRewardedClickedEvent,
      &C::Rewarded::OnRewardedPaidEvent,
      &C::Rewarded::OnRewardedClosedEvent,
      &C::Rewarded::OnRewardedCompleteEvent,
      &C::OpenAd::OnOpenAdLoadedEvent,
      &C::OpenAd::OnOpenAdDisplayedEvent,
      &C::OpenAd::OnOpenAdClosedEvent,
  };
  // Ahead of the ad tracking's listeners, which start-up adds.
  int thrown = 0;
  for (auto* e : all)
    subs.emplace_back(e->Add([&](API::AdData&) {
      ++thrown;
      throw std::runtime_error("an analytics listener failed");
    }));
  events = std::make_unique<EventLog>();  // listening after the throwing ones
  auto* m = Start([](TA::TavroAdsManager& mgr) { mgr.generalSetting.UseDefaultTracking = true; });
  ExpectAdsStillServed("throwing listeners");
  EXPECT_GT(thrown, 0);
  EXPECT_EQ((*events)["InterClosed"], 1) << "the listeners after the throwing one still hear";
  EXPECT_EQ((*events)["RewardComplete"], 1);
  // The app-open ad too.
  Answer open;
  m->LoadOpenAd("402");
  ASSERT_TRUE(world->RunUntil([&] { return m->CanShowOpenAd("402"); }, 5));
  m->ShowOpenAd("402", Closed(open));
  Advance(7);
  EXPECT_EQ(open.calls, 1);
  ExpectGameGoesOn("throwing listeners, app-open");
}

TEST_F(AdsFaultTest, AThrowingListenerOfTheSdksReportsKeepsThemFromNoOtherListener) {
  // Another part of the app listens to the SDK's reports ahead of the ads manager, and throws.
  int thrown = 0;
  for (auto kind : {med::AdKind::Interstitial, med::AdKind::Rewarded}) {
    auto& r = med::Mediation::ReportsOf(kind);
    auto fail = [&thrown] {
      ++thrown;
      throw std::runtime_error("a report listener failed");
    };
    subs.emplace_back(r.onLoaded.Add([fail](const std::string&, const med::AdInfo&) { fail(); }));
    subs.emplace_back(r.onDisplayed.Add([fail](const std::string&, const med::AdInfo&) { fail(); }));
    subs.emplace_back(r.onHidden.Add([fail](const std::string&, const med::AdInfo&) { fail(); }));
    subs.emplace_back(r.onRewardReceived.Add(
        [fail](const std::string&, const med::Reward&, const med::AdInfo&) { fail(); }));
  }
  Start();
  ExpectAdsStillServed("a throwing report listener");
  EXPECT_GT(thrown, 0);
}

// ---- the ads manager destroyed while requests and reports are under way (run under ASan).

TEST_F(AdsFaultTest, ReportsAfterTheAdsManagerIsDestroyedTouchNothing) {
  auto* m = Start();
  LoadRewarded();
  med::Mediation::SetInteractiveViewer(true);
  Answer reward, inter;
  m->ShowReward("201", Reward(reward));
  ASSERT_TRUE(world->RunUntil([] { return med::Mediation::Fullscreen().has_value(); }, 2));
  // A request of the other format waits for its ad: the manager goes before either ends.
  med::Mediation::QueueLoadOutcome(med::AdKind::Interstitial, true, 3.f);
  m->ShowInterstitial("301", Closed(inter));
  world->Step();
  ASSERT_TRUE(m->IsShowingRewarded() && m->IsShowingInterstitial());

  engine::GameObject::Destroy(m->gameObject());
  engine::GameObject::Destroy(TA::MaxAdsManager::Instance()->gameObject());
  // Reports due in the frame of the destruction are queued for a dispatcher that is going too.
  auto storm = [] {
    for (auto kind : {med::AdKind::Interstitial, med::AdKind::Rewarded, med::AdKind::AppOpen})
      for (int r = 0; r <= static_cast<int>(Injected::Reward); ++r) {
        med::Mediation::InjectReports(kind, static_cast<Injected>(r), kInterUnit, 50);
        med::Mediation::InjectReports(kind, static_cast<Injected>(r), kRewardUnit, 50);
        med::Mediation::InjectReports(kind, static_cast<Injected>(r), kOpenUnit, 50);
      }
  };
  storm();
  world->Step();
  EXPECT_EQ(TA::TavroAdsManager::Existing(), nullptr);
  // Later reports, the real ad's close, and the reward, with no one left to hear them.
  storm();
  med::Mediation::CloseFullscreen(true);
  world->Step(3);
  // A dispatcher of a later start drains what was left queued.
  ASSERT_NE(TA::ThreadDispatcher::Instance(), nullptr);
  storm();
  Advance(30);
  EXPECT_EQ(TA::ThreadDispatcher::PendingCount(), 0u);
  EXPECT_EQ(reward.calls, 0) << "a destroyed manager calls no game code";
  EXPECT_EQ(inter.calls, 0);
  EXPECT_EQ((*events)["RewardClosed"], 0);
}

}  // namespace
}  // namespace ads_test
