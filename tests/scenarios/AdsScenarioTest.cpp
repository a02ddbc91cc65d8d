// Advertising in whole sessions of the real game, headless: the binary plays the scripts beside this file
// (ads_*.script) on one data folder, launch after launch, and the sandbox record is read back. Every ad
// shown can be audited there: which placement asked, which ad unit served, what revenue went to analytics
// and to attribution. The offline screen's freeze is checked in process, where game time can be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "app/StartupScene.h"
#include "engine/app/Application.h"
#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "shell/CheckNoInternet.h"
#include "tests/support/SandboxTesting.h"

namespace fs = std::filesystem;
using shell::CheckNoInternet;

using Json = nlohmann::json;
using sandbox_testing::Query;

namespace {
const fs::path kScripts = fs::path(FACEDROP_TESTS_DIR) / "scenarios";

// Runs the game headless on `dataDir` with a script and extra options; returns the exit status.
int Play(const fs::path& dataDir, const std::string& script, const std::string& options,
         std::string& output) {
  const std::string cmd = std::string("'") + FACEDROP_BINARY + "' --headless " + options + " --data-dir '" +
                          dataDir.string() + "' --script '" + (kScripts / script).string() + "' 2>&1";
  output.clear();
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf{};
  while (fgets(buf.data(), buf.size(), p)) output += buf.data();
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The time of the first output line "t=<seconds> <what>...", or -1.
double TimeOf(const std::string& output, const std::string& what) {
  for (size_t at = output.find(" " + what); at != std::string::npos; at = output.find(" " + what, at + 1)) {
    const size_t line = output.rfind('\n', at);
    const size_t from = line == std::string::npos ? 0 : line + 1;
    if (output.compare(from, 2, "t=") == 0) return std::stod(output.substr(from + 2, at - from - 2));
  }
  return -1;
}

// Reads the record and the settings store the binary left in `dir`.
void Open(const fs::path& dir) {
  engine::Prefs::Close();
  engine::DataFolder::Set(dir.string());
}

struct Row {
  double t;
  std::string format, adUnit, call;
  Json detail;
};
std::vector<Row> Mediation(int session, const std::string& call) {
  std::vector<Row> out;
  for (auto& r : Query("SELECT t, format, ad_unit, call, detail FROM mediation WHERE session=" +
                       std::to_string(session) + " AND call='" + call + "' ORDER BY seq"))
    out.push_back({std::stod(r[0]), r[1], r[2], r[3], r[4].empty() ? Json::object() : Json::parse(r[4])});
  return out;
}
std::vector<Json> Events(int session, const std::string& name) {
  std::vector<Json> out;
  for (auto& r : Query("SELECT params FROM events WHERE session=" + std::to_string(session) + " AND name='" +
                       name + "' ORDER BY seq"))
    out.push_back(Json::parse(r[0]));
  return out;
}

// Every impression the mediation SDK paid for in a session is in the record three times over: the SDK's
// report (ad unit, revenue), the paid analytics event of its format (placement, the same unit and
// revenue) and the attribution revenue (the same revenue, the placement under "ad_unit_id").
void ExpectEveryPaidImpressionAudited(int session) {
  const std::map<std::string, std::string> eventOf = {{"banner", "paid_ad_banner"},
                                                      {"mrec", "paid_ad_MREC"},
                                                      {"interstitial", "paid_ad_interstitial"},
                                                      {"app_open", "paid_ad_open_ads"},
                                                      {"rewarded", "paid_ad_rewarded"}};
  std::vector<std::pair<double, std::string>> served;  // revenue, placement
  for (const auto& entry : eventOf) {
    const std::string& format = entry.first;
    const std::string& event = entry.second;
    SCOPED_TRACE(format);
    const auto reports = Mediation(session, "revenue");
    std::vector<Row> mine;
    std::copy_if(reports.begin(), reports.end(), std::back_inserter(mine),
                 [&](const Row& r) { return r.format == format; });
    const auto paid = Events(session, event);
    ASSERT_EQ(paid.size(), mine.size());
    for (size_t i = 0; i < mine.size(); ++i) {
      EXPECT_EQ(paid[i]["ad_unit_id"], mine[i].adUnit);
      const double revenue = mine[i].detail["revenue"].get<double>();
      if (paid[i].contains("revenue_micros"))
        EXPECT_NEAR(paid[i]["revenue_micros"].get<double>(), revenue * 1e6, 1e-6);
      served.emplace_back(revenue, paid[i]["placement_id"].get<std::string>());
    }
  }
  std::vector<std::pair<double, std::string>> attributed;
  for (auto& r : Query("SELECT payload FROM attribution WHERE session=" + std::to_string(session) +
                       " AND kind='revenue' ORDER BY seq")) {
    const Json p = Json::parse(r[0]);
    attributed.emplace_back(p["revenue"].get<double>(), p["params"]["ad_unit_id"].get<std::string>());
  }
  std::sort(served.begin(), served.end());
  std::sort(attributed.begin(), attributed.end());
  ASSERT_EQ(attributed.size(), served.size());
  for (size_t i = 0; i < served.size(); ++i) {
    EXPECT_NEAR(attributed[i].first, served[i].first, 1e-15);  // micros and back may move the last digit
    EXPECT_EQ(attributed[i].second, served[i].second);
  }
}

std::vector<std::string> Placements(const std::vector<Json>& paid) {
  std::vector<std::string> out;
  for (auto& p : paid) out.push_back(p["placement_id"]);
  return out;
}

struct DataDir {
  engine::testing::TestWorld w;  // a private data folder below which the game's runs keep theirs
  fs::path dir = w.dataDir() / "game";
};

}  // namespace

TEST(AdsScenario, SecondLaunchWithFillShowsEachAdWhereTheGameAsksAndEveryImpressionIsAudited) {
  DataDir d;
  std::string out;
  ASSERT_EQ(Play(d.dir, "ads_first_launch.script", "", out), 0) << out;
  ASSERT_EQ(Play(d.dir, "ads_second_launch.script", "", out), 0) << out;
  Open(d.dir);
  const int first = 1, second = 2;

  EXPECT_TRUE(Mediation(first, "displayed").empty()) << "no splash ad on the first launch";
  // The splash app-open ad, before the face list came up.
  const auto displayed = Mediation(second, "displayed");
  ASSERT_FALSE(displayed.empty());
  EXPECT_EQ(displayed[0].format, "app_open");
  EXPECT_LT(displayed[0].t, TimeOf(out, "screen SelectFace"));
  EXPECT_EQ(Placements(Events(second, "paid_ad_open_ads")), std::vector<std::string>{"401"});

  // The face list's banner, on the banner ad unit.
  const auto created = Mediation(second, "create");
  EXPECT_TRUE(std::any_of(created.begin(), created.end(), [](const Row& r) { return r.format == "banner"; }));
  EXPECT_EQ(created.at(0).format, "mrec") << "the start-up flow preloads the MREC before the face list";
  EXPECT_EQ(Placements(Events(second, "paid_ad_banner")).at(0), "101");

  // No interstitial at the first stage (face, difficulty, replay after the loss); then "Next" and
  // "Home" each showed interstitial 301.
  std::vector<double> interstitials;
  for (auto& r : displayed)
    if (r.format == "interstitial") interstitials.push_back(r.t);
  ASSERT_EQ(interstitials.size(), 2u);
  EXPECT_GE(interstitials[0], TimeOf(out, "press Next"));
  EXPECT_GE(interstitials[1], TimeOf(out, "press Home"));
  EXPECT_EQ(Placements(Events(second, "paid_ad_interstitial")), (std::vector<std::string>{"301", "301"}));
  std::vector<Json> counts = Events(second, "InterClose");
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[1]["count"], "2");

