// The shared vocabulary: AdData defaults, enum names and events without listeners.
#include <gtest/gtest.h>

#include "ads/api/AdTypes.h"
#include "ads/api/TavroAdsManagerCallbacks.h"
#include "engine/testing/TestWorld.h"

namespace {
namespace API = TavroGames::TavroAdsManager::API;

// Pins what each checked field holds before anyone fills it in, so a changed default shows up
// here. RevenueBoosterCheck is compared with the text "false", not with a bool.
TEST(AdTypes, NewAdDataReadsItsDocumentedDefaults) {
  engine::testing::TestWorld w;
  const API::AdData d(API::AdFormat::Rewarded);
  EXPECT_EQ(d.PlacementID, "not_set");
  EXPECT_EQ(d.AdID, "");
  EXPECT_EQ(d.AdFormat, API::AdFormat::Rewarded);
  EXPECT_EQ(d.AdSourceID, "unknown");
  EXPECT_EQ(d.AdSourceName, "unknown");
  EXPECT_EQ(d.ErrorReason, "unknown");
  EXPECT_EQ(d.RevenueSource, "unknown");
  EXPECT_EQ(d.RevenueBoosterCheck, "false");
  EXPECT_EQ(d.SdkType, "default");
  EXPECT_EQ(d.RevenueMicros, 0);
  EXPECT_EQ(d.RevenueInitMicros, 0);
  EXPECT_EQ(d.LoadTime, 0);
  // No fixed time is expected, only that a new ad's two times are equal.
  EXPECT_EQ(d.RequestTime, d.ExpiredTime);
}

// Spot checks on the numbers: adding or moving an enumerator ahead of one of these can shift it
// and fail the test.
TEST(AdTypes, EnumsKeepTheirNumbersAndNames) {
  EXPECT_EQ(static_cast<int>(API::AdFormat::InterstitialSplash), 7);
  EXPECT_EQ(static_cast<int>(API::AdStatus::Showed), 4);
  EXPECT_EQ(static_cast<int>(API::BannerSize::LeaderBoard), 5);
  EXPECT_EQ(static_cast<int>(API::BannerPosition::TopRight), 6);
  EXPECT_EQ(static_cast<int>(API::AdNetwork::AppLovinMAX), 5);
  EXPECT_EQ(static_cast<int>(API::AdsNetwork::GoogleAdmob), 3);
  EXPECT_EQ(API::ToString(API::AdFormat::Interstitial), "Interstitial");
  EXPECT_EQ(API::ToString(API::AdFormat::OpenAd), "OpenAd");
  // 12 has no name here, so the text is the number itself.
  EXPECT_EQ(API::ToString(static_cast<API::AdFormat>(12)), "12");
}

TEST(AdTypes, EventsWithoutListenersDoNothingAndResetClearsListeners) {
  engine::testing::TestWorld w;
  API::AdData d;
  API::TavroAdsManagerCallbacks::Rewarded::OnRewardedCompleteEvent(d);  // no listener: nothing happens
  int calls = 0;
  API::TavroAdsManagerCallbacks::Rewarded::OnRewardedCompleteEvent.Add([&](API::AdData&) { ++calls; });
  API::TavroAdsManagerCallbacks::Rewarded::OnRewardedCompleteEvent(d);
  EXPECT_EQ(calls, 1);
  // Besides being under test, this drops the listener, which refers to the local calls and must
  // not be raised after the test ends.
  API::TavroAdsManagerCallbacks::ClearAll();
  API::TavroAdsManagerCallbacks::Rewarded::OnRewardedCompleteEvent(d);
  EXPECT_EQ(calls, 1);
}

}  // namespace
