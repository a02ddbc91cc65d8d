// The remote-config cache ("REMOTE_CONFIG_CACHE") and the remote values themselves (the level order, the
// placement JSON, numbers), each of every bad shape: the line logged, the fallback, nothing lost.
#include "ads/AdsRemoteConfigManager.h"
#include "analytics/CacheRemoteConfig.h"
#include "analytics/FirebaseManager.h"
#include "analytics/FirebaseRemoteConfigHelper.h"
#include "engine/app/Application.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Templates.h"
#include "game/GameDatabase.h"
#include "game/User.h"
#include "sandbox/remoteconfig/RemoteConfig.h"
#include "shell/MainController.h"
#include "tests/hostile/HostileSupport.h"

using game::GameDatabase;
using shell::MainController;

namespace {

using Brevant::FirebaseManagerNS::CacheRemoteConfig;
using Helper = Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper;
using engine::LogLevel;
using TavroGames::TavroAdsManager::AdsRemoteConfigManager;
using Json = nlohmann::ordered_json;

// The analytics and remote-config managers of the start-up scene, run until their fetch has ended.
void StartServices(engine::testing::TestWorld& w) {
  ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
  ASSERT_TRUE(engine::Templates::Instantiate("FirebaseRemoteConfigHelper"));
  ASSERT_TRUE(w.RunUntil([] { return Helper::initSuccess().has_value(); }, 5));
}

std::string Cache(const std::string& members) { return R"({"configData":{)" + members + "}}"; }
std::string Entry(const std::string& key, const std::string& dataJson) {
  return "\"" + key + R"(":{"Key":")" + key + R"(","Data":)" + dataJson + "}";
}

struct CacheRow {
  const char* input;
  std::string stored;
  const char* line;  // "" = nothing at warning level or above while loading
  std::function<void()> fallback;
};

