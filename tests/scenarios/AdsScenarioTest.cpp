// Advertising in whole sessions played headless: the start-up scene, the ads manager's start-up, the
// gameplay screen driven by scripts, and then what the sandbox record says about every ad — which
// placement asked, which ad unit served, what revenue went to analytics and to attribution.
//
// The main controller that starts the ads manager and opens the first screen is not part of this build
// yet; Session::Start does its ads part (initialise, preload the MREC, apply "require_internet") and then
// opens the gameplay screen through the direct start. A later launch is a new session on the settings
// store the earlier one left (its file is carried over).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ads/AdsUtils.h"
#include "ads/MRECAds.h"
#include "ads/TavroAdsManager.h"
#include "analytics/FirebaseRemoteConfigHelper.h"
#include "app/AnalyticsStartup.h"
#include "app/DirectStart.h"
#include "app/GameDevice.h"
#include "app/GameplayScript.h"
#include "app/ScriptPlayer.h"
#include "app/StartupScene.h"
#include "engine/app/Application.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "sandbox/Sandbox.h"
#include "sandbox/mediation/Mediation.h"
#include "sandbox/remoteconfig/RemoteConfig.h"
#include "shell/CheckNoInternet.h"
#include "tests/support/SandboxTesting.h"

namespace {

namespace TA = TavroGames::TavroAdsManager;
namespace med = sandbox::mediation;
using sandbox_testing::Query;
using Json = nlohmann::json;
using Rows = std::vector<std::vector<std::string>>;

int RunScript(engine::testing::TestWorld& w, const std::string& script, std::string* output) {
  facedrop_app::GameDevice device;
  std::ostringstream out;
  facedrop_app::ScriptPlayer player(w.runtime(), device, out);
  std::string error;
  if (!player.Parse(script, &error)) {
    *output = error;
    return 2;
  }
  const int status = player.Run();
  *output = out.str();
  return status;
}

double Now() { return engine::Time::realtimeSinceStartupAsDouble(); }

// The settings store as a launch leaves it on disk.
std::string SavedStore() {
  engine::Prefs::Save();
  engine::Prefs::Close();
  std::ifstream in(engine::Prefs::FilePath(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Session {
  // A first launch, or a later one on the store `previous` left.
  explicit Session(const std::string& previous = "") {
    if (previous.empty()) return;
    engine::Prefs::Close();
    std::ofstream(engine::Prefs::FilePath(), std::ios::binary) << previous;
  }
  ~Session() { facedrop_app::SetSandboxCommandLine("", "", ""); }
  engine::testing::TestWorld w;
  bool adsStarted = false;
  double adsStartedAt = -1;

  // `served` changes the served remote values; `sandboxProfile` names a shipped profile ("" = default).
  void Start(const std::string& face, const Json& served = Json::object(),
             const std::string& sandboxProfile = "") {
    facedrop_app::SetSandboxCommandLine(sandboxProfile, "", "--headless --start Gameplay:" + face);
    facedrop_app::BuildStartupScene();
    facedrop_app::RegisterGameplayScript();
    auto doc = engine::Resources::Load<nlohmann::ordered_json>("config/remote_config");
    ASSERT_TRUE(doc);
    nlohmann::ordered_json values = *doc;
    for (auto& [k, v] : served.items()) values[k] = v;
    sandbox::RemoteConfig::SetServedDocument(values);
    face_ = face;
    TA::TavroAdsManager::Instance()->Initialize([this](bool) {
      adsStarted = true;
      adsStartedAt = Now();
      MRECAds::PreloadMRecAds();
      CheckNoInternet::ApplyRequireInternet(
          Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper::GetBool("require_internet", true));
      std::string why;
      EXPECT_TRUE(facedrop_app::DirectStart("Gameplay:" + face_, &why)) << why;
    });
  }
  std::string Play(const std::string& script) {
    std::string out;
    EXPECT_EQ(RunScript(w, script, &out), 0) << out;
    return out;
  }
  std::string face_;
};

// The sandbox's mediation rows of one format and call, in order.
std::vector<med::RecordRow> Rows_(const std::string& format, const std::string& call) {
  return med::Mediation::Record(format, call);
}

std::vector<Json> Events(const std::string& name) {
  std::vector<Json> out;
  for (auto& r : Query("SELECT params FROM events WHERE name='" + name + "' ORDER BY seq"))
    out.push_back(Json::parse(r[0]));
  return out;
}

TEST(AdsScenario, SecondLaunchWithFillEverywhereShowsEachAdWhereTheGameAsksAndRecordsIt) {
  std::string store;
  {
    Session first;
    ASSERT_NO_FATAL_FAILURE(first.Start("s_1:Easy"));
    ASSERT_TRUE(first.w.RunUntil([&] { return first.adsStarted; }, 30));
    EXPECT_TRUE(Rows_("app_open", "show").empty()) << "no splash on the first launch";
    store = SavedStore();
  }
  Session s(store);
  ASSERT_NO_FATAL_FAILURE(s.Start("s_1:Easy"));
  // The splash app-open ad of a second launch, before any screen opens.
  ASSERT_TRUE(s.w.RunUntil([] { return med::Mediation::Fullscreen().has_value(); }, 30));
  EXPECT_EQ(med::Mediation::Fullscreen()->kind, med::AdKind::AppOpen);
  EXPECT_FALSE(s.adsStarted) << "start-up waits for the splash ad";
  ASSERT_TRUE(s.w.RunUntil([&] { return s.adsStarted; }, 30));

  // s_1 lost, then "Replay": at currentLevel 1 no interstitial.
  // Each result is watched to its end (the MREC comes up in its native-ad slot) before a button is pressed.
  s.Play("wait-screen Gameplay 10\npress TapToPlay\nplay none\nwait 1.5\n");
  EXPECT_EQ(AdsUtils::currentLevel, 1);
  const int opened = engine::ScreenManager::OpenCount("Gameplay");
  s.Play("press Replay\nwait 0.5\npress TapToPlay\n");
  EXPECT_EQ(engine::ScreenManager::OpenCount("Gameplay"), opened + 1) << "replayed at once";
  EXPECT_TRUE(Rows_("interstitial", "show").empty()) << "no interstitial at the first stage";
  // s_1 won: currentLevel 2. "Next" once the pacing since start-up allows an interstitial.
  s.Play("play perfect\nwait 1.5\n");
  EXPECT_EQ(AdsUtils::currentLevel, 2);
  auto* ads = TA::TavroAdsManager::Instance();
  ASSERT_TRUE(s.w.RunUntil([&] { return ads->HasEnoughTimePassedSinceLastInter(); }, 30));
  ASSERT_TRUE(s.w.RunUntil([&] { return ads->CanShowInterstitialAd("301"); }, 10));
  s.Play("press Next\n");
  ASSERT_TRUE(s.w.RunUntil([] { return !Rows_("interstitial", "revenue").empty(); }, 10));
  EXPECT_EQ(engine::ScreenManager::OpenCount("Gameplay"), opened + 2) << "the next stage opened";
  s.w.Advance(6);  // the ad closes, the banner refreshes

  // The record, ad by ad.
  ASSERT_EQ(Rows_("interstitial", "show").size(), 1u);
  const auto interRevenue = Rows_("interstitial", "revenue");
  ASSERT_EQ(interRevenue.size(), 1u);
  const auto paidInter = Events("paid_ad_interstitial");
  ASSERT_EQ(paidInter.size(), 1u);
  EXPECT_EQ(paidInter[0]["placement_id"], "301");
  EXPECT_EQ(paidInter[0]["ad_unit_id"], interRevenue[0].adUnit);
  EXPECT_DOUBLE_EQ(paidInter[0]["revenue_micros"].get<double>(),
                   interRevenue[0].detail["revenue"].get<double>() * 1e6);

  const auto openRevenue = Rows_("app_open", "revenue");
  ASSERT_EQ(openRevenue.size(), 1u);
  const auto paidOpen = Events("paid_ad_open_ads");
  ASSERT_EQ(paidOpen.size(), 1u);
  EXPECT_EQ(paidOpen[0]["placement_id"], "401");
  EXPECT_EQ(paidOpen[0]["ad_unit_id"], openRevenue[0].adUnit);

  ASSERT_FALSE(Rows_("banner", "create").empty()) << "the gameplay screen's banner";
  const auto paidBanner = Events("paid_ad_banner");
  ASSERT_FALSE(paidBanner.empty());
  EXPECT_EQ(paidBanner[0]["placement_id"], "101");
  EXPECT_EQ(paidBanner[0]["ad_unit_id"], Rows_("banner", "create")[0].adUnit);

  // Every paid impression of the four tracked formats reached attribution, with its placement.
  const size_t paid =
      paidInter.size() + paidOpen.size() + paidBanner.size() + Events("paid_ad_rewarded").size();
  const Rows attributed = Query("SELECT payload FROM attribution WHERE kind='revenue' ORDER BY seq");
  EXPECT_EQ(attributed.size(), paid + Events("paid_ad_MREC").size());
  double attributedTotal = 0, servedTotal = 0;
  for (auto& r : attributed) attributedTotal += Json::parse(r[0])["revenue"].get<double>();
  for (auto& r : med::Mediation::Record("", "revenue")) servedTotal += r.detail["revenue"].get<double>();
  EXPECT_NEAR(attributedTotal, servedTotal, 1e-12) << "what the SDK reported is what attribution got";
  EXPECT_EQ(Events("InterClose").size(), 1u);

  // The MREC was preloaded at start-up and shown on the result panel in place of the banner.
  ASSERT_FALSE(Rows_("mrec", "create").empty());
  EXPECT_EQ(Rows_("mrec", "create")[0].adUnit, MRECAds::adsId);
  EXPECT_FALSE(Rows_("mrec", "show").empty());
}

TEST(AdsScenario, OfflineWithoutRequiredInternetNavigationNeverWaitsPastTheTimeOuts) {
  // An earlier launch online fetched "require_internet" false and kept it in the cache.
  std::string store;
  {
    Session first;
    ASSERT_NO_FATAL_FAILURE(first.Start("s_1:Easy", Json{{"require_internet", false}}));
    ASSERT_TRUE(first.w.RunUntil([&] { return first.adsStarted; }, 30));
    store = SavedStore();
  }
  Session s(store);
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  ASSERT_NO_FATAL_FAILURE(s.Start("s_2:Easy"));
  ASSERT_TRUE(s.w.RunUntil([&] { return s.adsStarted; }, 30));
  // Start-up waits at most for the remote configuration (5 s), the network start (7 s) and the splash
  // ad of this second launch (7 s), which cannot load offline.
  EXPECT_LE(s.adsStartedAt, 5 + 7 + 7 + 0.5);
  EXPECT_TRUE(Rows_("app_open", "show").empty());
  s.Play("wait-screen Gameplay 10\npress TapToPlay\nplay perfect\n");
  ASSERT_GE(AdsUtils::currentLevel, 2);
  const int opened = engine::ScreenManager::OpenCount("Gameplay");
  const double pressed = Now();
  s.Play("press Next\n");
  ASSERT_TRUE(s.w.RunUntil([&] { return engine::ScreenManager::OpenCount("Gameplay") > opened; }, 10));
  EXPECT_LE(Now() - pressed, 7 + 0.5) << "an interstitial that cannot load waits at most its load time-out";
  EXPECT_TRUE(Rows_("interstitial", "show").empty());
  EXPECT_TRUE(Events("paid_ad_interstitial").empty());
  EXPECT_FALSE(Events("ad_error_load").empty()) << "the failed loads are tracked";
  EXPECT_FALSE(CheckNoInternet::Instance() && CheckNoInternet::Instance()->isShowing);
}

TEST(AdsScenario, OfflineWithRequiredInternetCoversTheGameUntilTheNetworkReturns) {
  Session s;
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  ASSERT_NO_FATAL_FAILURE(s.Start("s_1:Easy", Json{{"require_internet", true}}));
  ASSERT_TRUE(s.w.RunUntil([&] { return s.adsStarted; }, 30));
  const double started = s.adsStartedAt;
  ASSERT_TRUE(
      s.w.RunUntil([] { return CheckNoInternet::Instance() && CheckNoInternet::Instance()->isShowing; }, 5));
  EXPECT_LE(Now() - started, 3.0 + 0.1) << "the offline screen within one check interval";
  s.Play("wait 2\n");
  EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the game is frozen";
  s.Play("network on\nwait 3.5\n");
  EXPECT_FALSE(CheckNoInternet::Instance()->isShowing);
  EXPECT_GT(engine::Time::timeScale(), 0.f);
}

}  // namespace
