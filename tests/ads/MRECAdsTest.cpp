// The medium rectangle on the mediation stand-in: its gates, its view, and the events and revenue its four
// reports make (the reports come from the stand-in's worker thread).
#include <thread>

#include "AdsTestSupport.h"
#include "ads/MRECAds.h"
#include "analytics/FirebaseManager.h"
#include "engine/resources/Templates.h"
#include "tests/support/SandboxTesting.h"

namespace ads_test {
using TavroGames::TavroAdsManager::MRECAds;

namespace {

using sandbox_testing::EventLines;
using sandbox_testing::Query;
using Lines = std::vector<std::string>;

class MRECAdsTest : public AdsTest {
 public:
  void SetUp() override {
    AdsTest::SetUp();
    // Real threads: the reports arrive off the main thread, as a live SDK may deliver them.
    profile.callbackThread = med::CallbackThread::Worker;
    med::Mediation::SetProfile(profile);
    ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
    ASSERT_TRUE(engine::Templates::Instantiate("AppsFlyerWrapper"));
    ASSERT_TRUE(
        world->RunUntil([] { return Brevant::FirebaseManagerNS::FirebaseManager::FirebaseReady(); }, 5));
  }
  static std::vector<med::RecordRow> Mrec(const std::string& call) {
    return med::Mediation::Record("mrec", call);
  }
  // Gives a copy of the first MREC view in the list, or nothing when there is none. The copy does
  // not follow later changes, so the tests call View() again after each show, hide or destroy.
  static std::optional<med::ViewAd> View() {
    for (auto& v : med::Mediation::Views())
      if (v.kind == med::AdKind::MRec) return v;
    return std::nullopt;
  }
  // A report made on a thread of its own, as the SDK's callback thread would.
  static void FromSdkThread(const std::function<void()>& report) { std::thread(report).join(); }
  static Lines Events(const std::string& name) { return EventLines("name='" + name + "'"); }
};

TEST_F(MRECAdsTest, NothingIsAskedForUntilTheAdsManagerRunsWithAdsAndThePlacementOn) {
  const std::string placementsOff =
      R"({"placements":[{"placementID":501,"show":false,"priority":[5],"timeBetweenShow":0}]})";
  struct Case {
    const char* why;
    bool start;
    bool removeAds;
    bool placementOff;
  } cases[] = {{"not started", false, false, false},
               {"ads removed", true, true, false},
               {"placement switched off remotely", true, false, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.why);
    // gtest has already run SetUp once for this test and will run TearDown after it, so taking the
    // world down and building it again here keeps the calls paired and gives each case a fresh
    // state.
    TearDown();
    SetUp();
    // No fetch is made by hand in this test, so the value has to be in place before the start. Ad
    // removal is a call on the manager and comes after it.
    if (c.placementOff) remote["ads_placement_config_2"] = placementsOff;
    if (c.start) Start();
    if (c.removeAds) TA::TavroAdsManager::Instance()->SetRemoveAd(true);
    EXPECT_FALSE(MRECAds::IsAvailable());
    MRECAds::PreloadMRecAds();
    MRECAds::adReady = true;  // even a loaded MREC is not shown while unavailable
    MRECAds::ShowAd();
    // A default load completes within 1.1 s in the next test, so after 2 s a create or show asked
    // for by mistake would be on record.
    Advance(2);
    EXPECT_TRUE(Mrec("create").empty());
    EXPECT_TRUE(Mrec("show").empty());
    EXPECT_FALSE(MRECAds::isAdLoading);
    EXPECT_FALSE(world->LogContains("Show MREC"));
  }
}

TEST_F(MRECAdsTest, PreloadShowHideAndDestroyDriveOneViewAtTheBottomCentre) {
  Start();
  ASSERT_TRUE(MRECAds::IsAvailable());
  MRECAds::ShowAd();
  EXPECT_FALSE(world->LogContains("Show MREC")) << "nothing loaded yet";
  MRECAds::PreloadMRecAds();
  MRECAds::PreloadMRecAds();  // a load is pending: ignored
  EXPECT_TRUE(MRECAds::isAdLoading);
  // Two preloads, one create row: the second call found isAdLoading set and made no view.
  ASSERT_EQ(Mrec("create").size(), 1u);
  EXPECT_EQ(Mrec("create")[0].adUnit, MRECAds::adsId);
  EXPECT_EQ(Mrec("create")[0].detail["position"], static_cast<int>(med::ViewPosition::BottomCenter));
  // Long enough for the default load to finish; its report turns isAdLoading off and the ready
  // flag on.
  Advance(1.1f);
  EXPECT_TRUE(MRECAds::IsAdReady());
  EXPECT_FALSE(MRECAds::isAdLoading);

  MRECAds::ShowAd();
  EXPECT_TRUE(world->LogContains("Show MREC"));
  ASSERT_TRUE(View());
  EXPECT_TRUE(View()->visible);
  MRECAds::HideAd();
  EXPECT_FALSE(View()->visible);
  MRECAds::DestroyAd();
  EXPECT_FALSE(View());
  // The flag tells that a load has succeeded at some time, not that a view exists: View() is
  // already empty here. Code that needs a view cannot rely on IsAdReady() alone.
  EXPECT_TRUE(MRECAds::IsAdReady()) << "stays true from the first load on";

  MRECAds::PreloadMRecAds();  // the screens' next preload makes a new view
  Advance(1.1f);
  EXPECT_EQ(Mrec("create").size(), 2u);
  // Two accepted preloads still leave one handler. A second subscription would have every load
  // report handled twice.
  EXPECT_EQ(med::Mediation::ReportsOf(med::AdKind::MRec).onLoaded.Count(), 1u) << "subscribed once";
}

TEST_F(MRECAdsTest, LoadFailuresAreReportedWithTheReasonCutAndNoRetry) {
  Start();
  const std::string r150(150, 'm'), r100(100, 'm');
  // A reason of 150 characters is sent as its first 99, while one of exactly 100 goes out whole,
  // so a cut reason ends up shorter than the longest uncut one.
  const std::pair<std::string, std::string> cases[] = {{r150, std::string(99, 'm')}, {r100, r100}};
  for (auto& [message, sent] : cases) {
    med::Mediation::QueueLoadOutcome(med::AdKind::MRec, false, 0.5f, message);
    MRECAds::PreloadMRecAds();
    Advance(0.6f);
    EXPECT_FALSE(MRECAds::isAdLoading);
    // Events pile up over the two rounds, so the newest row is the one that belongs to this
    // failure.
    EXPECT_EQ(Events("ad_error_load").back(), R"(ad_error_load {"error_reason":")" + sent +
                                                  R"(","ad_unit_id":")" + MRECAds::adsId +
                                                  R"(","placement_id":"501"})");
  }
  // An empty message is sent as "unknown". The report is made directly, without a preload, so it
  // adds nothing to the create count checked below.
  FromSdkThread([] { MRECAds::OnMRecAdLoadFailedEvent("9d4b7e21c0a83f56", ""); });
  world->Step();
  EXPECT_EQ(
      Events("ad_error_load").back(),
      R"(ad_error_load {"error_reason":"unknown","ad_unit_id":"9d4b7e21c0a83f56","placement_id":"501"})");
  Advance(5);
  // Both rows come from the two preloads in the loop. Five quiet seconds add none, whereas
  // app-open ads try again 2 s after their first failure.
  EXPECT_EQ(Mrec("create").size(), 2u) << "no retry of its own";
  EXPECT_FALSE(MRECAds::IsAdReady());
}

