// The start-up scene's ads part: the manager and a ticking dispatcher exist from the first frame.
#include "AdsTestSupport.h"
#include "ads/api/ThreadDispatcher.h"
#include "app/AdsStartup.h"

#include <fstream>

namespace ads_test {
namespace {

class AdsStartupTest : public AdsTest {};

TEST_F(AdsStartupTest, AddsTheManagerWithATickingDispatcher) {
  facedrop_app::AddAdsManager();
  auto* m = TA::TavroAdsManager::Existing();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TA::ThreadDispatcher::Instance()->gameObject(), m->gameObject());
  int ran = 0;
  TA::ThreadDispatcher::ExecuteOnMainThread([&] { ++ran; });
  world->Step();
  EXPECT_EQ(ran, 1);
  facedrop_app::AddAdsManager();  // a second call finds the same manager
  EXPECT_EQ(world->world().FindObjectsOfType<TA::TavroAdsManager>(true).size(), 1u);
}

TEST_F(AdsStartupTest, SandboxProfileFromAFileSection) {
  const auto file = world->dataDir() / "sandbox.json";
  {
    std::ofstream out(file);
    out << R"({"callbacksOnWorker": false, "analytics": {}, "mediation": {"initLatency": 3, "interstitial": {"fill": 0.5}}})";
  }
  facedrop_app::ConfigureMediationSandbox(file.string());
  auto p = med::Mediation::GetProfile();
  EXPECT_EQ(p.initLatency, 3.f);
  EXPECT_FLOAT_EQ(p.format(med::AdKind::Interstitial).fillRate, 0.5f);
  EXPECT_EQ(p.callbackThread, med::CallbackThread::Main);
  facedrop_app::ConfigureMediationSandbox((world->dataDir() / "missing.json").string());
  EXPECT_TRUE(world->LogContains("sandbox profile: cannot read", engine::LogLevel::Error));
  med::Mediation::Configure(med::Profile{});  // leave the process default as it was
}

}  // namespace
}  // namespace ads_test
