// The ad event tracking: from the ads manager's callbacks to the recorded analytics events, the
// attribution revenue reports and the stored counters.
#include <gtest/gtest.h>

#include "ads/api/TavroAdsManagerCallbacks.h"
#include "ads/api/ThreadDispatcher.h"
#include "analytics/AppsFlyerWrapper.h"
#include "analytics/FirebaseManager.h"
#include "analytics/HandleTavroAdsManagerTrackingEvent.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Templates.h"
#include "engine/testing/TestWorld.h"
#include "tests/support/SandboxTesting.h"

namespace {

namespace API = TavroGames::TavroAdsManager::API;
using API::AdData;
using API::AdFormat;
using C = API::TavroAdsManagerCallbacks;
using Tracking = TavroGames::TavroAdsManager::Tracking::HandleTavroAdsManagerTrackingEvent;
using Brevant::FirebaseManagerNS::FirebaseManager;
using sandbox_testing::EventLines;
using sandbox_testing::Query;
using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

// Gives each test a fresh world with both services up and the tracking subscribed exactly once.
// Tests invoke the callbacks directly, so no ad is loaded or shown, and then read back what was
// recorded.
class AdTrackingTest : public ::testing::Test {
 protected:
  // The order matters: events that arrive before Firebase is ready are dropped, so readiness is
  // awaited before a test can fire a callback. The dispatcher must exist because revenue reports
  // are queued on it. Clearing the log last keeps start-up messages out of the tests' log checks.
  void SetUp() override {
    ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
    ASSERT_TRUE(engine::Templates::Instantiate("AppsFlyerWrapper"));
    TavroGames::TavroAdsManager::ThreadDispatcher::Instance();
    ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::FirebaseReady(); }, 5));
    Tracking::Initialize();
    w.ClearLog();
  }
  // Builds a complete paid record. Revenue is in millionths of the currency unit, so 2500 micros
  // is reported as 0.0025. The initial revenue is a different number, 2000, so that mixing up the
  // two fields would show.
  static AdData Paid(AdFormat format, double micros, const std::string& source) {
    AdData d(format);
    d.PlacementID = "301";
    d.AdID = "a71e0c5b92d3f468";
    d.PrecisionType = "exact";
    d.RevenueMicros = micros;
    d.RevenueInitMicros = 2000;
    d.AdSourceID = "a71e0c5b92d3f468";
    d.AdSourceName = "SandboxNetwork";
    d.LoadTime = 850;
    d.RevenueSource = source;
    return d;
  }
  static Lines Events(const std::string& name) { return EventLines("name='" + name + "'"); }
  // Sorted by seq so that rows can be compared in the order the reports were made.
  static Rows Revenue() {
    return Query("SELECT name, payload FROM attribution WHERE kind='revenue' ORDER BY seq");
  }
  engine::testing::TestWorld w;
};