// The cache is read on an offline start (the fetch fails): the getters answer from it or, when it was
// refused, from the shipped "DefaultConfigValue" (require_internet "true", show_ad_stage_played "1").
TEST(HostileRemoteConfigCache, EachBadCacheIsReportedAndTheDefaultsOrTheCallersValuesAnswer) {
  const auto defaults = [] {
    EXPECT_TRUE(Helper::GetBool("require_internet", false));
    EXPECT_EQ(Helper::GetInt("show_ad_stage_played", 9), 1);
  };
  const std::vector<CacheRow> rows = {
      {"truncated", Cache(Entry("show_ad_stage_played", "\"4\"")).substr(0, 30), "cannot be read (not JSON",
       defaults},
      {"10,000-deep nesting", Cache(Entry("show_ad_stage_played", hostile::Deep(10000))),
       "nesting deeper than", defaults},
      {"not an object", "[" + Cache("") + "]", "expected an object", defaults},
      {"a value that is not text", Cache(Entry("show_ad_stage_played", "4")), "is not a Key/Data pair",
       defaults},
      {"a 10 MB value", Cache(Entry("require_internet", hostile::BigString())), "",
       [] {
         EXPECT_FALSE(Helper::GetBool("require_internet", false));  // not a boolean: the caller's value
         EXPECT_EQ(Helper::GetString("require_internet", "").size(), hostile::TEN_MB);
       }},
      {"numbers as text beyond their range",
       Cache(Entry("show_ad_stage_played", "\"99999999999999999999\"") + "," + Entry("ratio", "\"1e300\"") +
             "," + Entry("tiny", "\"1e-400\"")),
       "",
       [] {
         EXPECT_EQ(Helper::GetInt("show_ad_stage_played", 9), 9);  // beyond 64 bits: the caller's value
         EXPECT_EQ(Helper::GetFloat("ratio", 0.5f), 0.5f);         // beyond the float range, likewise
         EXPECT_EQ(Helper::GetFloat("tiny", 0.5f), 0.5f);
       }},
      {"unknown members and a repeated key",
       R"({"configData":{)" + Entry("show_ad_stage_played", "\"3\"") + "," +
           Entry("show_ad_stage_played", "\"4\"") + R"(},"future":[1,{"a":2}]})",
       "", [] { EXPECT_EQ(Helper::GetInt("show_ad_stage_played", 9), 4); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    engine::testing::TestWorld w;
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    engine::Prefs::SetString(CacheRemoteConfig::PREF_KEY, row.stored);
    StartServices(w);
    EXPECT_FALSE(*Helper::initSuccess());
    CacheRemoteConfig::Initialize();
    if (*row.line) {
      EXPECT_NE(hostile::LineWith(w, row.line, LogLevel::Error), "") << hostile::Problems(w);
      // The refused text does not fail every later launch: it is gone, and the next fetch writes a new one.
      EXPECT_FALSE(engine::Prefs::HasKey(CacheRemoteConfig::PREF_KEY));
    } else {
      EXPECT_FALSE(w.LogContains("cannot be read")) << hostile::Problems(w);
    }
    row.fallback();
    hostile::ExpectReadableLog(w);
    engine::Application::SetReachabilityOverride(std::nullopt);
  }
}

// ---- remote values, served by the sandbox and read after a successful fetch

struct LevelOrderRow {
  const char* input;
  std::string value;
  const char* line;     // logged when the order is read, or when the slot s_1 is looked up
  std::string s1Shows;  // the asset face id that slot s_1 then plays ("" = none)
};

std::string Served(const std::string& key, const std::string& value) {
  Json doc = Json::parse(R"({"level_order": ""})");
  doc[key] = value;
  return doc.dump();
}

TEST(HostileRemoteValues, LevelOrderOfEveryBadShapeNeverBuildsAPathAndLeavesTheOtherSlotsAlone) {
  std::string thousand = "{";
  for (int i = 1; i <= 1000; ++i)
    thousand += (i > 1 ? "," : "") + fmt::format(R"("s_{}":"s_{}")", i, 1001 - i);
  thousand += "}";
  const std::vector<LevelOrderRow> rows = {
      {"s_0", R"({"s_1":"s_0"})", "'SetDetail/Standard/Set_0' not found", ""},
      {"s_-1", R"({"s_1":"s_-1"})", "\"s_-1\" is not a face id", ""},
      {"s_../../x", R"({"s_1":"s_../../x"})", "\"s_../../x\" is not a face id", ""},
      {"a 10 MB id", R"({"s_1":)" + hostile::BigString() + "}", "is not a face id", ""},
      {"a number as text", R"({"s_1":"7"})", "\"7\" is not a face id", ""},
      {"1,000 members", thousand, "", ""},  // s_1 -> s_1000: no such asset, so none
      {"itself", R"({"s_1":"s_1","s_2":"s_3","s_3":"s_2"})", "", "s_1"},  // mapped once, never again
      {"not JSON", R"({"s_1":"s_2")", "the remote \"level_order\" is refused", "s_1"},
      {"10,000-deep nesting", hostile::Deep(10000), "nesting deeper than", "s_1"},
      {"a member that is not text", R"({"s_1":2})", "the member 's_1' is not a string", "s_1"},
      {"a list", R"(["s_2"])", "it is not a JSON object", "s_1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    engine::testing::TestWorld w;
    sandbox::RemoteConfig::SetServedDocument(Json::parse(Served("level_order", row.value)));
    StartServices(w);
    ASSERT_TRUE(*Helper::initSuccess());
    GameDatabase::LevelRMCF = MainController::ReadLevelOrder(Helper::GetString("level_order", ""));
    const auto s1 = GameDatabase::GetRealFace("s_1");
    EXPECT_EQ(s1 ? s1->faceId : "", row.s1Shows);
    if (*row.line) EXPECT_TRUE(w.LogContains(row.line)) << hostile::Problems(w);
    EXPECT_FALSE(w.LogContains("refused path")) << "no outside id reaches a resource path";
    // The other slots keep their faces unless the order names them.
    const auto s5 = GameDatabase::GetRealFace("s_5");
    ASSERT_TRUE(s5 || std::string(row.input) == "1,000 members");
    if (s5) EXPECT_EQ(s5->faceId, "s_5");
    hostile::ExpectReadableLog(w);
  }
}

struct PlacementRow {
  const char* input;
  std::string value;
  const char* line;  // "" = read without a line
  bool tableKept;    // the switches of the previous value stay (303 off)
};

TEST(HostileRemoteValues, PlacementJsonOfEveryWrongShapeLeavesTheSwitchesAsTheyWere) {
  const std::string good = R"({"p":[{"placementID":303,"show":false,"priority":[5],"timeBetweenShow":0}]})";
  const char* refused = "ads_placement_config cannot be read";
  const std::vector<PlacementRow> rows = {
      {"empty", "", "ads_placement_config is null", true},
      {"not JSON", "{\"p\":[", refused, true},
      {"a list", "[" + good + "]", refused, true},
      {"an empty object", "{}", refused, true},
      {"a member that is not a list", R"({"p":{"placementID":301}})", refused, true},
      {"an entry that is not an object", R"({"p":[301]})", refused, true},
      {"placementID as text", R"({"p":[{"placementID":"301","show":false}]})", refused, true},
      {"placementID beyond 32 bits", R"({"p":[{"placementID":4294967597,"show":false}]})", refused, true},
      {"show as text", R"({"p":[{"placementID":301,"show":"false"}]})", refused, true},
      {"priority as a number", R"({"p":[{"placementID":301,"priority":5}]})", refused, true},
      {"priority holding text", R"({"p":[{"placementID":301,"priority":["5"]}]})", refused, true},
      {"timeBetweenShow as text", R"({"p":[{"placementID":301,"timeBetweenShow":"20"}]})", refused, true},
      {"timeBetweenShow beyond the float range", R"({"p":[{"placementID":301,"timeBetweenShow":1e300}]})",
       refused, true},
      {"10,000-deep nesting", R"({"p":)" + hostile::Deep(10000) + "}", "nesting deeper than", true},
      {"a 10 MB member name", R"({)" + hostile::BigString() + R"(:1})", refused, true},
      {"unknown members", R"({"p":[{"placementID":301,"show":false,"extra":{"a":[1]}}]})", "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    engine::testing::TestWorld w;
    sandbox::RemoteConfig::SetServedDocument(Json::parse(Served("ads_placement_config_2", row.value)));
    StartServices(w);
    ASSERT_TRUE(*Helper::initSuccess());
    AdsRemoteConfigManager::configData.clear();
    const auto previous = AdsRemoteConfigManager::ParsePlacementConfig(good, nullptr);
    for (auto& e : *previous) AdsRemoteConfigManager::configData[std::to_string(e.placementID)] = e;
    w.ClearLog();
    AdsRemoteConfigManager::SetupAdsPlacementRemoteConfig();
    if (*row.line)
      EXPECT_NE(hostile::LineWith(w, row.line, LogLevel::Error), "") << hostile::Problems(w);
    else
      EXPECT_EQ(hostile::Problems(w), "");
    EXPECT_EQ(!AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig("303"), row.tableKept);
    hostile::ExpectReadableLog(w);
  }
}

// Numbers the ads manager reads: text that is a number, and numbers beyond their type.
TEST(HostileRemoteValues, NumbersAsTextOrBeyondTheirTypeGiveADefinedValue) {
  engine::testing::TestWorld w;
  sandbox::RemoteConfig::SetServedDocument(Json::parse(R"({
      "ad_time_out": "12", "time_between_inter_sec": 1e300, "session_before_first_openAd": "-3",
      "is_using_collapsible": "yes", "show_ad_stage_played": 99999999999999999999, "ratio": "1e300"})"));
  StartServices(w);
  ASSERT_TRUE(*Helper::initSuccess());
  EXPECT_EQ(Helper::GetInt("ad_time_out", 7), 12);              // a number as text is a number
  EXPECT_EQ(Helper::GetInt("time_between_inter_sec", 20), 20);  // not an integer: the default
  EXPECT_EQ(Helper::GetInt("session_before_first_openAd", 2), -3);
  EXPECT_TRUE(Helper::GetBool("is_using_collapsible", true));  // not a boolean: the default
  EXPECT_EQ(Helper::GetInt("show_ad_stage_played", 1), 1);     // beyond 64 bits: the default
  EXPECT_EQ(Helper::GetFloat("ratio", 0.5f), 0.5f);            // beyond the float range: the default
  EXPECT_TRUE(w.LogContains(
      "Cant Get Remote Config Value For Key: time_between_inter_sec Return Default Value", LogLevel::Error));
  EXPECT_TRUE(
      w.LogContains("Cant Get Remote Config Value For Key: ratio Return Default Value", LogLevel::Error));
}

}  // namespace
