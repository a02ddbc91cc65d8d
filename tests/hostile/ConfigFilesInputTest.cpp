// The ad-network setting asset "NetworkConfig", the sandbox profile (--sandbox) and the served
// remote-config document (--remote-config), each of every bad shape, through the real start-up: the line
// logged, the game still reaching the face list, and the player's progress untouched.
#include "engine/prefs/Prefs.h"
#include "game/User.h"
#include "tests/hostile/HostileSupport.h"
#include "tests/support/SandboxTesting.h"

using game::User;

namespace {

using engine::LogLevel;

// One case of a table below. `input` only labels the failure trace; the text and the expected line
// drive the test.
struct Row {
  const char* input;
  // Emptiness alone decides: the loops never look at the label, so an existing file of zero bytes
  // cannot be expressed as a row.
  std::string text;  // the file's text; "" with `missing` = no file at all
  const char* line;  // part of the line logged ("" = no error line)
  // Matched exactly, not as a minimum: a line logged as Warning does not satisfy a row left at
  // Error.
  LogLevel level = LogLevel::Error;
};

// An earlier win in the store, to show that the start-up leaves it alone whatever the files say.
void SaveEarlierWin() {
  User::SetValue("Pass_s_1_Easy", 1);
  User::StageSaveInfo()["s_1"].detailSave["Eyes"] = {0.25f, 1.5f};
  // Puts the win into the "UserData" text, which ExpectEarlierWinKept parses again after the run.
  User::Save();
}

void ExpectEarlierWinKept() {
  EXPECT_TRUE(User::HasValue("Pass_s_1_Easy"));
  EXPECT_TRUE(User::StageSaveInfo().contains("s_1"));
  // Parsing the stored text catches a start-up that overwrote the store while the values in memory
  // stayed right. Nothing is saved first, as that could repair the text.
  const auto saved = nlohmann::json::parse(engine::Prefs::GetString("UserData"));
  EXPECT_EQ(saved["Own"]["Pass_s_1_Easy"], 1);
}

void ExpectLine(const engine::testing::TestWorld& w, const Row& row) {
  // An empty `line` skips the search and does not demand a quiet log; such rows still have to
  // reach the list, keep the win and pass the length check.
  if (*row.line) EXPECT_NE(hostile::LineWith(w, row.line, row.level), "") << hostile::Problems(w);
  // Runs for every row. With its limit of 2000 characters, a 10 MB input quoted whole in a message
  // fails here.
  hostile::ExpectReadableLog(w);
}

TEST(HostileNetworkConfig, EachBadSettingAssetIsReportedAndTheGameStartsWithoutThoseAds) {
  const std::string big = hostile::BigString();
  // Where a text holds several faults, only one line is looked for: the row with five bad ad units
  // expects the report on entry 0. 99999999999 exceeds 2147483647 and must end like the unknown
  // network 3, not as a wrong type.
  const std::vector<Row> rows = {
      {"missing", "", "CANT LOAD CONFIF AT PATH: NetworkConfig"},
      {"truncated", R"({"SelectedNework": 5, "AdsFormatIDs": [{"AdType": 4, "Andr)",
       "CANT LOAD CONFIF AT PATH: NetworkConfig"},
      {"10,000-deep nesting", R"({"SelectedNework": 5, "AdsFormatIDs": )" + hostile::Deep(10000) + "}",
       "nesting deeper than", LogLevel::Warning},
      {"a list", "[]", "NetworkConfig: the document must be an object"},
      {"another network", R"({"SelectedNework": 3})", "CANT GET SELECTED NETWORK"},
      {"the network as text", R"({"SelectedNework": "AppLovinMAX"})",
       "SelectedNework must be a network number"},
      {"a network beyond 32 bits", R"({"SelectedNework": 99999999999})", "CANT GET SELECTED NETWORK"},
      {"ad units of the wrong shapes",
       R"({"SelectedNework": 5, "AdsFormatIDs": [7, {"AdType": "Banner"}, {"AdType": 99, "AndroidAdID": 5},
          {"AdType": 4, "AdsPlacementIDs": {"PlacementID": "301"}},
          {"AdType": 4, "AndroidAdID": "x", "AdsPlacementIDs": [3, {"PlacementID": 301}]}]})",
       "AdsFormatIDs[0] must be an object"},
      {"a 10 MB ad unit",
       R"({"SelectedNework": 5, "AdsFormatIDs": [{"AdType": 4, "AndroidAdID": )" + big + "}]}", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    // Declared before the StartUp so that the changed asset is in place when the scene is built
    // and outlives the scene's world.
    sandbox_testing::AssetOverlay overlay;
    if (row.text.empty())
      overlay.fs->Hide("NetworkConfig.json");
    else
      overlay.fs->Add("NetworkConfig.json", row.text);
    hostile::StartUp s;
    // Saved once the row's own TestWorld exists and before the scene runs, so the whole run has a
    // chance to damage it.
    SaveEarlierWin();
    EXPECT_TRUE(s.RunToList()) << hostile::Problems(s.w);
    s.w.Advance(3);  // the preloads after the list opened
    ExpectLine(s.w, row);
    ExpectEarlierWinKept();
  }
}