// Each case fires one callback with the same record, placement "p" and unit "u1". Load errors
// ignore that placement and report a fixed code for the format: 100 banner, 200 rewarded, 300
// interstitial, 400 app open. The other events pass "p" through, as does a load error of a format
// that has no code.
TEST_F(AdTrackingTest, EveryTrackedCallbackLogsItsEventAndTheUntrackedOnesLogNothing) {
  struct Case {
    API::AdEvent& event;
    AdFormat format;
    std::string expected;  // the one event line, "" for none
  } cases[] = {
      {C::Banner::OnBannerLoadedFailedEvent, AdFormat::Banner,
       R"(ad_error_load {"error_reason":"no fill","ad_unit_id":"u1","placement_id":"100"})"},
      {C::Banner::OnBannerFailedToDisplayEvent, AdFormat::Banner,
       R"(ad_error_show {"error_reason":"no fill","ad_unit_id":"u1","placement_id":"p"})"},
      {C::Banner::OnBannerClickedEvent, AdFormat::Banner,
       R"(ad_click_custom {"ad_unit_id":"u1","placement_id":"p","ad_format":"banner"})"},
      {C::OpenAd::OnOpenAdLoadedFailedEvent, AdFormat::OpenAd,
       R"(ad_error_load {"error_reason":"no fill","ad_unit_id":"u1","placement_id":"400"})"},
      {C::OpenAd::OnOpenAdFailedToDisplayEvent, AdFormat::OpenAd,
       R"(ad_error_show {"error_reason":"no fill","ad_unit_id":"u1","placement_id":"p"})"},
      {C::OpenAd::OnOpenAdClickedEvent, AdFormat::OpenAd,
       R"(ad_click_custom {"ad_unit_id":"u1","placement_id":"p","ad_format":"open_ad"})"},
      {C::Interstitial::OnInterstitialLoadedFailedEvent, AdFormat::Interstitial,
       R"(ad_error_load {"error_reason":"no fill","ad_unit_id":"u1","placement_id":"300"})"},
      {C::Interstitial::OnInterstitialFailedToDisplayEvent, AdFormat::Interstitial,
       R"(ad_error_show {"error_reason":"no fill","ad_unit_id":"u1","placement_id":"p"})"},
      {C::Interstitial::OnInterstitialClickedEvent, AdFormat::Interstitial,
       R"(ad_click_custom {"ad_unit_id":"u1","placement_id":"p","ad_format":"interstitial"})"},
      {C::Rewarded::OnRewardedLoadedFailedEvent, AdFormat::Rewarded,
       R"(ad_error_load {"error_reason":"no fill","ad_unit_id":"u1","placement_id":"200"})"},
      {C::Rewarded::OnRewardedFailedToDisplayEvent, AdFormat::Rewarded,
       R"(ad_error_show {"error_reason":"no fill","ad_unit_id":"u1","placement_id":"p"})"},
      {C::Rewarded::OnRewardedClickedEvent, AdFormat::Rewarded,
       R"(ad_click_custom {"ad_unit_id":"u1","placement_id":"p","ad_format":"rewarded"})"},
      {C::Rewarded::OnRewardedCompleteEvent, AdFormat::Rewarded,
       R"(ad_reward_completion {"ad_unit_id":"u1","placement_id":"p"})"},
      // A format without a text, and a load error of a format without a fixed code.
      {C::Interstitial::OnInterstitialClickedEvent, AdFormat::InterstitialSplash,
       R"(ad_click_custom {"ad_unit_id":"u1","placement_id":"p","ad_format":null})"},
      {C::Interstitial::OnInterstitialLoadedFailedEvent, AdFormat::InterstitialReward,
       R"(ad_error_load {"error_reason":"no fill","ad_unit_id":"u1","placement_id":"p"})"},
      {C::Banner::OnBannerClickedEvent, AdFormat::CollasibleBanner,
       R"(ad_click_custom {"ad_unit_id":"u1","placement_id":"p","ad_format":"banner"})"},
      // Loaded, displayed and closed are not tracked.
      {C::Banner::OnBannerLoadedEvent, AdFormat::Banner, ""},
      {C::OpenAd::OnOpenAdDisplayedEvent, AdFormat::OpenAd, ""},
      {C::Interstitial::OnInterstitialClosedEvent, AdFormat::Interstitial, ""},
      {C::Rewarded::OnRewardedClosedEvent, AdFormat::Rewarded, ""},
  };
  // Events recorded before the loop are part of the total, so each case is judged by how much the
  // total grows.
  size_t before = EventLines().size();
  for (auto& c : cases) {
    AdData d(c.format);
    d.PlacementID = "p";
    d.AdID = "u1";
    d.ErrorReason = "no fill";
    // The event line is expected straight after Invoke, with no Step: analytics logging happens
    // inside the callback, unlike the attribution report.
    c.event.Invoke(d);
    const Lines all = EventLines();
    SCOPED_TRACE(c.expected);
    if (c.expected.empty()) {
      EXPECT_EQ(all.size(), before);
    } else {
      // Asserting exactly one new line first makes the last line certain to be this case's own.
      ASSERT_EQ(all.size(), before + 1);
      EXPECT_EQ(all.back(), c.expected);
    }
    // Carried over so that the next case counts only its own line.
    before = all.size();
  }
}

