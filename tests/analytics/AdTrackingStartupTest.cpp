// The tracking in the running game: the start-up scene hands it to the ads manager, whose start-up (run by
// the start-up flow) subscribes it; an interstitial served by the mediation stand-in is then recorded end to
// end, so the record tells which placement asked, which ad unit served and what revenue went where.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/TavroAdsManager.h"
#include "ads/api/TavroAdsManagerCallbacks.h"
#include "app/StartupScene.h"
#include "engine/app/Application.h"
#include "engine/resources/Resources.h"
#include "engine/testing/TestWorld.h"
#include "sandbox/mediation/Mediation.h"
#include "tests/support/SandboxTesting.h"

namespace {

namespace TA = TavroGames::TavroAdsManager;
namespace med = sandbox::mediation;
using sandbox_testing::Query;
using C = TA::API::TavroAdsManagerCallbacks;

class AdTrackingStartupTest : public ::testing::Test {
 protected:
  TA::TavroAdsManager* Start(bool useDefaultTracking) {
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    facedrop_app::BuildStartupScene();
    auto* ads = TA::TavroAdsManager::Instance();
    EXPECT_TRUE(ads);
    if (!ads) return nullptr;
    // Set before the start-up flow starts the ads manager.
    ads->generalSetting.UseDefaultTracking = useDefaultTracking;
    ads->generalSetting.PreloadAds = {TA::API::AdFormat::Interstitial};
    EXPECT_TRUE(w.RunUntil([&] { return ads->IsItitialized(); }, 30));
    return ads;
  }
  engine::testing::TestWorld w;
};

TEST_F(AdTrackingStartupTest, AServedInterstitialIsTrackedWithItsPlacementUnitAndRevenue) {
  auto* ads = Start(true);
  ASSERT_TRUE(ads);
  EXPECT_EQ(C::Interstitial::OnInterstitialPaidEvent.Count(), 1u) << "subscribed once, by the start-up";
  ASSERT_TRUE(w.RunUntil([&] { return ads->CanShowInterstitialAd("301"); }, 10));
  ads->ShowInterstitial("301", [] {});
  ASSERT_TRUE(w.RunUntil([] { return !med::Mediation::Record("interstitial", "revenue").empty(); }, 10));
  w.Step(2);  // the paid report crosses to the main thread, then the attribution report is queued

  const auto served = med::Mediation::Record("interstitial", "revenue");
  ASSERT_EQ(served.size(), 1u);
  const double revenue = served[0].detail["revenue"].get<double>();
  const auto paid = Query("SELECT params FROM events WHERE name='paid_ad_interstitial'");
  ASSERT_EQ(paid.size(), 1u);
  const auto p = nlohmann::ordered_json::parse(paid[0][0]);
  EXPECT_EQ(p["placement_id"], "301");
  EXPECT_EQ(p["ad_unit_id"], served[0].adUnit);
  EXPECT_EQ(p["revenue_source"], "Max");
  EXPECT_DOUBLE_EQ(p["revenue_micros"].get<double>(), revenue * 1e6);
  const auto impression = Query("SELECT params FROM events WHERE name='ad_impression'");
  ASSERT_EQ(impression.size(), 1u);
  EXPECT_DOUBLE_EQ(nlohmann::json::parse(impression[0][0])["value"].get<double>(), revenue);
  const auto attributed = Query("SELECT name, payload FROM attribution WHERE kind='revenue'");
  ASSERT_EQ(attributed.size(), 1u);
  EXPECT_EQ(attributed[0][0], "max");
  const auto a = nlohmann::json::parse(attributed[0][1]);
  EXPECT_DOUBLE_EQ(a["revenue"].get<double>(), revenue);
  EXPECT_EQ(a["params"]["ad_unit_id"], "301");
  EXPECT_EQ(Query("SELECT params FROM events WHERE name='InterClose'"),
            (std::vector<std::vector<std::string>>{{R"({"count":"1"})"}}));
}

TEST_F(AdTrackingStartupTest, WithoutDefaultTrackingNothingIsSubscribed) {
  ASSERT_TRUE(Start(false));
  EXPECT_TRUE(C::Interstitial::OnInterstitialPaidEvent.Empty());
  EXPECT_TRUE(C::Banner::OnBannerLoadedFailedEvent.Empty());
}

}  // namespace