  // The difficulty screen and both results showed the MREC in their native-ad slot.
  const auto shown = Mediation(second, "show");
  EXPECT_GE(std::count_if(shown.begin(), shown.end(), [](const Row& r) { return r.format == "mrec"; }), 3);
  EXPECT_FALSE(Events(second, "paid_ad_MREC").empty());
  // "Replay" after the loss takes the lose panel's MREC down, so it does not cover the replayed stage.
  const auto destroyed = Mediation(second, "destroy");
  EXPECT_TRUE(std::any_of(destroyed.begin(), destroyed.end(), [&](const Row& r) {
    return r.format == "mrec" && r.t >= TimeOf(out, "press Replay") && r.t < TimeOf(out, "play perfect");
  }));

  // The reward face: a rewarded ad watched to its end unlocked it and opened the difficulty screen.
  EXPECT_EQ(Placements(Events(second, "paid_ad_rewarded")), std::vector<std::string>{"201"});
  EXPECT_EQ(Placements(Events(second, "ad_reward_completion")), std::vector<std::string>{"201"});
  const Json user = Json::parse(engine::Prefs::GetString("UserData", "{}"));
  EXPECT_EQ(user["Own"]["faceReward_s_6"], 1);
  EXPECT_EQ(engine::Prefs::GetInt("InterAdClosedTotal"), 2);
  EXPECT_EQ(engine::Prefs::GetInt("RewardAdClosedTotal"), 1);