// The limit and the cut length differ: 100 characters pass unchanged, while 101 are shortened to
// 99, so a result of exactly 100 can only be an uncut reason. An empty reason becomes "unknown".
TEST_F(AdTrackingTest, LoadErrorReasonsAreCutAt101CharactersTo99) {
  const std::string r150(150, 'r'), r101(101, 'r'), r100(100, 'r');
  // 60 two-byte characters then 60 more: cut on a character boundary, counted as text units.
  std::string accented;
  // This makes 120 characters in 240 bytes, and the expected result is 99 characters in 198 bytes.
  // A cut at 99 bytes would instead split the fiftieth character and leave invalid UTF-8.
  for (int i = 0; i < 120; ++i) accented += "\xC3\xA9";
  std::string accented99;
  for (int i = 0; i < 99; ++i) accented99 += "\xC3\xA9";
  const std::pair<std::string, std::string> cases[] = {
      {"", "unknown"}, {r150, std::string(99, 'r')}, {r101, std::string(99, 'r')},
      {r100, r100},    {"timeout", "timeout"},       {accented, accented99},
  };
  for (auto& [reason, sent] : cases) EXPECT_EQ(Tracking::LoadErrorReason(reason), sent) << reason.size();

  // No placement is set here; the 100 in the event comes from the banner format alone.
  AdData banner(AdFormat::Banner);
  banner.ErrorReason = "";
  banner.AdID = "3f9a1c27d84e6b05";
  C::Banner::OnBannerLoadedFailedEvent.Invoke(banner);
  EXPECT_EQ(Events("ad_error_load"),
            (Lines{R"(ad_error_load {"error_reason":"unknown","ad_unit_id":"3f9a1c27d84e6b05",)"
                   R"("placement_id":"100"})"}));
  // The log text says "Reward" for a banner too: the wording is the same for the formats checked
  // here, and only the code tells them apart.
  EXPECT_TRUE(w.LogContains("Load Reward error 100 unknown", engine::LogLevel::Warning));

  // AdID is left unset on this record and is sent as null, whereas an empty reason would be sent
  // as "unknown".
  AdData inter(AdFormat::Interstitial);
  inter.ErrorReason = r150;
  C::Interstitial::OnInterstitialLoadedFailedEvent.Invoke(inter);
  EXPECT_EQ(Events("ad_error_load").back(), R"(ad_error_load {"error_reason":")" + std::string(99, 'r') +
                                                R"(","ad_unit_id":null,)"
                                                R"("placement_id":"300"})");
  EXPECT_TRUE(w.LogContains("Load Reward error 300 " + std::string(99, 'r')));
}

// Display failures do not go through the load-error replacement, so an empty message stays empty
// here instead of turning into "unknown".
TEST_F(AdTrackingTest, AnEmptyDisplayFailureMessageIsSentAsAnEmptyTextNotAsNoValue) {
  AdData d(AdFormat::Rewarded);
  d.ErrorReason = "";
  d.AdID = "5c08e4f1b6a29d73";
  d.PlacementID = "201";
  C::Rewarded::OnRewardedFailedToDisplayEvent.Invoke(d);
  EXPECT_EQ(
      Events("ad_error_show"),
      (Lines{R"(ad_error_show {"error_reason":"","ad_unit_id":"5c08e4f1b6a29d73","placement_id":"201"})"}));
}

TEST_F(AdTrackingTest, MaxPaidInterstitialLogsTheParametersInOrderThenImpressionThenQueuedRevenue) {
  AdData d = Paid(AdFormat::Interstitial, 2500, "Max");
  // An empty check value is replaced by "false" before logging. The handler works on the caller's
  // record, not on a copy, so the change is visible after Invoke.
  d.RevenueBoosterCheck = "";
  C::Interstitial::OnInterstitialPaidEvent.Invoke(d);
  EXPECT_EQ(d.RevenueBoosterCheck, "false") << "written back into the record";
  // The three lines are compared as a whole list, which fixes both the order of the events and the
  // order of the parameters. The paid event keeps micros (2500.0), while the impression carries
  // currency units (2500 / 1000000 = 0.0025).
  EXPECT_EQ(EventLines(),
            (Lines{
                R"(paid_ad_interstitial {"placement_id":"301","ad_unit_id":"a71e0c5b92d3f468",)"
                R"("precision_type":"exact","revenue_micros":2500.0,"ad_source_id":"a71e0c5b92d3f468",)"
                R"("ad_source_name":"SandboxNetwork","loading_time":850.0,"revenue_init":2000.0,)"
                R"("revenue_source":"Max","sdk_type":"default","revenue_booster_check":"false"})",
                R"(ad_impression {"ad_platform":"AppLovin","ad_source":"SandboxNetwork",)"
                R"("ad_unit_name":"a71e0c5b92d3f468","ad_format":"Interstitial","value":0.0025,)"
                R"("currency":"USD"})",
                R"(InterClose {"count":"1"})",
            }));
  EXPECT_TRUE(Revenue().empty()) << "the attribution report waits for the dispatcher's turn";
  d.PlacementID = "changed after the callback";  // the queued report keeps what the callback saw
  // Step lets the dispatcher drain its queue, which is when the attribution report is made.
  w.Step();
  // In this report ad_unit_id holds the placement, 301, and not the AdID that the analytics events
  // send under the same key.
  EXPECT_EQ(Revenue(),
            (Rows{{"max", R"({"mediationNetwork":"ApplovinMax","revenue":0.0025,"currency":"USD","params":)"
                          R"({"af_quantity":"1","af_content_type":"max_revenue","ad_unit_id":"301",)"
                          R"("precision_type":"exact"}})"}}));
}

