// App-open ads: the resume check and its conditions, continuations, the banner round trip, retries.
#include "AdsTestSupport.h"
#include "tests/support/TestNames.h"

namespace ads_test {
namespace {

class OpenAdTest : public AdsTest {
 protected:
  void Resume() {
    engine::Application::NotifyPause(true);
    engine::Application::NotifyPause(false);
  }
  void Preload() {
    Network()->PreloadOpenAd();
    // A failed ASSERT leaves just this helper: the test is marked as failed, but its body runs on.
    ASSERT_TRUE(world->RunUntil([] { return TA::TavroAdsManager::Instance()->CanShowOpenAd(""); }, 5.f));
  }
  size_t Shows() const { return med::Mediation::Record("app_open", "show").size(); }
  size_t Loads() const { return med::Mediation::Record("app_open", "load").size(); }
};

TEST_F(OpenAdTest, ResumeShowsTheResumeAdOnceFiveSecondsHavePassed) {
  Start();
  Preload();
  Advance(4.f);
  // The load and the 4 s above together bring the counter to 5 s. It is asserted so that a missing
  // ad further down cannot be blamed on the pacing.
  ASSERT_GE(OpenAd()->openAdCountTime, 5.f);
  Resume();
  EXPECT_EQ(Shows(), 1u);
  EXPECT_EQ(med::Mediation::Record("app_open", "show").back().adUnit, kOpenUnit);
  world->Step(3);
  EXPECT_EQ((*events)["OpenDisplayed"], 1);
  // A return is served under placement 402, while the tests that call ShowOpenAd use 401.
  EXPECT_EQ(events->last["OpenDisplayed"].PlacementID, "402");
  Advance(5.5f);
  EXPECT_EQ((*events)["OpenClosed"], 1);
  EXPECT_EQ((*events)["OpenPaid"], 1);
  // The ad has closed within these 5.5 s and its successor takes about 1 s to load, so the slot is
  // caught while loading.
  EXPECT_EQ(OpenAd()->openAdData->Status, API::AdStatus::IsLoading) << "reloads after the show";
}

// Each case spoils one condition of a setup that would otherwise show an ad. arrange runs outside
// the fixture class, so it cannot call the protected helpers such as Resume().
struct ResumeCase {
  const char* name;
  std::function<void(OpenAdTest&, TA::TavroAdsManager&)> arrange;
};

class ResumeRefusalTest : public OpenAdTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeRefusalTest, NoAdvertisement) {
  auto* m = Start();
  Preload();
  Advance(4.f);
  GetParam().arrange(*this, *m);
  // Counted after arrange, so that the return alone can change the number.
  const size_t shows = Shows();
  Resume();
  world->Step(3);
  EXPECT_EQ(Shows(), shows) << GetParam().name;
  EXPECT_EQ((*events)["OpenDisplayed"], 0) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeRefusalTest,
    ::testing::Values(
        ResumeCase{"within the first 5 s",
                   [](OpenAdTest& t, TA::TavroAdsManager&) { t.OpenAd()->openAdCountTime = 4.9f; }},
        ResumeCase{"ads removed", [](OpenAdTest&, TA::TavroAdsManager& m) { m.SetRemoveAd(true); }},
        ResumeCase{"402 switched off remotely",
                   [](OpenAdTest& t, TA::TavroAdsManager&) {
                     t.remote["ads_placement_config_2"] = R"({"p":[{"placementID":402,"show":false}]})";
                     // The start has already happened, so the new value takes effect through this
                     // call, made by hand.
                     TA::AdsRemoteConfigManager::OnRemoteConfigFetched(nullptr, true);
                   }},
        ResumeCase{"resume ads switched off",
                   [](OpenAdTest&, TA::TavroAdsManager& m) { m.SetShowAdOnResume(false); }},
        ResumeCase{"during an interstitial request",
                   [](OpenAdTest& t, TA::TavroAdsManager& m) {
                     m.LoadInterstitial("301");
                     t.world->Advance(1.1f);
                     m.ShowInterstitial("301", [] {});
                     t.world->Step(3);  // displayed: the game goes on, but the request lives until the close
                   }},
        ResumeCase{"during a rewarded request",
                   [](OpenAdTest& t, TA::TavroAdsManager& m) {
                     t.Network()->PreloadRewardedAd();
                     t.world->Advance(1.5f);
                     m.ShowReward("201", [](bool) {});
                     t.world->Step(3);
                   }}),
    test_names::ByName());

TEST_F(OpenAdTest, AdThatPausesTheAppDoesNotTriggerAResumeAd) {
  profile.pauseAppOnFullscreen = true;  // as a phone's ad activity does
  med::Mediation::SetProfile(profile);
  auto* m = Start();
  Preload();
  m->LoadInterstitial("301");
  // Covers the interstitial's load and the 5 s pacing together, so pacing cannot be the reason why
  // no app-open ad follows.
  Advance(5.f);
  m->ShowInterstitial("301", [] {});
  world->Step(3);
  EXPECT_TRUE(engine::Application::isPaused());
  Advance(5.5f);
  EXPECT_FALSE(engine::Application::isPaused());
  EXPECT_EQ((*events)["InterClosed"], 1);
  EXPECT_EQ(Shows(), 0u) << "the resume came while the interstitial request was still in progress";
}

TEST_F(OpenAdTest, ResumeWithNoAdLoggedAndNothingReloaded) {
  Start();
  // Past the pacing but without a preload, which leaves the missing ad as the reason for the
  // refusal. The load count is taken after this wait so that just the return is measured.
  Advance(5.f);
  const size_t loads = Loads();
  world->ClearLog();
  Resume();
  world->Step(3);
  EXPECT_TRUE(world->LogContains("OpenAd_402_Is_Not_Ready_To_Show", engine::LogLevel::Error));
  EXPECT_EQ(Shows(), 0u);
  EXPECT_EQ(Loads(), loads);
}

TEST_F(OpenAdTest, TwoShowRequestsWhileOnScreenBothRunAtTheClose) {
  auto* m = Start();
  Preload();
  int a = 0, b = 0;
  m->ShowOpenAd("401", [&] { ++a; });
  world->Step(3);
  // The ad is already on screen, so this request adds no second show. Its continuation is kept and
  // runs with the first one at the close.
  m->ShowOpenAd("401", [&] { ++b; });
  EXPECT_EQ(a + b, 0);
  Advance(5.5f);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(Shows(), 1u);
}

TEST_F(OpenAdTest, NotReadyRunsTheContinuationAtOnce) {
  auto* m = Start();
  int closed = 0;
  m->ShowOpenAd("401", [&] { ++closed; });
  // No step lies between the call and this check: the continuation runs inside ShowOpenAd, so a
  // caller must be ready for it before the call returns.
  EXPECT_EQ(closed, 1);
}

TEST_F(OpenAdTest, BannerIsHiddenDuringTheAdAndBroughtBack) {
  auto* m = Start();
  Preload();
  m->ShowBanner("101", false, API::BannerSize::FullBanner, API::BannerPosition::Bottom);
  Advance(1.1f);
  ASSERT_TRUE(m->IsBannerOn());
  m->ShowOpenAd("401", [] {});
  EXPECT_FALSE(m->IsBannerOn());
  Advance(6.f);
  EXPECT_TRUE(m->IsBannerOn());
  bool visible = false;
  for (auto& v : med::Mediation::Views()) visible = visible || (v.kind == med::AdKind::Banner && v.visible);
  EXPECT_TRUE(visible);
  EXPECT_FALSE(m->IsLoadingOn()) << "the app-open path does not use the overlay";
  EXPECT_EQ((*events)["LoadingOn"], 0);
}

TEST_F(OpenAdTest, LoadFailuresRetryAfter2To64Seconds) {
  profile.format(med::AdKind::AppOpen).fillRate = 0;
  med::Mediation::SetProfile(profile);
  Start();
  Network()->PreloadOpenAd();
  // With a latency of 1 s the loads fall at about 0, 3, 8, 17, 34, 67, 132 and 197 s, so 200 s
  // holds the eight that the seven gaps need.
  Advance(200.f);
  auto loads = med::Mediation::Record("app_open", "load");
  ASSERT_GE(loads.size(), 8u);
  const double expected[] = {2, 4, 8, 16, 32, 64, 64};
  // Each gap is the 1 s until the failure is reported plus the back-off, which doubles from 2 s
  // and stays at 64 s.
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(loads[i + 1].time - loads[i].time, 1 + expected[i], 0.05) << i;
  EXPECT_TRUE(world->LogContains("Open Ad Loaded 400 Failed. Retry after2.0Second", engine::LogLevel::Error));
  EXPECT_TRUE(world->LogContains("OPEN LOAD FAIL"));
}

TEST_F(OpenAdTest, HeldAdRefusesLoadsForFourHoursThenReloadsByItself) {
  auto* m = Start();
  Preload();
  world->ClearLog();
  const size_t loads = Loads();
  m->LoadOpenAd("401");
  EXPECT_TRUE(world->LogContains("OpenAd_401_Is_Already_In_Load_Process"));
  auto* clock = dynamic_cast<engine::VirtualClock*>(engine::Time::clock());
  // Skip moves the clock without running frames. The single step after it is the first frame to
  // find the ad over four hours old.
  clock->Skip(4 * 3600 + 5);
  world->Step();
  EXPECT_EQ(Loads(), loads + 1) << "an expired ad is reloaded by its own timer";
  Advance(1.5f);
  EXPECT_TRUE(m->CanShowOpenAd(""));
}

TEST_F(OpenAdTest, AReturnThatFindsTheAdExpiredShowsNothingAndALaterReturnShowsTheReloadedAd) {
  Start();
  Preload();
  Advance(5.f);  // past the resume pacing
  // Four hours in the background: no frame runs, so only the return finds the ad expired.
  engine::Application::NotifyPause(true);
  auto* clock = dynamic_cast<engine::VirtualClock*>(engine::Time::clock());
  clock->Skip(4 * 3600 + 5);
  const size_t loads = Loads();
  engine::Application::NotifyPause(false);
  world->Step(3);
  EXPECT_EQ(Shows(), 0u);
  // The return itself asks for the new load, once, even though it shows nothing.
  EXPECT_EQ(Loads(), loads + 1);
  // Time for the reload, which takes about 1 s, before the second return.
  Advance(2.f);
  Resume();
  world->Step(3);
  EXPECT_EQ(Shows(), 1u) << "the reloaded ad serves the next return";
}

}  // namespace
}  // namespace ads_test