  ExpectEveryPaidImpressionAudited(second);
}

TEST(AdsScenario, AMediumRectangleDestroyedWhileLoadingIsCreatedAgainAndShown) {
  DataDir d;
  fs::create_directories(d.dir);
  const fs::path profile = d.w.dataDir() / "slow_mrec.json";
  // A slow medium rectangle; the other members are settings the stand-in applies, which must not be
  // reported as unknown (the typo must).
  std::ofstream(profile) << R"({"mediation": {"pauseAppOnFullscreen": false, "typoSetting": 1,
      "mrec": {"loadLatencyMin": 6, "loadLatencyMax": 6, "clickRate": 0},
      "rewarded": {"rewardOffset": -1}}})";
  std::string out;
  ASSERT_EQ(Play(d.dir, "mrec_destroyed_during_load.script", "--sandbox '" + profile.string() + "'", out), 0)
      << out;
  for (const char* known : {"mediation.pauseAppOnFullscreen", "mediation.mrec.clickRate",
                            "mediation.mrec.loadLatencyMin", "mediation.rewarded.rewardOffset"})
    EXPECT_EQ(out.find(std::string("unknown setting '") + known), std::string::npos) << known << "\n" << out;
  size_t typo = 0;
  for (size_t at = out.find("unknown setting 'mediation.typoSetting'"); at != std::string::npos;
       at = out.find("unknown setting 'mediation.typoSetting'", at + 1))
    ++typo;
  EXPECT_EQ(typo, 1u) << out;

  Open(d.dir);
  const auto created = Mediation(1, "create");
  const auto destroyed = Mediation(1, "destroy");
  const auto mrecs = [](const std::vector<Row>& rows) {
    return std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.format == "mrec"; });
  };
  ASSERT_GE(mrecs(destroyed), 1) << "the difficulty destroyed the loading view";
  EXPECT_GE(mrecs(created), 2) << "the next preload created a new view";
  EXPECT_GE(mrecs(Mediation(1, "show")), 1) << "and it was shown later in the session";
}

TEST(AdsScenario, AskingForARewardedAdAgainAndAgainDuringNoFillKeepsOneCappedRetryChain) {
  DataDir d;
  const std::string noFill =
      "--sandbox '" + (engine::Resources::Root() / "config/sandbox_nofill.json").string() + "'";
  std::string out;
  ASSERT_EQ(Play(d.dir, "rewarded_no_fill_requests.script", noFill, out), 0) << out;
  Open(d.dir);
  const auto loads = Mediation(1, "load");
  std::vector<double> rewarded;
  for (const auto& r : loads)
    if (r.format == "rewarded") rewarded.push_back(r.t);
  ASSERT_FALSE(rewarded.empty());
  // Twenty requests in about five minutes: one slot's back-off of 2, 4, ... 64 s, not a chain per request.
  const double span = rewarded.back() - rewarded.front();
  EXPECT_GT(span, 200.0) << out;
  EXPECT_LE(rewarded.size(), 12u) << "loads over " << span << " s";
}