// A source other than "Max" takes the AdMob route, which is given micros and divides them itself:
// 2500 still arrives as 0.0025. Only the Max route adds the ad_impression event.
TEST_F(AdTrackingTest, OtherSourcesGoToAttributionInMicrosWithoutAnImpressionEvent) {
  struct Case {
    API::AdEvent& event;
    AdFormat format;
    const char* name;
  } cases[] = {
      {C::Banner::OnBannerPaidEvent, AdFormat::Banner, "paid_ad_banner"},
      {C::OpenAd::OnOpenAdPaidEvent, AdFormat::OpenAd, "paid_ad_open_ads"},
      {C::Rewarded::OnRewardedPaidEvent, AdFormat::Rewarded, "paid_ad_rewarded"},
  };
  for (auto& c : cases) {
    AdData d = Paid(c.format, 2500, "unknown");
    c.event.Invoke(d);
    // Runs the queued report before the next case, so that each case leaves one revenue row.
    w.Step();
    EXPECT_EQ(Events(c.name).size(), 1u) << c.name;
  }
  EXPECT_TRUE(Events("ad_impression").empty());
  const Rows revenue = Revenue();
  ASSERT_EQ(revenue.size(), 3u);
  for (auto& r : revenue) {
    EXPECT_EQ(r[0], "admob");
    EXPECT_NE(r[1].find(R"("revenue":0.0025,)"), std::string::npos) << r[1];
    EXPECT_NE(r[1].find(R"("af_content_type":"admob_revenue","ad_unit_id":"301","precision_type":"exact")"),
              std::string::npos)
        << r[1];
  }
  // The rewarded paid event also advances the rewarded counter; it starts from nothing stored,
  // hence a count of 1.
  EXPECT_EQ(Events("RewardedComplete"), (Lines{R"(RewardedComplete {"count":"1"})"}));
  EXPECT_TRUE(Events("InterClose").empty()) << "banner and app-open impressions are not counted";
}

