// The game's ad requests against the running ads manager: the start-up scene on the shipped assets, the
// remote stage threshold served by the remote-configuration stand-in, and the popup of the shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ads/AdsUtils.h"
#include "ads/NativeAdsObject.h"
#include "ads/PlacementIDs.h"
#include "ads/TavroAdsManager.h"
#include "app/AnalyticsStartup.h"
#include "app/StartupScene.h"
#include "engine/app/Application.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/Text.h"
#include "sandbox/mediation/Mediation.h"
#include "sandbox/remoteconfig/RemoteConfig.h"

using TavroGames::TavroAdsManager::AdsUtils;

namespace {

namespace TA = TavroGames::TavroAdsManager;
namespace med = sandbox::mediation;
using TA::API::PlacementIDs;

// Builds the real start-up scene in a test world, so the requests pass through AdsUtils, the
// manager and the simulated SDK together. It also records each change of the loading indicator for
// the tests to compare.
class GameAdsTest : public ::testing::Test {
 protected:
  // The start-up scene with the served value of "show_ad_stage_played"; runs the start-up flow (which
  // starts the ads manager) until the face list is up.
  void Start(int stageThreshold, const std::string& sandboxProfile = "", bool preloadRewarded = true) {
    // Set before the scene is built, so that the start-up flow already runs with the chosen
    // sandbox profile.
    if (!sandboxProfile.empty())
      facedrop_app::SetSandboxCommandLine((engine::Resources::Root() / "config" / sandboxProfile).string(),
                                          "", "--headless");
    facedrop_app::BuildStartupScene();
    // The scene has created the manager with its asset settings by now, but no frame has run
    // since, so the entry can still be taken out of the live list before preloading uses it.
    if (!preloadRewarded) {
      auto& preload = TA::TavroAdsManager::Instance()->generalSetting.PreloadAds;
      std::erase(preload, TA::API::AdFormat::Rewarded);
    }
    // The threshold is written into a copy, which leaves the loaded resource unchanged. The copy
    // is served before the first frame is run, so the fetch during start-up receives it.
    auto served = engine::Resources::Load<nlohmann::ordered_json>("config/remote_config");
    ASSERT_TRUE(served);
    nlohmann::ordered_json doc = *served;
    doc["show_ad_stage_played"] = stageThreshold;
    sandbox::RemoteConfig::SetServedDocument(doc);
    // A fatal check inside a helper leaves only the helper, which is why the tests wrap Start() in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() == "SelectFace"; }, 40));
    ASSERT_TRUE(TA::TavroAdsManager::Instance()->IsItitialized());
    // Forgets the indicator changes of the start-up, so that a test sees only those of its own
    // requests.
    loading.clear();
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (auto* t : w.world().FindObjectsOfType<engine::Text>()) out.push_back(t->text());
    return out;
  }
  // The command line outlives the fixture, so it is cleared to keep one test's profile from
  // reaching the next.
  ~GameAdsTest() override { facedrop_app::SetSandboxCommandLine("", "", ""); }
  engine::testing::TestWorld w;
  std::vector<bool> loading;
  // Declared last on purpose: members are destroyed in reverse order, so the subscription ends
  // while the list it writes to and the world still exist.
  engine::ScopedSubscription hook =
      engine::ScreenManager::onLoadingChanged().Add([this](bool on) { loading.push_back(on); });
};

TEST_F(GameAdsTest, TheServedStageThresholdHoldsInterstitialsBack) {
  ASSERT_NO_FATAL_FAILURE(Start(5));
  auto* ads = TA::TavroAdsManager::Instance();
  // An ad is ready before the first request, so the threshold alone can be what holds it back.
  ASSERT_TRUE(w.RunUntil([&] { return ads->CanShowInterstitialAd(PlacementIDs::Inter_Next_Level); }, 10));
  int ran = 0;
  // currentLevel is static and keeps its value between tests, so it is set before each group of
  // requests. Level 3 is below the threshold of 5.
  AdsUtils::currentLevel = 3;
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level, [&] { ++ran; });
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Replay_Lose, [&] { ++ran; });
  w.Advance(1);
  EXPECT_EQ(ran, 2) << "each action at once";
  EXPECT_TRUE(loading.empty()) << "no loading indicator";
  EXPECT_TRUE(med::Mediation::Record("interstitial", "show").empty());

  AdsUtils::currentLevel = 6;  // past it, the same request shows the ad
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level, [&] { ++ran; });
  ASSERT_TRUE(w.RunUntil([] { return !med::Mediation::Record("interstitial", "show").empty(); }, 5));
  ASSERT_TRUE(w.RunUntil([&] { return ran == 3; }, 5));
  // One on and one off: the two requests that were held back left no trace, and the third switched
  // the indicator off again.
  EXPECT_EQ(loading, (std::vector<bool>{true, false}));
}