TEST_F(MRECAdsTest, ClicksAndPaidImpressionsReachAnalyticsAndAttribution) {
  Start();
  MRECAds::PreloadMRecAds();
  Advance(1.1f);
  MRECAds::ShowAd();
  ASSERT_TRUE(world->RunUntil([] { return !Mrec("revenue").empty(); }, 5));
  world->Step(2);
  const nlohmann::json served = Mrec("revenue")[0].detail;
  const double revenue = served["revenue"].get<double>();
  const std::string network = served["network"], precision = served["precision"];
  const std::string unit = MRECAds::adsId;
  const auto paid = Events("paid_ad_MREC");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0], R"(paid_ad_MREC {"placement_id":"501","ad_unit_id":")" + unit +
                         R"(","precision_type":")" + precision + R"(","ad_source_id":")" + unit +
                         R"(","ad_source_name":")" + network + R"(","revenue_source":"Max"})");
  const auto impression = Query("SELECT params FROM events WHERE name='ad_impression'");
  ASSERT_EQ(impression.size(), 1u);
  const auto p = nlohmann::ordered_json::parse(impression[0][0]);
  // Ordered JSON keeps the order of the members, so the comparison covers order as well as values,
  // and both sides print the revenue the same way.
  EXPECT_EQ(p.dump(), nlohmann::ordered_json({{"ad_platform", "Max"},
                                              {"ad_source", network},
                                              {"ad_unit_name", unit},
                                              {"ad_format", "MREC"},
                                              {"value", revenue},
                                              {"currency", "USD"}})
                          .dump());
  med::Mediation::ClickView(med::AdKind::MRec, unit);
  world->Step(2);
  EXPECT_EQ(Events("ad_click_custom"), (Lines{R"(ad_click_custom {"ad_format":"MREC","ad_unit_id":")" + unit +
                                              R"(","placement_id":"501"})"}));

  // A report of 0.002 US dollars, made on the SDK's thread: the events wait for the main thread.
  FromSdkThread([] { MRECAds::OnMRecAdRevenuePaidEvent("u", "u", "Net", 0.002, "estimated"); });
  // Still the one event from the shown ad: the thread has ended, but the main thread has not
  // stepped since.
  EXPECT_EQ(Events("paid_ad_MREC").size(), 1u);
  world->Step();
  EXPECT_EQ(Events("paid_ad_MREC").size(), 2u);
  EXPECT_EQ(Events("ad_impression").back(),
            R"(ad_impression {"ad_platform":"Max","ad_source":"Net","ad_unit_name":"u","ad_format":"MREC",)"
            R"("value":0.002,"currency":"USD"})");
  const auto attributed = Query("SELECT name, payload FROM attribution WHERE kind='revenue' ORDER BY seq");
  // One row from the shown ad and one from the report of 0.002; sorting by seq puts the latter at
  // index 1.
  ASSERT_EQ(attributed.size(), 2u);
  EXPECT_EQ(attributed[1][0], "max");
  EXPECT_EQ(attributed[1][1],
            R"({"mediationNetwork":"ApplovinMax","revenue":0.002,"currency":"USD","params":)"
            R"({"af_quantity":"1","af_content_type":"max_revenue","ad_unit_id":"501",)"
            R"("precision_type":"estimated"}})");
}

TEST_F(MRECAdsTest, ANegativeRevenueIsAnErrorAndNoRevenueReport) {
  Start();
  FromSdkThread([] { MRECAds::OnMRecAdRevenuePaidEvent("u", "u", "Net", -1, "exact"); });
  world->Step();
  // The paid_ad_MREC event goes out even for -1. The sign check holds back the two reports that
  // carry an amount, ad_impression and the attribution revenue.
  EXPECT_EQ(Events("paid_ad_MREC").size(), 1u);
  EXPECT_TRUE(world->LogContains("MAX Ad revenue for placement 501 returned -1 due to an error.",
                                 engine::LogLevel::Error));
  EXPECT_TRUE(Events("ad_impression").empty());
  EXPECT_TRUE(Query("SELECT 1 FROM attribution WHERE kind='revenue'").empty());
}

}  // namespace
}  // namespace ads_test
