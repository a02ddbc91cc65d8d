// Two launches of the ads start-up on the shipped assets and one data folder, drawn by the headless
// renderer: no splash on the first launch, the splash app-open ad on the second, then an interstitial
// and the banner on screen. Screenshots go to FACEDROP_TEST_SHOTS when it is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "ads/TavroAdsManager.h"
#include "app/AdsStartup.h"
#include "app/StartupScene.h"
#include "engine/app/Application.h"
#include "engine/app/Runtime.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/resources/Resources.h"
#include "engine/time/Time.h"
#include "sandbox/mediation/Mediation.h"
#include "tests/support/SandboxTesting.h"

namespace {
namespace TA = TavroGames::TavroAdsManager;
namespace med = sandbox::mediation;

class Launch {
 public:
  explicit Launch(const std::filesystem::path& dataDir) {
    engine::Statics::ResetAll();
    engine::Resources::SetFileSystem(nullptr);  // the shipped assets
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    engine::Runtime::Options o;
    o.dataDir = dataDir;
    runtime = std::make_unique<engine::Runtime>(o);
    render = engine::RenderSystem::CreateHeadless(540, 960);
    render->Attach(runtime->world());
    facedrop_app::BuildStartupScene();  // the analytics managers and the sandbox, as the game starts
    facedrop_app::AddAdsManager();
    ads = TA::TavroAdsManager::Instance();
  }
  ~Launch() {
    render->Detach();
    render.reset();
    runtime.reset();
    engine::Statics::ResetAll();
  }
  bool RunUntil(const std::function<bool()>& pred, double seconds) {
    const double end = engine::Time::realtimeSinceStartupAsDouble() + seconds;
    while (!pred()) {
      if (engine::Time::realtimeSinceStartupAsDouble() > end) return false;
      runtime->Step();
    }
    return true;
  }
  void Shot(const char* name) {
    if (const char* dir = std::getenv("FACEDROP_TEST_SHOTS"))
      render->Screenshot(std::filesystem::path(dir) / name);
  }

  std::unique_ptr<engine::Runtime> runtime;
  std::unique_ptr<engine::RenderSystem> render;
  TA::TavroAdsManager* ads = nullptr;
};

TEST(AdsLaunch, SplashAppOpenOnTheSecondLaunchThenInterstitialAndBanner) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "facedrop-ads-launch-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::filesystem::path dataDir = tmpl;
  engine::Log::SetConsoleEnabled(std::getenv("FACEDROP_TEST_LOG") != nullptr);
  {
    Launch first(dataDir);
    bool done = false;
    first.ads->Initialize([&](bool) { done = true; });
    ASSERT_TRUE(first.RunUntil([&] { return done; }, 30));
    EXPECT_TRUE(med::Mediation::Record("app_open", "show").empty()) << "no splash on the first launch";
    EXPECT_EQ(first.ads->splashOpenSetting.AppOpenAdPlacementID, "401")
        << "configured from the shipped asset";
  }
  {
    Launch second(dataDir);
    EXPECT_EQ(engine::Prefs::GetInt("SESSION_COUNT"), 1);
    bool done = false;
    second.ads->Initialize([&](bool) { done = true; });
    ASSERT_TRUE(second.RunUntil([] { return med::Mediation::Fullscreen().has_value(); }, 30));
    EXPECT_EQ(med::Mediation::Fullscreen()->kind, med::AdKind::AppOpen);
    EXPECT_FALSE(done) << "start-up waits for the splash ad";
    second.Shot("launch2_splash_app_open.png");
    ASSERT_TRUE(second.RunUntil([&] { return done; }, 30));
    EXPECT_EQ(engine::Prefs::GetInt("SESSION_COUNT"), 2);

    second.ads->ShowBanner("101", false, TavroGames::TavroAdsManager::API::BannerSize::FullBanner,
                           TavroGames::TavroAdsManager::API::BannerPosition::Bottom);
    ASSERT_TRUE(second.RunUntil([&] { return second.ads->CanShowInterstitialAd("301"); }, 30));
    second.RunUntil([] { return false; }, 0.5);
    second.Shot("launch2_banner.png");
    int closed = 0;
    second.ads->ShowInterstitial("301", [&] { ++closed; });
    ASSERT_TRUE(second.RunUntil([] { return med::Mediation::Fullscreen().has_value(); }, 5));
    EXPECT_EQ(closed, 1) << "handed back at the display";
    second.Shot("launch2_interstitial.png");
    ASSERT_TRUE(second.RunUntil([] { return !med::Mediation::Fullscreen().has_value(); }, 10));
    EXPECT_TRUE(second.ads->IsBannerOn());
    // The run can be audited ad by ad in the sandbox record.
    const auto rows = sandbox_testing::Query(
        "SELECT format, call FROM mediation WHERE session = (SELECT MAX(id) FROM sessions) ORDER BY seq");
    std::vector<std::string> calls;
    for (auto& r : rows) calls.push_back(r[0] + ":" + r[1]);
    auto has = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) != calls.end(); };
    EXPECT_TRUE(has(":init") && has(":initialized") && has(":user_id"));
    EXPECT_TRUE(has("app_open:displayed") && has("app_open:hidden"));
    EXPECT_TRUE(has("banner:create") && has("banner:revenue"));
    EXPECT_TRUE(has("interstitial:displayed") && has("interstitial:revenue"));
  }
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
}

}  // namespace
