// Rewarded ads: the cache per ad unit, the bounded wait, the reward timing around the close, routing.
#include "AdsTestSupport.h"
#include "engine/core/Random.h"
#include "tests/support/TestNames.h"

namespace ads_test {
namespace {

// Follows rewarded requests from ShowReward to the bool that the game gets back. Into() builds a
// callback that notes the number of calls, the answer and the time, so tests can check that a
// request is answered once and when. PreloadAndWait() fills the cache first; without it a request
// has to wait for a load within a limit of about 7 s. The load, display and reward behaviour comes
// from the profile, which is changed and then passed on again with SetProfile. The manager takes
// one request at a time, so tests let an ad close before they make the next request.
constexpr const char* kSecondRewardUnit = "9d41be07c3a85f21";
// Starts with a comma because NetworkConfigJson puts it after the entries that are already there.
// The ad unit is written out again here and must stay equal to kSecondRewardUnit.
const std::string kSecondUnitJson =
    R"(,{"AdType":5,"AndroidAdID":"9d41be07c3a85f21","AdsPlacementIDs":[{"PlacementName":"Reward_Other","PlacementID":"202"}]})";

class RewardedTest : public AdsTest {
 protected:
  struct Result {
    int calls = 0;
    bool value = false;
    // Stays at -1 until the callback has run.
    double at = -1;
  };
  // The callback keeps a reference to r, so r has to live for as long as the callback can still be
  // called.
  std::function<void(bool)> Into(Result& r) {
    return [this, &r](bool ok) {
      ++r.calls;
      r.value = ok;
      r.at = Now();
      overlayDuringCallback = TA::TavroAdsManager::Instance()->IsLoadingOn();
    };
  }
  void PreloadAndWait() {
    Network()->PreloadRewardedAd();
    // Waits for the whole load routine to end, so with several units or slots they have all been
    // dealt with by then.
    ASSERT_TRUE(world->RunUntil([this] { return !Rewarded()->isLoadingAds; }, 10.f));
  }
  bool overlayDuringCallback = false;
};

TEST_F(RewardedTest, ReadyAdShowsAtOnceAndRewardsBeforeTheClose) {
  auto* m = Start();
  PreloadAndWait();
  ASSERT_TRUE(m->CanShowRewardedAd("201"));
  Result r;
  m->ShowReward("201", Into(r));
  EXPECT_TRUE(m->IsLoadingOn());
  world->Step(3);
  EXPECT_EQ((*events)["RewardDisplayed"], 1);
  Advance(15.2f);  // reward at 14 s, close at 15 s: the flag is set first, no wait
  ASSERT_EQ(r.calls, 1);
  EXPECT_TRUE(r.value);
  // The answer comes within 0.02 s of the close, because the reward is already known and there is
  // nothing to wait for.
  EXPECT_NEAR(r.at, events->lastTime["RewardClosed"], 0.02);
  EXPECT_TRUE(overlayDuringCallback) << "the game's callback runs before the overlay goes off";
  EXPECT_FALSE(m->IsLoadingOn());
  EXPECT_EQ((*events)["RewardComplete"], 1);
  EXPECT_EQ(events->last["RewardComplete"].PlacementID, "201");
  EXPECT_FALSE(m->IsShowingRewarded());
  // The slot is reset in place and loads again.
  EXPECT_EQ(Rewarded()->rewardedAds.size(), 1u);
  EXPECT_EQ(Rewarded()->rewardedAds[0]->Status, API::AdStatus::IsLoading);
}

// The two late cases bracket the wait after the close: a reward 0.3 s late still counts, one 0.8 s
// late does not.
struct RewardTiming {
  const char* name;
  float rewardOffset;  // relative to the close
  bool expectReward;
};

class RewardTimingTest : public RewardedTest, public ::testing::WithParamInterface<RewardTiming> {};

TEST_P(RewardTimingTest, CallbackAfterTheClose) {
  profile.format(med::AdKind::Rewarded).rewardOffset = GetParam().rewardOffset;
  med::Mediation::SetProfile(profile);
  auto* m = Start();
  PreloadAndWait();
  // Two ads in a row: a reward that came too late for the first must not pay out the second.
  for (int round = 0; round < 2; ++round) {
    Result r;
    // The event counter runs on over both rounds, so each round compares with its own starting
    // value.
    const int complete = (*events)["RewardComplete"];
    ASSERT_TRUE(world->RunUntil([&] { return m->CanShowRewardedAd("201"); }, 5.f));
    m->ShowReward("201", Into(r));
    // Covers the 15 s on screen, the wait after the close and the latest reward, at 15.8 s.
    Advance(17.f);
    ASSERT_EQ(r.calls, 1) << GetParam().name;
    EXPECT_EQ(r.value, GetParam().expectReward) << GetParam().name << " round " << round;
    EXPECT_EQ((*events)["RewardComplete"] - complete, GetParam().expectReward ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RewardTimingTest,
                         ::testing::Values(RewardTiming{"reward 0.3 s after the close", 0.3f, true},
                                           RewardTiming{"reward 0.8 s after the close", 0.8f, false},
                                           RewardTiming{"reward 1 s before the close", -1.f, true}),
                         test_names::ByName());

TEST_F(RewardedTest, AdLoadingAfterTheRequestIsShownWhenItArrives) {
  auto* m = Start();
  // Nothing is preloaded, so the request itself has to bring about this load, which takes 2 s and
  // so arrives well within the limit.
  med::Mediation::QueueLoadOutcome(med::AdKind::Rewarded, true, 2.f);
  Result r;
  const double asked = Now();
  m->ShowReward("201", Into(r));
  Advance(2.5f);
  EXPECT_EQ((*events)["RewardDisplayed"], 1);
  EXPECT_NEAR(events->lastTime["RewardDisplayed"] - asked, 2.1, 0.1);
  // The ad is still on screen, so there is no answer yet.
  EXPECT_EQ(r.calls, 0);
}

TEST_F(RewardedTest, NoAdWithinTheBudgetFailsAfterAbout7Seconds) {
  profile.format(med::AdKind::Rewarded).fillRate = 0;
  med::Mediation::SetProfile(profile);
  auto* m = Start();
  Result r;
  const double asked = Now();
  m->ShowReward("201", Into(r));
  Advance(9.f);
  ASSERT_EQ(r.calls, 1);
  EXPECT_FALSE(r.value);
  EXPECT_NEAR(r.at - asked, 7.0, 0.15);
  EXPECT_FALSE(m->IsLoadingOn());
  // A failed request must leave the game able to go on: overlay off, time at normal speed and the
  // request closed, so that a new one is accepted.
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  EXPECT_FALSE(m->IsShowingRewarded());
  EXPECT_TRUE(world->LogContains("No Reward Ad Fround, Try Load new reward ad", engine::LogLevel::Warning));
  EXPECT_TRUE(world->LogContains("Show rewarded ad 201 fails. No ad loaded yet.", engine::LogLevel::Warning));
}

TEST_F(RewardedTest, RequestsDuringNoFillKeepOneCappedRetryPerSlot) {
  profile.format(med::AdKind::Rewarded).fillRate = 0;
  med::Mediation::SetProfile(profile);
  auto* m = Start();
  Network()->PreloadRewardedAd();
  // A player asking again and again for five minutes while nothing fills.
  for (int s = 0; s < 300; s += 10) {
    // Each request fails after about 7 s, so the next one, 10 s later, is accepted: 30 in all. If
    // each started its own chain of retries, the loads would go far beyond the 10 allowed below.
    m->ShowReward("201", [](bool) {});
    Advance(10.f);
  }
  // One slot: loads at about 0, 3, 8, 17, 34, 67, 132, 197, 262 s (1 s latency, back-off 2..64 s).
  const size_t loads = med::Mediation::Record("rewarded", "load").size();
  EXPECT_GE(loads, 8u);
  EXPECT_LE(loads, 10u);
}

TEST_F(RewardedTest, NoInternetFailsAtOnce) {
  auto* m = Start();
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  Result r;
  m->ShowReward("201", Into(r));
  world->Step();
  EXPECT_EQ(r.calls, 1);
  EXPECT_FALSE(r.value);
  // The refusal comes before the overlay is ever switched on, so the player sees no flicker of it.
  EXPECT_EQ((*events)["LoadingOn"], 0);
}

TEST_F(RewardedTest, SecondRequestWhileOneIsInProgressIsIgnored) {
  auto* m = Start();
  PreloadAndWait();
  Result first, second;
  m->ShowReward("201", Into(first));
  m->ShowReward("201", Into(second));
  Advance(17.f);
  EXPECT_EQ(first.calls, 1);
  // The ignored request does not even get a false, so a caller must not wait for that callback.
  EXPECT_EQ(second.calls, 0);
}

TEST_F(RewardedTest, UnknownPlacementWaitsTheBudgetAndFails) {
  auto* m = Start();
  PreloadAndWait();
  Result r;
  const double asked = Now();
  // No ad unit lists 999. The loaded ad of the other unit is not used in its place, and the
  // request runs to the same limit as one without any ad.
  m->ShowReward("999", Into(r));
  Advance(8.f);
  ASSERT_EQ(r.calls, 1);
  EXPECT_FALSE(r.value);
  EXPECT_NEAR(r.at - asked, 7.0, 0.15);
}

TEST_F(RewardedTest, TwoAdUnitsAreBothCachedAndTheDefaultLooksAtTheFirst) {
  files->Add("NetworkConfig.json", NetworkConfigJson(kSecondUnitJson));
  auto* m = Start();
  PreloadAndWait();
  ASSERT_EQ(Rewarded()->rewardedAdsDictionary.size(), 2u);
  EXPECT_TRUE(m->CanShowRewardedAd("201"));
  EXPECT_TRUE(m->CanShowRewardedAd("202"));
  // Use up the first unit's ad and let its reload fail: only the second unit is ready then.
  profile.format(med::AdKind::Rewarded).fillRate = 0;
  med::Mediation::SetProfile(profile);
  Result r;
  m->ShowReward("201", Into(r));
  Advance(17.f);
  ASSERT_TRUE(r.value);
  EXPECT_FALSE(m->CanShowRewardedAd("201"));
  EXPECT_FALSE(m->CanShowRewardedAd("")) << "no placement: only the first unit is looked at";
  EXPECT_TRUE(m->CanShowRewardedAd("202"));
  Result other;
  m->ShowReward("202", Into(other));
  world->Step(3);
  auto shows = med::Mediation::Record("rewarded", "show");
  ASSERT_FALSE(shows.empty());
  // The ad comes from the unit that lists the requested placement, even though that unit is second
  // in the settings.
  EXPECT_EQ(shows.back().adUnit, kSecondRewardUnit);
}

TEST_F(RewardedTest, SeveralSlotsPerUnitAllLoadAndTheLoadRoutineEnds) {
  // The cache size is set through the hook of Start(), ahead of the preload that fills the slots.
  auto* m = Start([](TA::TavroAdsManager& mgr) { mgr.rewardedSetting.SetRewardedCacheAds(3); });
  Network()->PreloadRewardedAd();
  ASSERT_TRUE(world->RunUntil([this] { return !Rewarded()->isLoadingAds; }, 10.f));
  ASSERT_EQ(Rewarded()->rewardedAds.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Rewarded()->rewardedAds[i]->Status, API::AdStatus::Loaded) << "slot " << i;
    // While it waits in the cache a slot carries its own index, "0" to "2", as the placement. In
    // the first test the completion event carries the requested "201".
    EXPECT_EQ(Rewarded()->rewardedAds[i]->AdData.PlacementID, std::to_string(i));
  }
  // Two shows in a row use two slots; each gets its own reward.
  Result a, b;
  m->ShowReward("201", Into(a));
  Advance(17.f);
  m->ShowReward("201", Into(b));
  Advance(17.f);
  EXPECT_TRUE(a.value);
  EXPECT_TRUE(b.value);
}

TEST_F(RewardedTest, DisplayFailureReportsFalse) {
  profile.format(med::AdKind::Rewarded).displayFailureRate = 1;
  med::Mediation::SetProfile(profile);
  auto* m = Start();
  PreloadAndWait();
  Result r;
  m->ShowReward("201", Into(r));
  world->Step(3);
  // A failed display is answered within a few steps; neither the 7 s limit nor the wait after a
  // close applies.
  ASSERT_EQ(r.calls, 1);
  EXPECT_FALSE(r.value);
  EXPECT_EQ((*events)["RewardDisplayFailed"], 1);
  EXPECT_FALSE(m->IsShowingRewarded());
  EXPECT_FALSE(m->IsLoadingOn());
}

TEST_F(RewardedTest, CacheCountIsAtLeastOne) {
  TA::RewardedSettingData s;
  // The setter raises anything below 1, so 0 and -4 both give one slot, and larger counts are
  // kept.
  for (auto [set, expect] : {std::pair{0, 1}, {1, 1}, {2, 2}, {3, 3}, {-4, 1}}) {
    s.SetRewardedCacheAds(set);
    EXPECT_EQ(s.RewardedCacheAds(), expect) << set;
  }
}

// Every accepted ShowReward gets its callback exactly once, whatever the network does.
TEST_F(RewardedTest, EveryAcceptedRequestGetsExactlyOneCallbackUnderAFlakyNetwork) {
  auto& f = profile.format(med::AdKind::Rewarded);
  f.fillRate = 0.6f;
  f.latencyMin = 0.2f;
  // Longer than the 7 s limit, so some loads arrive after their request has already been answered
  // with false.
  f.latencyMax = 9.f;
  f.displayFailureRate = 0.3f;
  f.viewTime = 3.f;
  med::Mediation::SetProfile(profile);
  auto* m = Start([](TA::TavroAdsManager& mgr) { mgr.rewardedSetting.LoadFailedRetryAttempts = 2; });
  // A fixed seed makes the choices of this loop the same in each run.
  engine::Rng rng(11);
  std::vector<int> calls;
  int ignored = 0;
  for (int i = 0; i < 300; ++i) {
    if (rng.Value() < 0.3f) {
      if (m->IsShowingRewarded()) {
        ++ignored;  // ignored by design: that callback is never called
      } else {
        const size_t k = calls.size();
        // The counter is added before the request because the callback may run inside ShowReward.
        // The callback keeps the index and not a reference to the element, since a later push_back
        // can move the elements.
        calls.push_back(0);
        m->ShowReward("201", [&calls, k](bool) { ++calls[k]; });
      }
    }
    // Offsets from -2 to 1 s give rewards before the close, shortly after it, and too late to
    // count.
    f.rewardOffset = rng.Range(-2.f, 1.f);
    med::Mediation::SetProfile(profile);
    world->Advance(rng.Range(0.05f, 2.f));
  }
  // Lets the last request finish: at most about 7 s of waiting, 3 s on screen and the wait after
  // the close.
  Advance(30.f);
  // Guards against a run in which hardly any request was accepted, where the loop below would
  // prove little.
  ASSERT_GT(calls.size(), 20u);
  for (size_t k = 0; k < calls.size(); ++k) EXPECT_EQ(calls[k], 1) << "request " << k;
  EXPECT_FALSE(m->IsLoadingOn());
}

}  // namespace
}  // namespace ads_test