TEST(AdsScenario, AnEmptyDisplayFailureMessageIsReportedAsAnEmptyText) {
  DataDir d;
  fs::create_directories(d.dir);
  const fs::path profile = d.w.dataDir() / "show_fails.json";
  std::ofstream(profile) << R"({"mediation": {"rewarded": {"showFailureRate": 1, "showErrorText": ""}}})";
  std::string out;
  ASSERT_EQ(Play(d.dir, "rewarded_display_fails.script", "--sandbox '" + profile.string() + "'", out), 0)
      << out;
  Open(d.dir);
  const auto shown = Events(1, "ad_error_show");
  ASSERT_EQ(shown.size(), 1u) << out;
  ASSERT_TRUE(shown[0].contains("error_reason"));
  EXPECT_EQ(shown[0]["error_reason"], "") << "an empty text, not a missing value";
}

TEST(AdsScenario, WithNoFillALockedRewardFaceAnswersWithThePopupAndStaysLocked) {
  DataDir d;
  std::string out;
  const std::string noFill =
      "--sandbox '" + (engine::Resources::Root() / "config/sandbox_nofill.json").string() + "'";
  ASSERT_EQ(Play(d.dir, "ads_no_fill.script", noFill, out), 0) << out;
  Open(d.dir);
  EXPECT_TRUE(Mediation(1, "displayed").empty());
  EXPECT_FALSE(Events(1, "ad_error_load").empty()) << "the failed loads are tracked";
  const Json user = Json::parse(engine::Prefs::GetString("UserData", "{}"));
  EXPECT_FALSE(user.value("Own", Json::object()).contains("faceReward_s_6"));
}

TEST(AdsScenario, OfflineWithoutRequiredInternetNavigationStaysWithinTheTimeOuts) {
  DataDir d;
  // Online first, with "require_internet" served false: the value stays in the remote-config cache.
  fs::create_directories(d.dir);
  auto served = engine::Resources::Load<nlohmann::ordered_json>("config/remote_config");
  ASSERT_TRUE(served);
  nlohmann::ordered_json values = *served;
  values["require_internet"] = false;
  const fs::path config = d.w.dataDir() / "remote_config.json";
  std::ofstream(config) << values.dump();
  const std::string remote = "--remote-config '" + config.string() + "'";
  std::string out;
  ASSERT_EQ(Play(d.dir, "first_session.script", remote, out), 0) << out;
  // Then offline (a second launch: it would show a splash ad), two faces won: interstitials are due.
  ASSERT_EQ(Play(d.dir, "ads_offline.script", remote + " --offline", out), 0) << out;
  EXPECT_EQ(out.find("screen CheckNoInternet"), std::string::npos) << out;
  // Start-up waited at most for the remote configuration (5 s), the network start (7 s) and the splash ad
  // (7 s); the script's own time-outs held every later step to the ads' 7 s load time-out.
  EXPECT_LE(TimeOf(out, "screen SelectFace"), 5 + 7 + 7 + 1.2);
  Open(d.dir);
  EXPECT_TRUE(Mediation(2, "displayed").empty()) << "nothing can show offline";
  EXPECT_FALSE(Events(2, "ad_error_load").empty()) << "the failed loads are tracked";
  const Json user = Json::parse(engine::Prefs::GetString("UserData", "{}"));
  EXPECT_FALSE(user.value("Own", Json::object()).contains("faceReward_s_6"));
}

TEST(AdsScenario, OfflineWithRequiredInternetCoversAndFreezesTheGameUntilTheNetworkReturns) {
  engine::testing::TestWorld w;
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  facedrop_app::BuildStartupScene();  // "require_internet" is true by default
  ASSERT_TRUE(w.RunUntil([] { return CheckNoInternet::Instance() != nullptr; }, 20));
  const double watching = engine::Time::realtimeSinceStartupAsDouble();
  ASSERT_TRUE(w.RunUntil([] { return CheckNoInternet::Instance()->isShowing; }, 5));
  EXPECT_LE(engine::Time::realtimeSinceStartupAsDouble() - watching, 3.0 + 0.05) << "within one check";
  w.Advance(4);
  EXPECT_TRUE(CheckNoInternet::Instance()->isShowing);
  EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the game is frozen";
  const float frozenAt = engine::Time::time();
  w.Advance(2);
  EXPECT_EQ(engine::Time::time(), frozenAt);
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  ASSERT_TRUE(w.RunUntil([] { return !CheckNoInternet::Instance()->isShowing; }, 3.5f));
  EXPECT_GT(engine::Time::timeScale(), 0.f);
}
