// Interstitial slot: pacing, bounded waits, retries, the load guard and the exactly-once continuation.
#include <cmath>

#include "AdsTestSupport.h"
#include "engine/core/Random.h"
#include "tests/support/TestNames.h"

namespace ads_test {
namespace {

// Adds two helpers: one fills the slot before a request, the other counts the loads that took
// effect.
class InterstitialTest : public AdsTest {
 protected:
  // Loads an interstitial and runs until it is held.
  void Preload() {
    TA::TavroAdsManager::Instance()->LoadInterstitial("301");
    // The 5 s limit leaves ample room for a load of 1 s.
    ASSERT_TRUE(
        world->RunUntil([] { return TA::TavroAdsManager::Instance()->CanShowInterstitialAd("301"); }, 5.f));
  }
  // Records marked "ignored" are left out, so a call the SDK turned down does not count as a load.
  size_t Loads() const {
    size_t n = 0;
    for (auto& r : med::Mediation::Record("interstitial", "load"))
      if (!r.detail.contains("ignored")) ++n;
    return n;
  }
};

// The continuation runs when the ad is displayed, not when it is closed. The game therefore moves
// on behind the ad, while the request itself stays open until the ad is hidden.
TEST_F(InterstitialTest, FirstRequestOfARunShowsAtOnceAndHandsBackAtDisplay) {
  auto* m = Start();
  Preload();
  int closed = 0;
  const double asked = Now();
  double handedBack = -1;
  m->ShowInterstitial("301", [&] {
    ++closed;
    handedBack = Now();
    // The game runs after the overlay is off and time runs again.
    EXPECT_FALSE(m->IsLoadingOn());
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
  });
  // The overlay and the stopped time take effect within the call, before a frame has passed, so
  // the player cannot act in between.
  EXPECT_TRUE(m->IsLoadingOn());
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  world->Step(3);
  EXPECT_EQ(closed, 1);
  EXPECT_LT(handedBack - asked, 0.1);
  EXPECT_EQ((*events)["InterDisplayed"], 1);
  EXPECT_TRUE(m->IsShowingInterstitial()) << "the request lives until the ad is hidden";
  // The simulated viewer closes it after 5 s; the slot reloads for the next request.
  Advance(5.2f);
  EXPECT_EQ((*events)["InterClosed"], 1);
  EXPECT_FALSE(m->IsShowingInterstitial());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Inter()->interstitialAdData->Status, API::AdStatus::IsLoading);
  // The reload after closing is recorded under 300, no longer under the 301 of the request just
  // served.
  EXPECT_EQ(Inter()->interstitialAdData->AdData.PlacementID, "300");
}

// The pacing time runs from the display: after 10 s a request is refused, and after 10 + 10.5 =
// 20.5 s the 20 s are over. A refusal hands back within the call and leaves the overlay and the
// slot alone.
TEST_F(InterstitialTest, PacingRefusesWithin20sWithoutOverlayOrLoad) {
  auto* m = Start();
  Preload();
  int closed = 0;
  m->ShowInterstitial("301", [&] { ++closed; });
  Advance(10.f);
  ASSERT_EQ(closed, 1);
  const int overlays = (*events)["LoadingOn"];
  const size_t loads = Loads();
  m->ShowInterstitial("302", [&] { ++closed; });
  EXPECT_EQ(closed, 2) << "refused at once";
  EXPECT_EQ((*events)["LoadingOn"], overlays);
  // Two frames pass so that a load started late by the refused request would be counted.
  world->Step(2);
  EXPECT_EQ(Loads(), loads);
  EXPECT_FALSE(m->HasEnoughTimePassedSinceLastInter());
  Advance(10.5f);
  EXPECT_TRUE(m->HasEnoughTimePassedSinceLastInter());
}

// The counter moves with scaled time. The 30 s spent here are longer than the whole pacing, yet at
// a scale of 0 they add nothing.
TEST_F(InterstitialTest, PacingCountsGameTimeOnly) {
  auto* m = Start();
  Preload();
  m->ShowInterstitial("301", [] {});
  // The ad has to be displayed before the counter is read, since the display is what restarts it.
  world->Step(2);
  const float before = Inter()->interShownTimeCD;
  engine::Time::SetTimeScale(0);
  Advance(30.f);
  EXPECT_FLOAT_EQ(Inter()->interShownTimeCD, before);
  engine::Time::SetTimeScale(1);
  EXPECT_FALSE(m->HasEnoughTimePassedSinceLastInter());
}

// Only one request can wait for the slot. The second is handed back at once without replacing the
// first, whose continuation still runs when the ad arrives after 3 s.
TEST_F(InterstitialTest, SecondRequestWhileWaitingGetsItsContinuationAtOnce) {
  auto* m = Start();
  med::Mediation::QueueLoadOutcome(med::AdKind::Interstitial, true, 3.f);
  int first = 0, second = 0;
  m->ShowInterstitial("301", [&] { ++first; });
  m->ShowInterstitial("302", [&] { ++second; });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  Advance(3.2f);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(InterstitialTest, APreloadDuringTheWaitKeepsTheWaitingContinuation) {
  // The start-up preload can replace the slot record while a face tapped early waits for its ad.
  auto* m = Start();
  // The 3 s load keeps the request waiting when the preload comes in after 1 s.
  med::Mediation::QueueLoadOutcome(med::AdKind::Interstitial, true, 3.f);
  int closed = 0;
  m->ShowInterstitial("301", [&] { ++closed; });
  Advance(1.f);
  // Called on the network directly, as the start-up preload would be while a request is already
  // waiting.
  Network()->PreloadInterstitial();
  EXPECT_EQ(Inter()->interstitialAdData->AdData.PlacementID, "301")
      << "the impression belongs to the request";
  // With the first second this makes 9 s, past the 7 s limit, so a lost or a doubled continuation
  // would show in the count.
  Advance(8.f);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(m->IsLoadingOn());
}

// One way a wait can end. fills and latency describe only the first load; shown tells whether an
// ad is displayed at all.
struct WaitCase {
  const char* name;
  bool waitForLoading;
  bool fills;
  float latency;
  double expectAfter;  // seconds from the request to the continuation
  bool shown;
};

class InterstitialWaitTest : public InterstitialTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(InterstitialWaitTest, ContinuationTime) {
  const WaitCase& c = GetParam();
  // A queued outcome covers a single load. That load fails at 1 s and the retry starts 2 s later,
  // so with normal fill an ad would arrive at about 4 s, inside the 7 s limit, and spoil the case.
  if (!c.fills) {
    profile.format(med::AdKind::Interstitial).fillRate = 0;  // the retries do not fill either
    med::Mediation::SetProfile(profile);
  }
  auto* m = Start([&](TA::TavroAdsManager& mgr) {
    mgr.interstitialSetting.WaitForLoadingAdIfNotReady = c.waitForLoading;
  });
  // Queued after Start(), so that nothing during start-up can use it up.
  med::Mediation::QueueLoadOutcome(med::AdKind::Interstitial, c.fills, c.latency);
  int closed = 0;
  double at = -1;
  const double asked = Now();
  m->ShowInterstitial("301", [&] {
    ++closed;
    at = Now();
  });
  // Runs past the 9 s load as well, so an ad that comes after the wait was given up would be
  // noticed if it were shown or handed back again.
  Advance(12.f);
  ASSERT_EQ(closed, 1);
  EXPECT_NEAR(at - asked, c.expectAfter, 0.1) << c.name;
  EXPECT_EQ((*events)["InterDisplayed"], c.shown ? 1 : 0);
  EXPECT_FALSE(m->IsLoadingOn());
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

// The continuation comes at the earlier of the ad's arrival and the limit: 3 s against 7 s gives 3
// s, 9 s against 7 s gives 7 s. With waiting off the limit is 0.5 s, so an ad due at 3 s is not
// shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterstitialWaitTest,
    ::testing::Values(WaitCase{"ad arrives after 3 s", true, true, 3.f, 3.0, true},
                      WaitCase{"no fill: the 7 s budget runs out", true, false, 1.f, 7.0, false},
                      WaitCase{"load slower than the budget", true, true, 9.f, 7.0, false},
                      WaitCase{"waiting off: 0.5 s", false, true, 3.f, 0.5, false}),
    test_names::ByName());

// Giving up the wait at 0.5 s does not cancel the load. The ad that arrives at 3 s stays in the
// slot for a later request.
TEST_F(InterstitialTest, LateAdAfterAGivenUpWaitServesTheNextRequest) {
  auto* m =
      Start([](TA::TavroAdsManager& mgr) { mgr.interstitialSetting.WaitForLoadingAdIfNotReady = false; });
  med::Mediation::QueueLoadOutcome(med::AdKind::Interstitial, true, 3.f);
  int closed = 0;
  m->ShowInterstitial("301", [&] { ++closed; });
  Advance(3.5f);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(m->CanShowInterstitialAd("301"));
}

// Without a connection the request ends inside the call. Raising the overlay first would stop the
// game for an ad that cannot load.
TEST_F(InterstitialTest, NoInternetHandsBackAtOnceWithoutOverlay) {
  auto* m = Start();
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  int closed = 0;
  m->ShowInterstitial("301", [&] { ++closed; });
  EXPECT_EQ(closed, 1);
  EXPECT_EQ((*events)["LoadingOn"], 0);
  EXPECT_FALSE(m->IsShowingInterstitial());
}

// The delay doubles from 2 s and stays at 64 s. With 1 s for each failing load, loads start at 0,
// 3, 8, 17, 34, 67, 132 and 197 s, so 200 s is just enough for the eight that are needed.
TEST_F(InterstitialTest, LoadFailuresRetryAfter2To64Seconds) {
  profile.format(med::AdKind::Interstitial).fillRate = 0;
  med::Mediation::SetProfile(profile);
  auto* m = Start();
  m->LoadInterstitial("301");
  Advance(200.f);
  std::vector<double> times;
  for (auto& r : med::Mediation::Record("interstitial", "load")) times.push_back(r.time);
  ASSERT_GE(times.size(), 8u);
  // Each load fails 1 s after it starts; the retry follows after the delay.
  const double expected[] = {2, 4, 8, 16, 32, 64, 64};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_NEAR(times[i + 1] - times[i], 1 + expected[i], 0.05) << "retry " << i + 1;
  for (const char* d : {"2.0", "4.0", "8.0", "16.0", "32.0", "64.0"})
    EXPECT_TRUE(
        world->LogContains(std::string("InterstitialAD_301_Loaded_ Failed. Retry_after_") + d + "_Second",
                           engine::LogLevel::Error));
  // The default of 6 for LoadFailedRetryAttempts does not end the retries: the seventh still
  // comes, again after 64 s.
  EXPECT_GE(Inter()->interstitialAdData->LoadRetryAttempts, 7) << "no limit on the count";
}

// With reloading off, one failure leaves the slot free and the retry count at 0. The 10 s are well
// past the 2 s of a first retry.
TEST_F(InterstitialTest, NoRetryWhenReloadingIsOff) {
  profile.format(med::AdKind::Interstitial).fillRate = 0;
  med::Mediation::SetProfile(profile);
  auto* m = Start([](TA::TavroAdsManager& mgr) { mgr.interstitialSetting.ReloadIfLoadedFail = false; });
  m->LoadInterstitial("301");
  Advance(10.f);
  EXPECT_EQ(Loads(), 1u);
  EXPECT_EQ(Inter()->interstitialAdData->Status, API::AdStatus::NotLoaded);
  EXPECT_EQ(Inter()->interstitialAdData->LoadRetryAttempts, 0);
}

// A held ad blocks further loads for 3600 s, counted from its request. The first skip stops at
// about 3591 s and the load is refused; the next 15 s bring it to about 3606 s and the load goes
// through.
TEST_F(InterstitialTest, HeldAdRefusesLoadsUntilOneHourAfterItsRequest) {
  auto* m = Start();
  Preload();
  // Clears earlier lines, so the message found next must come from this second load.
  world->ClearLog();
  m->LoadInterstitial("302");
  EXPECT_TRUE(world->LogContains("InterstitialAd_302_Is_Already_In_Load_Process"));
  // Only a virtual clock can jump ahead. Running an hour frame by frame would make the test far
  // too slow.
  auto* clock = dynamic_cast<engine::VirtualClock*>(engine::Time::clock());
  ASSERT_NE(clock, nullptr);
  clock->Skip(3590);
  world->Step();
  world->ClearLog();
  const size_t loads = Loads();
  m->LoadInterstitial("302");
  EXPECT_TRUE(world->LogContains("_Is_Already_In_Load_Process"));
  EXPECT_EQ(Loads(), loads);
  clock->Skip(15);
  world->Step();
  m->LoadInterstitial("302");
  EXPECT_EQ(Loads(), loads + 1) << "a stale ad is loaded again";
}

// The age of the ad is checked on showing too, not only on loading. The request drops the old ad,
// starts one new load and waits for it like a request with an empty slot.
TEST_F(InterstitialTest, AnAdPastItsHourWaitsForItsFreshLoadInsteadOfShowingStale) {
  auto* m = Start();
  Preload();
  auto* clock = dynamic_cast<engine::VirtualClock*>(engine::Time::clock());
  ASSERT_NE(clock, nullptr);
  clock->Skip(3605);  // the SDK still holds the ad; the slot's hour is over
  world->Step();
  const size_t loads = Loads();
  int closed = 0;
  m->ShowInterstitial("301", [&] { ++closed; });
  world->Step(3);
  EXPECT_EQ((*events)["InterDisplayed"], 0) << "the stale ad is not shown";
  EXPECT_EQ(Loads(), loads + 1);
  Advance(1.5f);  // the fresh load answers after 1 s and is shown
  // Two loaded events, one for the preload and one for the fresh ad, against a single display.
  EXPECT_EQ((*events)["InterLoaded"], 2);
  EXPECT_EQ((*events)["InterDisplayed"], 1);
  EXPECT_EQ(closed, 1);
}

// A failed display ends the request for good: the continuation runs, the overlay goes and a new
// load starts, since the ad that failed cannot be used again.
TEST_F(InterstitialTest, DisplayFailureHandsBackAndReloads) {
  profile.format(med::AdKind::Interstitial).displayFailureRate = 1;
  med::Mediation::SetProfile(profile);
  auto* m = Start();
  Preload();
  int closed = 0;
  m->ShowInterstitial("301", [&] { ++closed; });
  world->Step(3);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ((*events)["InterDisplayFailed"], 1);
  EXPECT_FALSE(m->IsShowingInterstitial());
  EXPECT_FALSE(m->IsLoadingOn());
  EXPECT_EQ(Inter()->interstitialAdData->Status, API::AdStatus::IsLoading)
      << "reloads whatever ReloadAfterShow says";
}

TEST_F(InterstitialTest, ReportsFillTheSlotRecord) {
  auto* m = Start();
  Preload();
  const auto& loaded = events->last["InterLoaded"];
  EXPECT_EQ(loaded.AdID, kInterUnit);
  EXPECT_EQ(loaded.AdFormat, API::AdFormat::Interstitial);
  EXPECT_GT(loaded.RevenueInitMicros, 0);
  EXPECT_EQ(loaded.RevenueSource, "unknown");
  // LoadTime is in milliseconds: the load of 1 s gives about 1000.
  EXPECT_NEAR(Inter()->interstitialAdData->AdData.LoadTime, 1000, 20);
  // The ad was loaded under 301 but is shown for 303, and the paid report must carry the placement
  // that showed it.
  m->ShowInterstitial("303", [] {});
  world->Step(3);
  const auto& paid = events->last["InterPaid"];
  EXPECT_EQ(paid.RevenueSource, "Max");
  EXPECT_EQ(paid.PlacementID, "303");
  EXPECT_EQ(paid.AdSourceID, kInterUnit);
  EXPECT_NE(paid.AdSourceName, "unknown");
  // The amount paid equals the one announced when the ad loaded, so the two fields can be compared
  // directly.
  EXPECT_DOUBLE_EQ(paid.RevenueMicros, paid.RevenueInitMicros);
}

TEST_F(InterstitialTest, HandlersAreRegisteredOnceAcrossLoads) {
  auto* m = Start();
  Preload();
  m->ShowInterstitial("301", [] {});
  // 5 s of viewing and 1 s for the reload fit into the 7 s. If each load registered its handlers
  // again, the second loaded report would count twice and give 3 instead of 2.
  Advance(7.f);  // closed, reloaded (a second load through the same handlers)
  ASSERT_EQ((*events)["InterLoaded"], 2);
  EXPECT_EQ((*events)["InterDisplayed"], 1);
  EXPECT_EQ((*events)["InterClosed"], 1);
  EXPECT_EQ((*events)["InterPaid"], 1);
  EXPECT_EQ(med::Mediation::ReportsOf(med::AdKind::Interstitial).onLoaded.Count(), 1u);
}

// Every ShowInterstitial gets its continuation exactly once, whatever the network does.
TEST_F(InterstitialTest, EveryRequestGetsExactlyOneContinuationUnderAFlakyNetwork) {
  // The ranges are chosen to hit each way a request can end: missing fill, loads on both sides of
  // the 7 s limit, failed displays and views of 2 s that overlap new requests.
  auto& f = profile.format(med::AdKind::Interstitial);
  f.fillRate = 0.6f;
  f.latencyMin = 0.2f;
  f.latencyMax = 9.f;
  f.displayFailureRate = 0.3f;
  f.viewTime = 2.f;
  med::Mediation::SetProfile(profile);
  auto* m = Start([](TA::TavroAdsManager& mgr) { mgr.interstitialSetting.LoadFailedRetryAttempts = 2; });
  // Without pacing most requests reach the slot instead of being refused straight away.
  TA::AdsRemoteConfigManager::TIME_BETWEEN_INTER_SEC = 0;
  // A fixed seed repeats the same sequence of requests and outages, so a failure can be
  // reproduced.
  engine::Rng rng(7);
  std::vector<int> calls;
  for (int i = 0; i < 300; ++i) {
    if (rng.Value() < 0.3f) {
      const size_t k = calls.size();
      calls.push_back(0);
      // The continuation keeps the index and not a pointer to the counter, because the vector may
      // move its elements as it grows.
      m->ShowInterstitial("301", [&calls, k] { ++calls[k]; });
    }
    if (rng.Value() < 0.05f)
      engine::Application::SetReachabilityOverride(
          rng.Value() < 0.5f ? engine::NetworkReachability::NotReachable
                             : engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    world->Advance(rng.Range(0.05f, 1.5f));
  }
  // The connection is restored and 20 s pass before counting, so that waits still open can run
  // out.
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  Advance(20.f);
  // Guards against an empty proof: about 0.3 × 300 = 90 requests are expected.
  ASSERT_GT(calls.size(), 50u);
  // A count of 0 means a game left waiting, 2 or more an action run twice. The index in the
  // message tells which request it was.
  for (size_t k = 0; k < calls.size(); ++k) EXPECT_EQ(calls[k], 1) << "request " << k;
  EXPECT_FALSE(m->IsLoadingOn());
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

}  // namespace
}  // namespace ads_test