// The stored number is the count before the callback. From 4 the new count is 5, a milestone, so a
// Camp event comes ahead of the ordinary counter event; from 5 it is 6 and only the counter event
// is logged. Likewise 20 is still a milestone and 25 no longer is.
TEST_F(AdTrackingTest, CountersLogTheFirstFourMilestonesOnly) {
  struct Case {
    int stored;
    Lines interstitial;
    Lines rewarded;
  } cases[] = {
      {4,
       {"Camp_InterClose_5 {}", R"(InterClose {"count":"5"})"},
       {"Camp_RewardedComplete_5 {}", R"(RewardedComplete {"count":"5"})"}},
      {5, {R"(InterClose {"count":"6"})"}, {R"(RewardedComplete {"count":"6"})"}},
      {19,
       {"Camp_InterClose_20 {}", R"(InterClose {"count":"20"})"},
       {"Camp_RewardedComplete_20 {}", R"(RewardedComplete {"count":"20"})"}},
      {24, {R"(InterClose {"count":"25"})"}, {R"(RewardedComplete {"count":"25"})"}},
  };
  // Leaves out the paid and impression events, which every call here also logs, so that only the
  // counter events remain.
  const std::string notPaid = "name NOT LIKE 'paid_ad_%' AND name <> 'ad_impression'";
  for (auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Seeding both counters lets a case start just below a milestone without firing the callback
    // that many times.
    engine::Prefs::SetInt(Tracking::InterAdClosedTotal, c.stored);
    engine::Prefs::SetInt(Tracking::RewardAdClosedTotal, c.stored);
    const size_t before = EventLines(notPaid).size();
    AdData inter = Paid(AdFormat::Interstitial, 100, "Max");
    C::Interstitial::OnInterstitialPaidEvent.Invoke(inter);
    Lines got = EventLines(notPaid);
    // Only the lines added since the seeding belong to the interstitial; the rewarded check below
    // starts where this list ended.
    EXPECT_EQ(Lines(got.begin() + before, got.end()), c.interstitial);
    AdData reward = Paid(AdFormat::Rewarded, 100, "Max");
    Tracking::OnRewardedAdPaidEvent(reward);  // public: also callable without the event
    Lines after = EventLines(notPaid);
    EXPECT_EQ(Lines(after.begin() + got.size(), after.end()), c.rewarded);
    EXPECT_EQ(engine::Prefs::GetInt(Tracking::InterAdClosedTotal), c.stored + 1);
    EXPECT_EQ(engine::Prefs::GetInt(Tracking::RewardAdClosedTotal), c.stored + 1);
  }
  // At the largest int the count stays where it is, because adding one would overflow, which is
  // undefined for a signed integer in C++.
  engine::Prefs::SetInt(Tracking::InterAdClosedTotal, INT_MAX);
  AdData inter = Paid(AdFormat::Interstitial, 100, "Max");
  C::Interstitial::OnInterstitialPaidEvent.Invoke(inter);
  EXPECT_EQ(engine::Prefs::GetInt(Tracking::InterAdClosedTotal), INT_MAX) << "the count never wraps round";
}

// A negative amount marks a failed revenue reading. It is still visible in the paid event, but
// must reach neither the impression nor the attribution totals.
TEST_F(AdTrackingTest, NegativeRevenueLogsThePaidEventAndTheErrorButNoRevenue) {
  AdData d = Paid(AdFormat::Interstitial, -1, "Max");
  C::Interstitial::OnInterstitialPaidEvent.Invoke(d);
  // Gives a queued attribution report time to run, so that the empty revenue check below means
  // none was queued.
  w.Step(2);
  EXPECT_EQ(Events("paid_ad_interstitial").size(), 1u);
  EXPECT_NE(Events("paid_ad_interstitial")[0].find(R"("revenue_micros":-1.0)"), std::string::npos);
  EXPECT_TRUE(w.LogContains("MAX Ad revenue for placement 301 returned -1 due to an error.",
                            engine::LogLevel::Error));
  EXPECT_TRUE(Events("ad_impression").empty());
  EXPECT_TRUE(Revenue().empty());
  EXPECT_EQ(Events("InterClose"), (Lines{R"(InterClose {"count":"1"})"})) << "the counter still runs";
}

// SetUp has already initialized once. Initialize adds its handlers again without looking for
// existing ones, so a second call doubles events, counters and revenue; the start-up must call it
// a single time.
TEST_F(AdTrackingTest, InitializingTwiceLogsEveryEventTwice) {
  Tracking::Initialize();
  AdData d(AdFormat::Rewarded);
  C::Rewarded::OnRewardedCompleteEvent.Invoke(d);
  EXPECT_EQ(Events("ad_reward_completion").size(), 2u);
  EXPECT_EQ(C::Rewarded::OnRewardedPaidEvent.Count(), 2u);
  // An untracked event gets no handler however often Initialize runs.
  EXPECT_TRUE(C::Rewarded::OnRewardedDisplayedEvent.Empty());
}

// Uses no fixture because SetUp would bring the services up. The handlers are subscribed here and
// do run, but with no ready Firebase the events are discarded and not held for later.
TEST(AdTrackingNotReady, EventsBeforeTheServicesAreReadyAreDropped) {
  engine::testing::TestWorld w;
  Tracking::Initialize();
  AdData d(AdFormat::Banner);
  d.RevenueSource = "Max";
  C::Banner::OnBannerPaidEvent.Invoke(d);
  EXPECT_TRUE(EventLines().empty());
}

}  // namespace