TEST_F(GameAdsTest, ARewardedRequestWithoutInternetShowsTheNoAdPopupAndHidesTheIndicator) {
  // Online until the face list is up, with no rewarded ad cached; then the device loses its network.
  ASSERT_NO_FATAL_FAILURE(Start(1, "", false));
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  std::vector<bool> rewards;
  AdsUtils::ShowRewardedAd(PlacementIDs::Reward_Select_Face, [&](bool ok) { rewards.push_back(ok); });
  ASSERT_TRUE(w.RunUntil([&] { return !rewards.empty(); }, 10));
  EXPECT_EQ(rewards, std::vector<bool>{false});
  EXPECT_FALSE(engine::ScreenManager::isLoadingShown());
  // The popup may open a little after the callback, so it gets up to 1 s.
  ASSERT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() == "Popup"; }, 1));
  // Two frames let the popup fill in its message before the texts are collected.
  w.Step(2);
  const auto texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), AdsUtils::NO_AD_MESSAGE), texts.end());
  EXPECT_TRUE(med::Mediation::Record("rewarded", "show").empty());
}

TEST_F(GameAdsTest, ARewardedAdWatchedToItsEndGrantsTheRewardWithoutAPopup) {
  ASSERT_NO_FATAL_FAILURE(Start(1));
  auto* ads = TA::TavroAdsManager::Instance();
  // Waits for the preloaded ad, so the request is served from it and does not depend on a load.
  ASSERT_TRUE(w.RunUntil([&] { return ads->CanShowRewardedAd(PlacementIDs::Reward_Select_Face); }, 20));
  std::vector<bool> rewards;
  AdsUtils::ShowRewardedAd(PlacementIDs::Reward_Select_Face, [&](bool ok) { rewards.push_back(ok); });
  // Fullscreen() has a value while an ad is on screen. Checking the empty list at that moment
  // proves the reward is not granted when the ad opens.
  ASSERT_TRUE(w.RunUntil([] { return med::Mediation::Fullscreen().has_value(); }, 5));
  EXPECT_TRUE(rewards.empty()) << "the reward waits for the ad";
  ASSERT_TRUE(w.RunUntil([&] { return !rewards.empty(); }, 20));
  EXPECT_EQ(rewards, std::vector<bool>{true});
  // A popup that should not appear might open a few frames late, so five frames pass before its
  // absence is checked.
  w.Step(5);
  EXPECT_FALSE(engine::ScreenManager::isLoadingShown());
  EXPECT_NE(engine::ScreenManager::TopName(), "Popup");
}

TEST_F(GameAdsTest, ARewardedRequestWithNoFillShowsTheNoAdPopup) {
  ASSERT_NO_FATAL_FAILURE(Start(1, "sandbox_nofill.json"));
  // Waiting for a failed load makes sure the request meets a slot without an ad. It must then end
  // in false and the popup instead of waiting without limit.
  ASSERT_TRUE(w.RunUntil([] { return !med::Mediation::Record("rewarded", "load_failed").empty(); }, 20))
      << "the preload found no fill";
  std::vector<bool> rewards;
  AdsUtils::ShowRewardedAd(PlacementIDs::Reward_Select_Face, [&](bool ok) { rewards.push_back(ok); });
  ASSERT_TRUE(w.RunUntil([&] { return !rewards.empty(); }, 20));
  EXPECT_EQ(rewards, std::vector<bool>{false});
  EXPECT_FALSE(engine::ScreenManager::isLoadingShown());
  ASSERT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() == "Popup"; }, 2));
  EXPECT_TRUE(med::Mediation::Record("rewarded", "show").empty());
}

// The task starts with the first frame, not when the component is added, so the flag is false
// before Step() and true after it. No child object is created and no field is filled.
TEST(NativeAdsObject, StartsItsShowTaskWhichEndsAtOnceAndFillsNothing) {
  engine::testing::TestWorld w;
  auto* go = engine::GameObject::Create("NativeAd");
  auto* native = go->AddComponent<TA::NativeAdsObject>();
  EXPECT_FALSE(native->ShowAdCompleted());
  w.Step();
  EXPECT_TRUE(native->ShowAdCompleted());
  EXPECT_EQ(native->RunningCoroutines(), 0u);
  EXPECT_FALSE(native->headlineText || native->iconImage || native->loadingObject);
  EXPECT_EQ(go->transform()->childCount(), 0);
}

}  // namespace
