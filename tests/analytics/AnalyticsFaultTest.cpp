// The start-up flow on the real start-up scene when the analytics and remote-configuration services fail,
// throw, or answer later than every time-out, and when the services' listeners throw. The game always
// reaches the face list, and every continuation — analytics readiness, remote configuration ready, the
// ads manager's remote-configuration handler — is called exactly once.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "ads/AdsRemoteConfigManager.h"
#include "analytics/FirebaseManager.h"
#include "analytics/FirebaseRemoteConfigHelper.h"
#include "app/AnalyticsStartup.h"
#include "app/StartupScene.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"

namespace {
using Brevant::FirebaseManagerNS::FirebaseManager;
using Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper;

// The ads manager's handler of the remote configuration logs this at each call.
constexpr const char* kAdsHandlerLine = "Firebase RMCF success ";

// One start-up in a fresh world with a sandbox profile (a JSON text). `before` runs just before the scene
// is built, so what it subscribes comes ahead of the game's own subscribers.
struct StartUp {
  engine::testing::TestWorld w;
  int readyCalls = 0, fetchCalls = 0;
  std::optional<bool> ready, fetched;

  explicit StartUp(const std::string& profile, const std::function<void()>& before = {}) {
    std::string file;
    if (!profile.empty()) std::ofstream(file = (w.dataDir() / "profile.json").string()) << profile;
    facedrop_app::SetSandboxCommandLine(file, "", "--headless");
    if (before) before();
    FirebaseManager::CheckWaitForReady([this](const void*, bool ok) {
      ++readyCalls;
      ready = ok;
    });
    FirebaseRemoteConfigHelper::CheckAndHandleFetchConfig([this](const void*, bool ok) {
      ++fetchCalls;
      fetched = ok;
    });
    facedrop_app::BuildStartupScene();
  }
  ~StartUp() { facedrop_app::SetSandboxCommandLine("", "", ""); }
  StartUp(const StartUp&) = delete;
  StartUp& operator=(const StartUp&) = delete;

  bool RunToList(float seconds) {
    return w.RunUntil([] { return engine::ScreenManager::TopName() == "SelectFace"; }, seconds);
  }
};

struct ServiceCase {
  const char* name;
  const char* profile;
  bool ready;    // the readiness answer
  bool fetched;  // the remote configuration's answer
};

// "Slow" answers come at 15 s, after the face list has opened: past the 3.1 s readiness wait, the ads
// manager's 5 s wait for the remote configuration and its 7 s wait for the network.
const ServiceCase kServiceCases[] = {
    {"AnalyticsUnavailable", R"({"analytics": {"dependencyStatus": "UnavailableMissing"}})", false, false},
    {"AnalyticsCheckThrows", R"({"analytics": {"dependencyStatus": "exception"}})", false, false},
    {"AnalyticsSlowerThanEveryTimeOut", R"({"analytics": {"readyLatency": 15}})", true, true},
    {"RemoteConfigFails", R"({"remoteConfig": {"failure": "error", "errorCode": 3}})", true, false},
    {"RemoteConfigThrows", R"({"remoteConfig": {"failure": "exception"}})", true, false},
    {"RemoteConfigSlowerThanEveryTimeOut", R"({"remoteConfig": {"fetchLatency": 15}})", true, true},
    {"InstallationsTokenFails", R"({"installations": {"fail": true}})", true, true},
    {"SlowAnalyticsThenAThrowingFetch",
     R"({"analytics": {"readyLatency": 15}, "remoteConfig": {"failure": "exception"}})", true, false},
    {"Offline", R"({"offline": true})", true, false},
};

class ServiceFaults : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceFaults, TheGameStartsAndEveryContinuationRunsOnce) {
  const ServiceCase& c = GetParam();
  StartUp s(c.profile);
  ASSERT_TRUE(s.RunToList(20)) << "the game goes on";
  // Past every late answer, and a while longer for any second one.
  s.w.RunUntil([&] { return s.readyCalls > 0 && s.fetchCalls > 0 && s.w.LogCount(kAdsHandlerLine) > 0; }, 20);
  s.w.Advance(3);
  EXPECT_EQ(s.readyCalls, 1);
  EXPECT_EQ(s.ready, c.ready);
  EXPECT_EQ(s.fetchCalls, 1);
  EXPECT_EQ(s.fetched, c.fetched);
  EXPECT_EQ(s.w.LogCount(kAdsHandlerLine), 1) << "the ads manager hears the remote configuration once";
  EXPECT_EQ(TavroGames::TavroAdsManager::AdsRemoteConfigManager::IsFirebaseFeteched(), c.fetched);
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceFaults, ::testing::ValuesIn(kServiceCases),
                         [](const ::testing::TestParamInfo<ServiceCase>& i) { return i.param.name; });

TEST(ServiceListenerFaults, ThrowingListenersKeepNothingFromTheOthers) {
  int thrownReady = 0, thrownFetch = 0, thrownEvent = 0;
  StartUp s("", [&] {
    FirebaseManager::CheckWaitForReady([&](const void*, bool) {
      ++thrownReady;
      throw std::runtime_error("a readiness listener failed");
    });
    FirebaseRemoteConfigHelper::CheckAndHandleFetchConfig([&](const void*, bool) {
      ++thrownFetch;
      throw std::runtime_error("a fetch listener failed");
    });
    // A subscriber of the fetch event itself: the fetch then counts as failed and notifies again.
    FirebaseRemoteConfigHelper::onFetchComplete.Add([&](const void*, bool ok) {
      ++thrownEvent;
      if (ok) throw std::runtime_error("a fetch event subscriber failed");
    });
  });
  ASSERT_TRUE(s.RunToList(20));
  s.w.Advance(5);
  EXPECT_EQ(thrownReady, 1);
  EXPECT_EQ(thrownFetch, 1);
  EXPECT_EQ(s.readyCalls, 1);
  EXPECT_EQ(s.ready, true);
  EXPECT_EQ(s.fetchCalls, 1);
  EXPECT_EQ(s.fetched, true) << "answered with the fetch's result, not the failure that followed";
  EXPECT_EQ(s.w.LogCount("Fetching data..."), 1) << "the remote configuration heard readiness";
  EXPECT_EQ(s.w.LogCount(std::string(kAdsHandlerLine) + "True"), 1);
  EXPECT_EQ(s.w.LogCount(kAdsHandlerLine), 1);
  EXPECT_TRUE(TavroGames::TavroAdsManager::AdsRemoteConfigManager::IsFirebaseFeteched());
  EXPECT_GE(thrownEvent, 1);
}

}  // namespace
