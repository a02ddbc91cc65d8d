// Placement switches from the remote JSON value, the remote numbers, and the ad-unit lookup.
#include "AdsTestSupport.h"
#include "ads/NetworkFactory.h"
#include "tests/support/TestNames.h"

namespace ads_test {
namespace {

using TA::AdsRemoteConfigManager;
using TA::NetworkFactory;

// Feeds settings to the ads code in two ways and checks what the lookups answer. Fetch() stores
// the placement JSON under its remote key, makes sure that the manager exists and then calls the
// fetch handler by hand, as if a fetch had succeeded. The ad-unit tests instead put a
// NetworkConfig.json in place and then ask for the manager, so the file is there before the
// settings are needed. The results are read through static members, without any ad being loaded.
class RemoteConfigTest : public AdsTest {
 protected:
  void Fetch(const std::string& placementJson) {
    remote["ads_placement_config_2"] = placementJson;
    TA::TavroAdsManager::Instance();
    AdsRemoteConfigManager::OnRemoteConfigFetched(nullptr, true);
  }
};

// canShow pairs a placement with the expected answer. A placement with no entry in the table is
// expected to be allowed.
struct PlacementCase {
  const char* name;
  const char* json;
  std::vector<std::pair<std::string, bool>> canShow;
};

class PlacementTableTest : public RemoteConfigTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTableTest, Switches) {
  Fetch(GetParam().json);
  for (auto& [placement, expected] : GetParam().canShow)
    EXPECT_EQ(AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig(placement), expected)
        << GetParam().name << ": " << placement;
}

// The second case shows that lists are not merged: "b" replaces "a", so 301 is allowed again. In
// the third, the misspelt members are not recognised, so the entry ends up as placement 0 with its
// switch off, and 301 is untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTableTest,
    ::testing::Values(
        PlacementCase{
            "303 off",
            R"({"placements":[{"placementID":303,"show":false,"priority":[5],"timeBetweenShow":0}]})",
            {{"303", false}, {"301", true}, {"", true}, {"999", true}}},
        PlacementCase{"only the last member counts",
                      R"({"a":[{"placementID":301,"show":false}],"b":[{"placementID":302,"show":false}]})",
                      {{"301", true}, {"302", false}}},
        PlacementCase{"member names are case-sensitive",
                      R"({"p":[{"PlacementID":301,"Show":false}]})",
                      {{"301", true}, {"0", false}}},
        PlacementCase{"the same id twice: the last wins",
                      R"({"p":[{"placementID":301,"show":false},{"placementID":301,"show":true}]})",
                      {{"301", true}}},
        PlacementCase{"a whole float is an integer",
                      R"({"p":[{"placementID":301.0,"show":false}]})",
                      {{"301", false}}}),
    test_names::ByName());

TEST_F(RemoteConfigTest, DuplicatePlacementIsReported) {
  Fetch(R"({"p":[{"placementID":301,"show":false},{"placementID":301,"show":true}]})");
  EXPECT_TRUE(world->LogContains("placement 301 is listed twice", engine::LogLevel::Warning));
  // Two listings of one id leave a single entry, the later one.
  EXPECT_EQ(AdsRemoteConfigManager::configData.size(), 1u);
}

TEST_F(RemoteConfigTest, UnreadableValueKeepsTheTableButTheNumbersAreRead) {
  Fetch(R"({"p":[{"placementID":303,"show":false}]})");
  // Each text fails in its own way: no JSON, a list or an empty object at the top, a member that
  // is no list, or an entry with a wrong type. In the final one "ok" is a list, but the last
  // member counts, and that is 7.
  for (const char* bad : {"not json", R"([1,2])", R"({})", R"({"p":{"placementID":1}})",
                          R"({"p":[{"placementID":"303","show":true}]})", R"({"p":[{"placementID":1.5}]})",
                          R"({"p":[{"placementID":303,"show":"yes"}]})", R"({"ok":[],"bad":7})"}) {
    SCOPED_TRACE(bad);
    remote["ad_time_out"] = "4";
    world->ClearLog();
    Fetch(bad);
    // Placements without an entry are allowed, so had the bad value emptied the table, 303 would
    // be allowed here and the check would fail.
    EXPECT_FALSE(AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig("303")) << "table unchanged";
    EXPECT_TRUE(world->LogContains("RemoteConfigAdsPlacement: ads_placement_config cannot be read",
                                   engine::LogLevel::Error));
    // The remote numbers are read even though the placement value beside them was refused.
    EXPECT_EQ(AdsRemoteConfigManager::AD_LOAD_TIME_OUT, 4);
    remote.erase("ad_time_out");
  }
}

TEST_F(RemoteConfigTest, MissingValueLogsAndKeepsTheTable) {
  Fetch(R"({"p":[{"placementID":303,"show":false}]})");
  remote.erase("ads_placement_config_2");
  AdsRemoteConfigManager::OnRemoteConfigFetched(nullptr, false);
  EXPECT_TRUE(
      world->LogContains("RemoteConfigAdsPlacement: ads_placement_config is null", engine::LogLevel::Error));
  EXPECT_TRUE(world->LogContains("Firebase RMCF success False"));
  EXPECT_FALSE(AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig("303"));
  // The earlier Fetch() reported success and this call did not; the flag has to be false after it,
  // although the table is kept.
  EXPECT_FALSE(AdsRemoteConfigManager::IsFirebaseFeteched());
}

