// The start-up scene's ads part: the manager and a ticking dispatcher exist from the first frame.
#include "AdsTestSupport.h"
#include "ads/api/ThreadDispatcher.h"
#include "app/AdsStartup.h"
#include "engine/core/Statics.h"
#include "sandbox/Profile.h"
#include "sandbox/Sandbox.h"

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

TEST_F(AdsStartupTest, StandInFollowsTheSharedSandboxProfile) {
  const auto doc = nlohmann::ordered_json::parse(
      R"({"callbacksOnWorker": false, "mediation": {"initLatency": 3, "interstitial": {"fill": 0.5}}})");
  sandbox::Sandbox::SetProfile(sandbox::Profile::FromJson(doc, "test"));
  world->Step();
  EXPECT_EQ(med::Mediation::GetProfile().initLatency, 1.f) << "the fixture's own profile wins until a reset";
  engine::Statics::ResetAll();
  sandbox::Sandbox::SetProfile(sandbox::Profile::FromJson(doc, "test"));
  auto p = med::Mediation::GetProfile();
  EXPECT_EQ(p.initLatency, 3.f);
  EXPECT_FLOAT_EQ(p.format(med::AdKind::Interstitial).fillRate, 0.5f);
  EXPECT_EQ(p.callbackThread, med::CallbackThread::Main);
}

}  // namespace
}  // namespace ads_test
