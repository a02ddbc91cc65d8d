// The game's ad facade over an ads manager that has not been initialised: the stage threshold, the
// loading indicator around full-screen requests, and the "no ad" message of a refused rewarded request.
#include <gtest/gtest.h>

#include "ads/AdsUtils.h"
#include "ads/MRECAds.h"
#include "ads/PlacementIDs.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"

using TavroGames::TavroAdsManager::AdsUtils;
using TavroGames::TavroAdsManager::MRECAds;
using TavroGames::TavroAdsManager::API::PlacementIDs;

namespace {
struct Fixture {
  engine::testing::TestWorld w;
  std::vector<bool> loading;
  std::vector<std::string> popups;
  engine::ScopedSubscription hook =
      engine::ScreenManager::onLoadingChanged().Add([this](bool on) { loading.push_back(on); });
  Fixture() {
    AdsUtils::showMessagePopup = [this](const std::string& m) { popups.push_back(m); };
  }
  ~Fixture() { AdsUtils::showMessagePopup = nullptr; }
};
}  // namespace

TEST(AdsUtils, BelowTheStageThresholdTheActionRunsAtOnceWithoutTheLoadingIndicator) {
  Fixture f;
  int ran = 0;
  AdsUtils::currentLevel = 1;  // default threshold: 1
  EXPECT_FALSE(AdsUtils::CheckStageCanShowInterstitial());
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level, [&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(f.loading.empty());

  // Past it, the request goes to the ads manager, which (not initialised) hands back at once.
  AdsUtils::currentLevel = 2;
  EXPECT_TRUE(AdsUtils::CheckStageCanShowInterstitial());
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Replay_Lose, [&] { ++ran; });
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(f.loading, (std::vector<bool>{true, false}));
  EXPECT_FALSE(engine::ScreenManager::isLoadingShown());
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level, nullptr);  // no action: nothing to run
  EXPECT_FALSE(engine::ScreenManager::isLoadingShown());
}

TEST(AdsUtils, ARefusedRewardedRequestAnswersFalseAndShowsTheNoAdMessage) {
  Fixture f;
  std::vector<bool> rewards;
  AdsUtils::ShowRewardedAd(PlacementIDs::Reward_Select_Face, [&](bool ok) {
    rewards.push_back(ok);
    EXPECT_TRUE(engine::ScreenManager::isLoadingShown());  // the callback runs before the indicator goes
  });
  EXPECT_EQ(rewards, std::vector<bool>{false});
  EXPECT_FALSE(engine::ScreenManager::isLoadingShown());
  EXPECT_EQ(f.popups, std::vector<std::string>{"No ad to show. Please try again later"});

  // With rewarded ads removed the reward is granted at once: no indicator, no message.
  f.loading.clear();
  AdsUtils::removeRewardAds = true;
  AdsUtils::ShowRewardedAd(PlacementIDs::Reward_Select_Face, [&](bool ok) { rewards.push_back(ok); });
  EXPECT_EQ(rewards, (std::vector<bool>{false, true}));
  EXPECT_TRUE(f.loading.empty());
  EXPECT_EQ(f.popups.size(), 1u);
}

TEST(AdsUtils, StateStartsFreshAndTheMediumRectangleWaitsForTheAdsManager) {
  {
    Fixture f;
    AdsUtils::currentLevel = 7;
    AdsUtils::removeRewardAds = true;
  }
  Fixture f;
  EXPECT_EQ(AdsUtils::currentLevel, 0);
  EXPECT_FALSE(AdsUtils::removeRewardAds);
  EXPECT_EQ(PlacementIDs::Common_Banner, "101");
  EXPECT_EQ(PlacementIDs::Inter_Button_Replay_Gameplay, "302");
  EXPECT_EQ(MRECAds::Common_MREC, "501");

  MRECAds::PreloadMRecAds();
  MRECAds::ShowAd();
  EXPECT_FALSE(MRECAds::IsAvailable());
  EXPECT_FALSE(MRECAds::isAdLoading);
  EXPECT_FALSE(MRECAds::IsAdReady());
  EXPECT_FALSE(f.w.LogContains("Show MREC"));
  AdsUtils::HideBanner();
  EXPECT_TRUE(f.w.LogContains("Hide Banner"));
}