TEST_F(RemoteConfigTest, EntryQueriesAndText) {
  Fetch(R"({"p":[{"placementID":301,"show":true,"priority":[5,3],"timeBetweenShow":2.5}]})");
  EXPECT_TRUE(AdsRemoteConfigManager::CheckCanGetPlacementIDDataFromRemoteConfig("301"));
  EXPECT_FALSE(AdsRemoteConfigManager::CheckCanGetPlacementIDDataFromRemoteConfig(""));
  // This query asks whether an entry exists, so the missing 302 gives false here, whereas the
  // can-show check allows a placement without an entry.
  EXPECT_FALSE(AdsRemoteConfigManager::CheckCanGetPlacementIDDataFromRemoteConfig("302"));
  auto& e = AdsRemoteConfigManager::configData["301"];
  // The text leaves out timeBetweenShow. The priorities keep the order of the JSON: 5 becomes
  // AppLovinMAX and 3 becomes GoogleAdmob.
  EXPECT_EQ(e.ToString(), "301: show:True, priority:[5, 3]");
  EXPECT_EQ(e.GetAdNetworkPriority(),
            (std::vector<API::AdNetwork>{API::AdNetwork::AppLovinMAX, API::AdNetwork::GoogleAdmob}));
  EXPECT_FLOAT_EQ(e.timeBetweenShow, 2.5f);
}

TEST_F(RemoteConfigTest, DefaultsWithoutFirebaseComeFromTheSetting) {
  auto* m = TA::TavroAdsManager::Instance();
  m->remoteConfigSetting.AD_LOAD_TIME_OUT = 9;
  m->remoteConfigSetting.TIME_BETWEEN_INTER_SEC = 30;
  // The settings are changed first, because this call copies them into the static values at this
  // moment; no fetch is involved.
  AdsRemoteConfigManager::SetDefaultValuesWithOutFirebase();
  EXPECT_EQ(AdsRemoteConfigManager::AD_LOAD_TIME_OUT, 9);
  EXPECT_EQ(AdsRemoteConfigManager::TIME_BETWEEN_INTER_SEC, 30);
}

TEST_F(RemoteConfigTest, AdUnitLookup) {
  // Adds a second unit of type 4 that lists 301 again. Both GetNetWorkAdID("301") and
  // GetInterstitialID() must still give the unit that comes first.
  files->Add(
      "NetworkConfig.json",
      NetworkConfigJson(
          R"(,{"AdType":4,"AndroidAdID":"ffff000011112222","AdsPlacementIDs":[{"PlacementID":"301"}]})"));
  TA::TavroAdsManager::Instance();
  EXPECT_EQ(NetworkFactory::GetNetWorkAdID("301"), kInterUnit) << "the first listing wins";
  EXPECT_EQ(NetworkFactory::GetNetWorkAdID("101"), kBannerUnit);
  // An unknown placement gives an empty string, so callers have to check for that before they use
  // the id.
  EXPECT_EQ(NetworkFactory::GetNetWorkAdID("nope"), "");
  EXPECT_EQ(NetworkFactory::GetNetWorkAdID(""), "");
  EXPECT_EQ(NetworkFactory::GetOpenAdID(), kOpenUnit);
  EXPECT_EQ(NetworkFactory::GetInterstitialID(), kInterUnit);
  EXPECT_EQ(NetworkFactory::GetRewardedAdIDs(), (std::vector<std::string>{kRewardUnit}));
}

TEST_F(RemoteConfigTest, NoRewardedEntryGivesAnEmptyList) {
  files->Add("NetworkConfig.json", R"({"SelectedNework":5,"AdsFormatIDs":[{"AdType":4,"AndroidAdID":"x"}]})");
  TA::TavroAdsManager::Instance();
  EXPECT_TRUE(NetworkFactory::GetRewardedAdIDs().empty());
  EXPECT_EQ(NetworkFactory::GetOpenAdID(), "");
}

TEST_F(RemoteConfigTest, MalformedNetworkSettingEntriesAreSkippedWithAnError) {
  // Entry 0 is a number, entry 1 has a text as its AdType, and entry 2 is sound. The errors name
  // the position in the list, counted from 0, and the reading goes on to "r1".
  files->Add(
      "NetworkConfig.json",
      R"({"SelectedNework":5,"AdsFormatIDs":[7,{"AdType":"four","AndroidAdID":5},{"AdType":5,"AndroidAdID":"r1"}]})");
  TA::TavroAdsManager::Instance();
  EXPECT_EQ(NetworkFactory::GetRewardedAdIDs(), (std::vector<std::string>{"r1"}));
  EXPECT_TRUE(
      world->LogContains("NetworkConfig: AdsFormatIDs[0] must be an object", engine::LogLevel::Error));
  EXPECT_TRUE(world->LogContains("NetworkConfig: AdsFormatIDs[1].AdType", engine::LogLevel::Error));
}

}  // namespace
}  // namespace ads_test