TEST(HostileSandboxFiles, EachBadProfileIsReportedAndTheServicesKeepTheirDefaults) {
  // Rows with several bad settings name just the first: `fill` 7 is looked for, `revenueMin` -1 is
  // not.
  const std::vector<Row> rows = {
      {"missing", "", "sandbox profile: cannot read"},
      {"truncated", R"({"analytics": {"readyLatency": 0.)", "is not valid JSON"},
      {"10,000-deep nesting", R"({"mediation": )" + hostile::Deep(10000) + "}", "nesting deeper than"},
      {"a list", "[1]", ""},
      {"wrong types",
       R"({"analytics": {"readyLatency": "soon"}, "mediation": {"fill": "full", "bannerWidth": 1.5}})",
       "'analytics.readyLatency' must be a number"},
      {"unknown settings", R"({"analytic": {}, "mediation": {"fil": 1}})", "unknown setting 'analytic'",
       LogLevel::Warning},
      {"numbers out of range",
       R"({"mediation": {"fill": 7, "revenueMin": -1, "bannerWidth": 99999999999, "mrecHeight": -5}})",
       "'mediation.fill' = 7 is outside [0, 1]", LogLevel::Warning},
      {"huge values",
       R"({"analytics": {"readyLatency": 1e300}, "remoteConfig": {"fetchLatency": 1e300},
          "mediation": {"initLatency": 1e300, "screenDensity": 1e300, "bannerWidth": 2147483647,
                        "bannerHeight": 2147483647, "revenueMax": 1e300}})",
       ""},
      {"a 10 MB text", R"({"mediation": {"loadErrorText": )" + hostile::BigString() + "}}", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    hostile::TempDir dir;
    const auto file = dir.path / "profile.json";
    // A missing file still has its path passed on. Passing "" instead would select the shipped
    // profile and test nothing.
    if (!row.text.empty()) hostile::WriteFile(file, row.text);
    hostile::StartUp s(file.string());
    SaveEarlierWin();
    // Twice the default limit of 20 seconds. A latency of 1e300 in the profile must not hold the
    // list back beyond it.
    EXPECT_TRUE(s.RunToList(40)) << hostile::Problems(s.w);
    s.w.Advance(3);
    ExpectLine(s.w, row);
    ExpectEarlierWinKept();
  }
}

TEST(HostileSandboxFiles, EachBadServedRemoteDocumentIsReportedAndTheGettersFallBack) {
  // The getters are not called here; their fallback shows through the logged line, as for "maybe",
  // which is no boolean.
  const std::vector<Row> rows = {
      {"missing", "", "sandbox remote config: cannot read"},
      {"truncated", R"({"require_internet": tr)", "is not valid JSON"},
      {"10,000-deep nesting", R"({"level_order": )" + hostile::Deep(10000) + "}", "nesting deeper than"},
      {"a list", R"(["require_internet"])", "is not a JSON object"},
      {"values of other types",
       R"({"require_internet": "maybe", "level_order": {"s_1": "s_2"}, "show_ad_stage_played": [1],
          "ads_placement_config_2": 5, "ad_time_out": "soon"})",
       "Cant Get Remote Config Value For Key: require_internet Return Default Value"},
      {"a 10 MB value", R"({"level_order": )" + hostile::BigString() + "}",
       "the remote \"level_order\" is refused"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    hostile::TempDir dir;
    const auto file = dir.path / "remote.json";
    if (!row.text.empty()) hostile::WriteFile(file, row.text);
    // The empty first argument keeps the shipped profile, so the served document is the only bad
    // input.
    hostile::StartUp s("", file.string());
    SaveEarlierWin();
    EXPECT_TRUE(s.RunToList()) << hostile::Problems(s.w);
    // Gives late readers of the remote values three more seconds to log before the line is looked
    // for.
    s.w.Advance(3);
    ExpectLine(s.w, row);
    ExpectEarlierWinKept();
  }
}

}  // namespace
