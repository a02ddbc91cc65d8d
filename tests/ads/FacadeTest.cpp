// The facade: start-up timing, the splash ads, the gates, the loading overlay and the stored flags.
#include <fstream>
#include <sstream>

#include "AdsTestSupport.h"
#include "ads/AdsLoadingOverlay.h"
#include "ads/BannerPanelImage.h"
#include "ads/api/ThreadDispatcher.h"
#include "engine/core/MainThread.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/TestNames.h"

namespace ads_test {
namespace {

// Adds nothing to AdsTest; it gives these tests a suite name and the two parameterised fixtures
// below a common base.
class FacadeTest : public AdsTest {};

// One start-up scenario. An empty initLatency stands for an SDK that never reports, so only the
// time limit of that step can end the wait.
struct StartupCase {
  const char* name;
  bool fetchSucceeds;
  std::optional<float> initLatency;
  double expectDone;  // seconds from Initialize to the completion callback
};

// WithParamInterface adds GetParam() to the existing fixture, which TEST_P needs when the fixture
// does not derive from TestWithParam.
class StartupTimingTest : public FacadeTest, public ::testing::WithParamInterface<StartupCase> {};

// The completion callback is checked as soon as Start() returns, so Start() has to run the clock
// past the slowest case, 12 s. The callback comes once even when both steps time out.
TEST_P(StartupTimingTest, CompletesWithinItsBudgets) {
  const auto& c = GetParam();
  // Fetch result and SDK latency must be in place before Start(), because the times measured here
  // are those of the initialisation it runs.
  fetchSucceeds = c.fetchSucceeds;
  profile.initLatency = c.initLatency;
  med::Mediation::SetProfile(profile);
  const double t0 = Now();
  auto* m = Start();
  ASSERT_EQ(initCallbacks, 1) << c.name;
  EXPECT_TRUE(initResult) << "initialised once the network step is passed, reported or not";
  EXPECT_TRUE(m->IsItitialized());
  // The 0.05 s margin allows for the callback landing on a frame rather than at the exact moment.
  EXPECT_NEAR(initAt - t0, c.expectDone, 0.05) << c.name;
}

// The two steps run one after the other, so their times add up: 0 + 1 = 1 s, 5 + 1 = 6 s, 0 + 7 =
// 7 s and 5 + 7 = 12 s. Changing either time limit changes the last row as well as its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupTimingTest,
    ::testing::Values(StartupCase{"remote config at once, SDK after 1 s", true, 1.f, 1.0},
                      StartupCase{"remote config fails: 5 s, then the SDK", false, 1.f, 6.0},
                      StartupCase{"SDK never reports: 7 s", true, std::nullopt, 7.0},
                      StartupCase{"both time out", false, std::nullopt, 12.0}),
    test_names::ByName());

// The stored count goes from 0 to 1 during start-up, and session 1 gets no splash although a
// placement is configured. The splash step still logs its end, and preloading starts after it.
TEST_F(FacadeTest, FirstLaunchHasNoSplashAndPreloadsAfterwards) {
  Start([](TA::TavroAdsManager& m) { m.splashOpenSetting.AppOpenAdPlacementID = "401"; }, /*preload=*/true);
  EXPECT_EQ(engine::Prefs::GetInt("SESSION_COUNT"), 1);
  EXPECT_TRUE(world->LogContains("Current Session Is 1"));
  EXPECT_TRUE(med::Mediation::Record("app_open", "show").empty());
  EXPECT_TRUE(world->LogContains("Finish Show Splash Open"));
  EXPECT_TRUE(world->LogContains("Start PreLoad Ads"));
  // Preloading goes format by format: app-open, interstitial, rewarded.
  Advance(4.f);
  auto loads = med::Mediation::Record("", "load");
  // A fatal check, since the indexing below would run past the end of a shorter list.
  ASSERT_GE(loads.size(), 3u);
  EXPECT_EQ(loads[0].format, "app_open");
  EXPECT_EQ(loads[1].format, "interstitial");
  EXPECT_EQ(loads[2].format, "rewarded");
  // A load takes 1 s here, so a gap above 0.9 s rules out formats loading side by side.
  EXPECT_GT(loads[1].time, loads[0].time + 0.9) << "the next format starts once the previous one is ready";
}

TEST_F(FacadeTest, SecondLaunchShowsTheSplashAppOpenAdBeforeCompleting) {
  // Start-up adds one to the stored count, so this run is session 2, the first that may show a
  // splash.
  engine::Prefs::SetInt("SESSION_COUNT", 1);
  Start([](TA::TavroAdsManager& m) { m.splashOpenSetting.AppOpenAdPlacementID = "401"; });
  EXPECT_EQ((*events)["OpenDisplayed"], 1);
  EXPECT_EQ((*events)["OpenClosed"], 1);
  // The tolerance lets the close event and the completion callback fall in the same frame.
  EXPECT_LT(events->lastTime["OpenClosed"], initAt + 1e-6) << "start-up completes after the splash ad";
  EXPECT_TRUE(world->LogContains("FINISH OPENAD LOAD TIMEOUT, RESULT IS True"));
  auto* m = TA::TavroAdsManager::Instance();
  // The splash runs with both reload switches off and puts them back afterwards. Left off, they
  // would stop the reloading of app-open ads for the rest of the run.
  EXPECT_TRUE(m->openAdSetting.ReloadAfterShow) << "restored after the splash";
  EXPECT_TRUE(m->openAdSetting.ReloadIfLoadedFail);
  // One load in total shows that the switches really were off when the splash ad closed.
  EXPECT_EQ(med::Mediation::Record("app_open", "load").size(), 1u) << "the splash ad is not reloaded";
}

TEST_F(FacadeTest, SplashThatDoesNotLoadInTimeIsSkipped) {
  engine::Prefs::SetInt("SESSION_COUNT", 5);
  // Queued before Start() so that the splash load takes this outcome: it would fill, but only
  // after 9 s, longer than the 7 s the splash waits.
  med::Mediation::QueueLoadOutcome(med::AdKind::AppOpen, true, 9.f);
  const double t0 = Now();
  Start([](TA::TavroAdsManager& m) { m.splashOpenSetting.AppOpenAdPlacementID = "401"; });
  // 1 s for the SDK and the full 7 s wait make 8 s. The ad would have arrived about 10 s after the
  // start, too late to be displayed.
  EXPECT_NEAR(initAt - t0, 1 + 7, 0.15);
  EXPECT_TRUE(world->LogContains("FINISH OPENAD LOAD TIMEOUT, RESULT IS False"));
  EXPECT_EQ((*events)["OpenDisplayed"], 0);
}

// With both splash placements set and a remote entry allowing 300, the interstitial is taken and
// the app-open ad is left out, so a player sees one splash ad, not two.
TEST_F(FacadeTest, SplashInterstitialNeedsARemoteEntryAndRestartsThePacing) {
  engine::Prefs::SetInt("SESSION_COUNT", 3);
  // Served before Start(), because the splash decision is made during start-up, right after the
  // remote values arrive.
  remote["ads_placement_config_2"] = R"({"p":[{"placementID":300,"show":true}]})";
  Start([](TA::TavroAdsManager& m) {
    m.splashOpenSetting.SplashInterAdPlacementID = "300";
    m.splashOpenSetting.AppOpenAdPlacementID = "401";
  });
  EXPECT_EQ((*events)["InterDisplayed"], 1);
  EXPECT_EQ((*events)["OpenDisplayed"], 0);
  EXPECT_TRUE(world->LogContains("FINISH SLASH INTERSTITIAL LOAD TIMEOUT, RESULT IS True"));
  auto* m = TA::TavroAdsManager::Instance();
  // Without a splash the first interstitial request of a run shows at once. Here the splash counts
  // as an interstitial already shown, so the pacing time starts from it.
  EXPECT_FALSE(m->HasEnoughTimePassedSinceLastInter()) << "the first in-game interstitial waits the pacing";
  EXPECT_TRUE(m->interstitialSetting.ReloadAfterShow);
}

// Every wait of the splash is real time: while game time stands still (the offline screen holds a freeze),
// the splash ad of either format is still shown and start-up still completes.
struct SplashCase {
  // Names the case in failure messages only; the test's own name comes from the index in the
  // instantiation.
  const char* name;
  const char* interPlacement;  // "" leaves the splash to the app-open ad
  const char* displayed;
};

class SplashWaitTest : public FacadeTest, public ::testing::WithParamInterface<SplashCase> {};

// Start() moves real time on while the time scale stays at 0. A splash wait that counted scaled
// time would never end, and the callback count would stay at 0.
TEST_P(SplashWaitTest, ShowsAndCompletesWhileGameTimeIsFrozen) {
  const auto& c = GetParam();
  engine::Prefs::SetInt("SESSION_COUNT", 3);
  remote["ads_placement_config_2"] = R"({"p":[{"placementID":300,"show":true}]})";
  // The hold is tied to its string, so the release at the end must pass the same one.
  engine::Time::HoldFreeze("splash test");
  const double t0 = Now();
  Start([&](TA::TavroAdsManager& m) {
    m.splashOpenSetting.SplashInterAdPlacementID = c.interPlacement;
    m.splashOpenSetting.AppOpenAdPlacementID = "401";
  });
  ASSERT_EQ(initCallbacks, 1) << c.name << ": start-up never completed";
  EXPECT_EQ((*events)[c.displayed], 1) << c.name;
  // The parts add up to 7 s. The limit of 10 s leaves room for frames and still catches a wait
  // that runs into further time limits.
  EXPECT_LT(initAt - t0, 10.0) << c.name << ": SDK 1 s, load 1 s, at most a 5 s view";
  engine::Time::ReleaseFreeze("splash test");
}

INSTANTIATE_TEST_SUITE_P(Formats, SplashWaitTest,
                         ::testing::Values(SplashCase{"interstitial", "300", "InterDisplayed"},
                                           SplashCase{"app-open", "", "OpenDisplayed"}),
                         [](const auto& info) {
                           // The names come from the index because GoogleTest accepts only
                           // letters, digits and underscores there, and "app-open" has a hyphen.
                           return std::string(info.index == 0 ? "Interstitial" : "AppOpen");
                         });

// The second callback is dropped, not queued behind the first: it stays uncalled for 15 s, longer
// than the slowest start-up of 12 s. The session count also rises just once.
TEST_F(FacadeTest, InitializeTwiceIgnoresTheSecondCall) {
  auto* m = Start();
  int second = 0;
  m->Initialize([&](bool) { ++second; });
  Advance(15.f);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(initCallbacks, 1);
  EXPECT_EQ(engine::Prefs::GetInt("SESSION_COUNT"), 1);
}

TEST_F(FacadeTest, RemovedAdsBlockEverythingButRewarded) {
  engine::Prefs::SetInt("REMOVE_AD", 1);
  // A later session with a splash placement set, so that the removed-ads flag alone keeps the
  // splash away.
  engine::Prefs::SetInt("SESSION_COUNT", 4);
  auto* m = Start([](TA::TavroAdsManager& mgr) { mgr.splashOpenSetting.AppOpenAdPlacementID = "401"; }, true);
  EXPECT_TRUE(m->isAdRemoved);
  EXPECT_FALSE(m->CanShowAds());
  Advance(6.f);  // preloading: app-open and interstitial skipped, rewarded loaded
  EXPECT_TRUE(med::Mediation::Record("app_open", "").empty());
  EXPECT_TRUE(med::Mediation::Record("interstitial", "").empty());
  EXPECT_FALSE(med::Mediation::Record("rewarded", "loaded").empty());
  int inter = 0, open = 0;
  m->ShowInterstitial("301", [&] { ++inter; });
  m->ShowOpenAd("401", [&] { ++open; });
  m->ShowBanner("101", false, API::BannerSize::FullBanner, API::BannerPosition::Bottom);
  // Both continuations have run before a frame is stepped. A blocked request must still hand
  // control back, or the game would wait for an ad that never comes.
  EXPECT_EQ(inter, 1);
  EXPECT_EQ(open, 1);
  // Two frames give a banner request that had slipped through the chance to reach the SDK before
  // the record is checked.
  world->Step(2);
  EXPECT_TRUE(med::Mediation::Record("banner", "").empty());
  bool rewarded = false;
  m->ShowReward("201", [&](bool ok) { rewarded = ok; });
  // The reward arrives only after the ad has been watched, so the clock has to outlast the viewing
  // time.
  Advance(16.f);
  EXPECT_TRUE(rewarded);
}

// Values other than 1 count as "not removed"; a plain non-zero test would wrongly take 2 and -1 as
// removed.
TEST_F(FacadeTest, StoredRemoveAdIsOnOnlyWhenExactlyOne) {
  for (auto [stored, removed] : {std::pair{0, false}, {1, true}, {2, false}, {-1, false}}) {
    SCOPED_TRACE(stored);
    // The framework has already called SetUp() for this test and will call TearDown() after it.
    // Calling them in this order gives each value a fresh world and keeps the pairs balanced.
    TearDown();
    SetUp();
    // Stored between SetUp() and Start(), so the new manager finds the value when it starts.
    engine::Prefs::SetInt("REMOVE_AD", stored);
    auto* m = Start();
    EXPECT_EQ(m->isAdRemoved, removed);
  }
}

TEST_F(FacadeTest, SetRemoveAdStoresTheFlagAndHidesTheBanner) {
  auto* m = Start();
  m->ShowBanner("101", false, API::BannerSize::FullBanner, API::BannerPosition::Bottom);
  // The banner needs 1 s to load; IsBannerOn() is checked just after that.
  Advance(1.1f);
  ASSERT_TRUE(m->IsBannerOn());
  m->SetRemoveAd(true);
  EXPECT_TRUE(world->LogContains("SET REMOVE AD:True"));
  EXPECT_EQ(engine::Prefs::GetInt("REMOVE_AD"), 1);
  // The banner goes off within the SetRemoveAd() call itself, with no frame in between.
  EXPECT_FALSE(m->IsBannerOn());
  m->SetRemoveAd(false);
  EXPECT_EQ(engine::Prefs::GetInt("REMOVE_AD"), 0);
}

// The manager exists here but Initialize() was never called. Requests must answer at once and
// queries must return false instead of relying on a network that is not there yet.
TEST_F(FacadeTest, RequestsBeforeInitialisationAreRefused) {
  auto* m = TA::TavroAdsManager::Instance();
  int reward = 0, inter = 0;
  // Starts as true, so that only a callback passing false can satisfy the check below.
  bool value = true;
  m->ShowReward("201", [&](bool ok) {
    ++reward;
    value = ok;
  });
  m->ShowInterstitial("301", [&] { ++inter; });
  EXPECT_EQ(reward, 1);
  EXPECT_FALSE(value);
  EXPECT_EQ(inter, 1);
  EXPECT_FALSE(m->CanShowRewardedAd("201"));
  EXPECT_FALSE(m->IsShowingRewarded());
  EXPECT_FALSE(m->IsBannerOn());
  EXPECT_FALSE(m->IsUserInGDPRGeography());
}

TEST_F(FacadeTest, RemoteSwitchRefusesThePlacementOnly) {
  // The entry switches off 303 alone; 301 has no entry and stays allowed.
  remote["ads_placement_config_2"] = R"({"p":[{"placementID":303,"show":false}]})";
  auto* m = Start();
  // An ad is held before 303 is asked for, so the refusal comes from the switch and not from an
  // empty slot.
  m->LoadInterstitial("301");
  Advance(1.1f);
  int refused = 0;
  m->ShowInterstitial("303", [&] { ++refused; });
  EXPECT_EQ(refused, 1);
  // The refusal comes before the loading overlay is raised, so the player sees no flicker.
  EXPECT_EQ((*events)["LoadingOn"], 0);
  bool reward = true;
  // The switch goes by placement ID and not by format: the same 303 is refused as a rewarded
  // request too.
  m->ShowReward("303", [&](bool ok) { reward = ok; });
  EXPECT_FALSE(reward);
  int shown = 0;
  // The refused request did not use up the held ad or start the pacing, so 301 is displayed within
  // three frames.
  m->ShowInterstitial("301", [&] { ++shown; });
  world->Step(3);
  EXPECT_EQ((*events)["InterDisplayed"], 1);
}

// The remote values arrive as text and end up as numbers and a flag in static members. The second
// half shows that the load time limit is really used for a rewarded wait.
TEST_F(FacadeTest, RemoteNumbersReachTheComponents) {
  remote["ad_time_out"] = "3";
  remote["time_between_inter_sec"] = "45";
  remote["is_using_collapsible"] = "false";
  Start();
  EXPECT_EQ(TA::AdsRemoteConfigManager::AD_LOAD_TIME_OUT, 3);
  EXPECT_EQ(TA::AdsRemoteConfigManager::TIME_BETWEEN_INTER_SEC, 45);
  EXPECT_FALSE(TA::AdsRemoteConfigManager::IS_USING_COLLAPSIBLE);
  // With no fill the request can end only by its time limit, which makes the measured time equal
  // to the remote value, 3 s.
  profile.format(med::AdKind::Rewarded).fillRate = 0;
  med::Mediation::SetProfile(profile);
  bool done = false;
  const double asked = Now();
  double at = 0;
  TA::TavroAdsManager::Instance()->ShowReward("201", [&](bool) {
    done = true;
    at = Now();
  });
  Advance(5.f);
  ASSERT_TRUE(done);
  EXPECT_NEAR(at - asked, 3.0, 0.15);
}

// Loading is an on/off state, not a counter: after two calls with true, a single call with false
// ends it. The second true must change nothing, otherwise the scale of 0 set by the first would be
// saved as the one to restore.
TEST_F(FacadeTest, ToggleLoadingTwiceThenOnceRestoresEverythingOnce) {
  auto* m =
      Start([](TA::TavroAdsManager& mgr) { mgr.generalSetting.LoadingUITemplate = "AdsLoadingOverlay"; });
  ASSERT_NE(m->LoadingObject(), nullptr);
  EXPECT_FALSE(m->LoadingObject()->activeSelf());
  m->ShowBanner("101", false, API::BannerSize::FullBanner, API::BannerPosition::Bottom);
  Advance(1.1f);
  // A scale other than 1 shows that the earlier value comes back, rather than a fixed normal
  // speed.
  engine::Time::SetTimeScale(0.5f);
  // Taken once the banner is up, so that the later count of shows + 1 means exactly one show on
  // the way back.
  const size_t shows = med::Mediation::Record("banner", "show").size();
  m->ToggleLoading(true);
  m->ToggleLoading(true);
  EXPECT_TRUE(m->LoadingObject()->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  EXPECT_FALSE(m->IsBannerOn());
  m->ToggleLoading(false);
  EXPECT_FALSE(m->IsLoadingOn());
  EXPECT_FALSE(m->LoadingObject()->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 0.5f);
  EXPECT_TRUE(m->IsBannerOn());
  EXPECT_EQ(med::Mediation::Record("banner", "show").size(), shows + 1);
  EXPECT_EQ((*events)["LoadingOn"], 1);
  EXPECT_EQ((*events)["LoadingOff"], 1);
  // Switching off what is already off raises no second LoadingOff event.
  m->ToggleLoading(false);
  EXPECT_EQ((*events)["LoadingOff"], 1);
}

// A saved 0 would be written back when the overlay goes and leave the game standing still.
// currentTimeScale therefore stays empty, and closing the overlay leaves the scale as it finds it.
TEST_F(FacadeTest, ZeroTimeScaleIsNeitherSavedNorRestored) {
  auto* m = Start();
  engine::Time::SetTimeScale(0);
  m->ToggleLoading(true);
  EXPECT_FALSE(m->currentTimeScale.has_value());
  engine::Time::SetTimeScale(0.25f);  // someone else changed it meanwhile
  m->ToggleLoading(false);
  EXPECT_EQ(engine::Time::timeScale(), 0.25f);
}

// Two holders keep time stopped independently. The overlay gives up only its own hold, so the
// scale returns to 1 when the second holder lets go as well.
TEST_F(FacadeTest, OverlayDoesNotLiftAnotherOwnersFreeze) {
  auto* m = Start();
  m->ToggleLoading(true);
  engine::Time::HoldFreeze("offline screen");  // the device went offline while the overlay was up
  m->ToggleLoading(false);
  EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the offline screen still holds time";
  engine::Time::ReleaseFreeze("offline screen");
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

// With no network to select, the completion callback still comes, with false, so the game can go
// on. Later requests answer at once: the two ad continuations run and the reward is false.
TEST_F(FacadeTest, NoSelectableNetworkStartsTheGameWithoutAds) {
  // The file must be in place before Start(), and the key has to be spelled "SelectedNework" as it
  // is here.
  files->Add("NetworkConfig.json", R"({"SelectedNework":3,"AdsFormatIDs":[]})");
  auto* m = Start();
  ASSERT_EQ(initCallbacks, 1);
  EXPECT_FALSE(initResult);
  EXPECT_FALSE(m->IsItitialized());
  EXPECT_TRUE(world->LogContains(
      "CANT GET SELECTED NETWORK, CHECK PREDEFINED SYMBOL AND MAKE SURE TO INSTALL ALL SDK",
      engine::LogLevel::Error));
  int closed = 0;
  bool reward = true;
  m->ShowInterstitial("301", [&] { ++closed; });
  m->ShowOpenAd("401", [&] { ++closed; });
  m->ShowReward("201", [&](bool ok) { reward = ok; });
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(reward);
  EXPECT_FALSE(m->IsShowingRewarded());
}

// The missing file is logged once during start-up. Later banner and interstitial requests must not
// log it again, or each of them would add an error.
TEST_F(FacadeTest, MissingNetworkSettingIsReportedOnce) {
  files->Remove("NetworkConfig.json");
  auto* m = Start();
  EXPECT_FALSE(initResult);
  EXPECT_EQ(world->LogCount("CANT LOAD CONFIF AT PATH: NetworkConfig"), 1);
  m->ShowBanner("101", false, API::BannerSize::FullBanner, API::BannerPosition::Bottom);
  m->ShowInterstitial("301", [] {});
  EXPECT_EQ(world->LogCount("CANT LOAD CONFIF AT PATH: NetworkConfig"), 1);
}

// Ties the shipped JSON to the settings code: a renamed key or a wrong type in the asset shows up
// here as a default value or a rejection message.
TEST_F(FacadeTest, ConfiguredFromTheShippedAsset) {
  std::ifstream in(std::string(FACEDROP_DEFAULT_ASSETS_DIR) + "/TavroAdsManager.json");
  // Read from disk and copied into the test's file store, so it must be added before the first
  // Instance() call, where the settings are taken over.
  ASSERT_TRUE(in) << "assets/TavroAdsManager.json";
  std::stringstream text;
  text << in.rdbuf();
  files->Add("TavroAdsManager.json", text.str());
  auto* m = TA::TavroAdsManager::Instance();
  EXPECT_EQ(m->splashOpenSetting.AppOpenAdPlacementID, "401");
  EXPECT_EQ(m->splashOpenSetting.SplashInterAdPlacementID, "");
  EXPECT_EQ(m->generalSetting.LoadingUITemplate, "AdsLoadingOverlay");
  EXPECT_EQ(m->generalSetting.PreloadAds.size(), 3u);
  EXPECT_EQ(m->openAdSetting.PlacementIdSplashResume, "402");
  EXPECT_EQ(m->rewardedSetting.RewardedCacheAds(), 1);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(m->bannerSetting.BannerBorderSize, (engine::Vector2{15, 15}));
  EXPECT_FALSE(world->LogContains("TavroAdsManager asset:")) << "no member rejected";
  // A null completion callback is accepted.
  m->Initialize(nullptr);
  world->Step();
  // The overlay object is built from the template named in the asset, so a wrong template name is
  // caught here or in the component check that follows.
  ASSERT_NE(m->LoadingObject(), nullptr);
  EXPECT_NE(m->LoadingObject()->GetComponent<TA::AdsLoadingOverlay>(), nullptr);
}

// Each bad member is rejected alone and logged once: text for a number, a list with an unknown
// entry, 3.5 for a whole number and a colour with three components instead of four. That makes the
// four log lines.
TEST_F(FacadeTest, BrokenAssetMembersKeepTheirDefaults) {
  files->Add("TavroAdsManager.json",
             R"({"generalSetting":{"FirebaseTimeout":"soon","PreloadAds":[2,99]},
                 "interstitialSetting":{"LoadFailedRetryAttempts":3.5},"bannerSetting":{"BackGroundColor":[1,0,0]}})");
  auto* m = TA::TavroAdsManager::Instance();
  EXPECT_EQ(m->generalSetting.FirebaseTimeout, 5.f);
  // The list is rejected as a whole. Dropping only the 99 would leave one entry, not the three of
  // the default.
  EXPECT_EQ(m->generalSetting.PreloadAds.size(), 3u);
  EXPECT_EQ(m->interstitialSetting.LoadFailedRetryAttempts, 6);
  EXPECT_EQ(m->bannerSetting.BackGroundColor, (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(world->LogCount("TavroAdsManager asset:"), 4);
}

// The first manager wins. One added later has to be gone after the next frame, because two would
// each handle the same ad reports.
TEST_F(FacadeTest, OneManagerAndOneDispatcherLiveAcrossDuplicates) {
  auto* m = TA::TavroAdsManager::Instance();
  auto* dup = engine::GameObject::Create("Duplicate");
  dup->AddComponent<TA::TavroAdsManager>();
  // The duplicate is counted only after a frame, which gives its removal time to take effect.
  world->Step();
  EXPECT_EQ(TA::TavroAdsManager::Instance(), m);
  EXPECT_EQ(world->world().FindObjectsOfType<TA::TavroAdsManager>(true).size(), 1u);
  EXPECT_TRUE(m->gameObject()->survivesSceneLoads());
  EXPECT_NE(m->GetComponent<TA::ThreadDispatcher>(), nullptr);
  EXPECT_NE(m->GetBannerBackGroundImage(), nullptr);
  EXPECT_FALSE(m->GetBannerBackGroundImage()->gameObject()->activeSelf()) << "created and deactivated";
}

TEST_F(FacadeTest, ConsentFormAndGeographyGoThroughThePolicyFlow) {
  profile.geography = med::ConsentGeography::Gdpr;
  profile.consentFormError = "user cancelled";
  med::Mediation::SetProfile(profile);
  auto* m = Start();
  EXPECT_TRUE(m->IsUserInGDPRGeography());
  EXPECT_TRUE(world->LogContains("Check User GDPR Area: GDPR", engine::LogLevel::Error));
  // An optional tells "never called" apart from "called with false", which is the expected answer
  // here.
  std::optional<bool> shown;
  // Read inside the callback, the only place where the calling thread can be seen. Game code
  // touches engine objects from there, so it has to be the main thread.
  bool onMain = false;
  m->ShowConsentForm([&](bool ok) {
    shown = ok;
    onMain = engine::MainThread::IsMainThread();
  });
  Advance(1.f);
  ASSERT_TRUE(shown.has_value());
  EXPECT_FALSE(*shown);
  EXPECT_TRUE(onMain);
  m->ShowConsentForm(nullptr);  // nothing to call back
  Advance(1.f);
  m->OpenDebuggerMenu();
  EXPECT_TRUE(med::Mediation::IsDebuggerShown());
}

}  // namespace
}  // namespace ads_test
