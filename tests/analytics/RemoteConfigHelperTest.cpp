/*
 * Checks where a remote setting gets its value. Once a fetch has succeeded the service answers;
 * before that, or when it fails, the cache does if it is enabled, and the caller's default comes
 * last. The cache starts from what an earlier run stored in the preferences or, without that, from
 * an asset of default values, and a successful fetch rewrites it. The tests therefore put the
 * asset, the served document, the data folder and the sandbox profile in place before creating the
 * managers. They choose caller defaults that differ from the other sources, so the result shows
 * which one answered.
 */
#include <gtest/gtest.h>

#include "analytics/CacheRemoteConfig.h"
#include "analytics/FirebaseManager.h"
#include "analytics/FirebaseRemoteConfigHelper.h"
#include "engine/app/Application.h"
#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Templates.h"
#include "engine/testing/TestWorld.h"
#include "sandbox/Sandbox.h"
#include "sandbox/remoteconfig/RemoteConfig.h"
#include "tests/support/SandboxTesting.h"

using namespace Brevant::FirebaseManagerNS;
using Helper = FirebaseRemoteConfigHelper;
using Json = nlohmann::ordered_json;

namespace {

// The repeated key carries two different numbers to show which one wins, and "True" with a capital
// is not accepted as a boolean.
const char* DEFAULTS = R"({"configValues": [
  {"Key": "require_internet", "Data": "false"},
  {"Key": "show_ad_stage_played", "Data": "3"},
  {"Key": "show_ad_stage_played", "Data": "9"},
  {"Key": "broken_bool", "Data": "True"}
]})";

// Mixes typed values with text. The number in "big" is 2^32 + 1, one more than 32 bits can count,
// and "level_order" is absent from the defaults, so it tells the two sources apart.
const char* SERVED = R"({"require_internet": true, "ad_time_out": 7, "big": "4294967297", "ratio": 0.25,
                         "level_order": "2,1,3", "not_a_number": "seven"})";

class RemoteConfigHelperTest : public ::testing::Test {
 protected:
  // Runs before any manager exists, so the asset and the served document are there when the helper
  // first looks for them.
  RemoteConfigHelperTest() {
    overlay.fs->Add("DefaultConfigValue.json", DEFAULTS);
    sandbox::RemoteConfig::SetServedDocument(Json::parse(SERVED));
  }
  // The managers of the start-up scene; `cache` as the helper's setting.
  void Start(CacheSetting cache = CacheSetting::Yes) {
    ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
    auto* go = engine::Templates::Instantiate("FirebaseRemoteConfigHelper");
    ASSERT_TRUE(go);
    // Set after creation but before any step, and so before the first lookup that depends on it.
    go->GetComponent<Helper>()->_cacheConfig = cache;
  }
  void RunToFetchEnd() {
    // Stops at a result of either kind; the tests check separately whether the fetch succeeded.
    ASSERT_TRUE(w.RunUntil([] { return Helper::initSuccess().has_value(); }, 5));
  }
  void Offline() { engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable); }

  // Declared ahead of the overlay, so the overlay is built inside a live world and removed before
  // that world ends.
  engine::testing::TestWorld w;
  sandbox_testing::AssetOverlay overlay;
};

}  // namespace

TEST_F(RemoteConfigHelperTest, BeforeAnyFetchTheCacheOrTheDefaultAnswers) {
  // No time runs in this test, so the fetch has no result and the lookups cannot be answered by
  // the service.
  Start(CacheSetting::Yes);
  EXPECT_FALSE(Helper::GetBool("require_internet", true)) << "the default-values asset says false";
  EXPECT_EQ(Helper::GetInt("show_ad_stage_played", 1), 3) << "a repeated default keeps its first value";
  EXPECT_TRUE(
      w.LogContains("the key \"show_ad_stage_played\" is listed more than once", engine::LogLevel::Warning));
  EXPECT_EQ(Helper::GetString("level_order", "fallback"), "fallback") << "not in the cache";
  EXPECT_TRUE(Helper::GetBool("broken_bool", true)) << "\"True\" is not a cached boolean";
  EXPECT_TRUE(w.LogContains("Cant Get Remote Config Value For Key: broken_bool Return Default Value",
                            engine::LogLevel::Error));
  // One line for each of the four lookups above, at the least.
  EXPECT_GE(w.LogCount("Firebase Remote has not initialized successfully."), 4);

  // The setting is read at lookup time, so changing it on the live helper affects the next call.
  // The same two keys now return the caller's values, true and 1.
  Helper::instance()->_cacheConfig = CacheSetting::No;
  EXPECT_TRUE(Helper::GetBool("require_internet", true)) << "without the cache the caller's default";
  EXPECT_EQ(Helper::GetInt("show_ad_stage_played", 1), 1);
}

TEST_F(RemoteConfigHelperTest, AfterTheFetchTheServiceAnswersAndTheCacheHoldsEveryActiveKeyAsText) {
  Start();
  std::vector<bool> notified;
  Helper::CheckAndHandleFetchConfig([&](const void*, bool ok) { notified.push_back(ok); });
  RunToFetchEnd();
  EXPECT_EQ(notified, std::vector<bool>{true});
  EXPECT_TRUE(w.LogContains("Firebase ready: True"));
  EXPECT_TRUE(w.LogContains("Fetching data..."));
  EXPECT_TRUE(w.LogContains("Fetch async done"));
  EXPECT_FALSE(Helper::instance()->firebaseInstanceId.empty());
  // The caller's default is the opposite of the served value, so a true here comes from the
  // service.
  EXPECT_TRUE(Helper::GetBool("require_internet", false));
  EXPECT_EQ(Helper::GetInt("ad_time_out", 0), 7);
  // 4294967297 is 2^32 + 1, and keeping the low 32 bits leaves 1.
  EXPECT_EQ(Helper::GetInt("big", 0), 1) << "the low 32 bits";
  EXPECT_FLOAT_EQ(Helper::GetFloat("ratio", 0), 0.25f);
  // After a successful fetch an unknown key no longer falls back to the caller's default: text
  // gives an empty string and the integer lookup below gives 0.
  EXPECT_EQ(Helper::GetString("undefined_key", "default"), "")
      << "the service's static value, not the caller's";
  EXPECT_EQ(Helper::GetInt("undefined_key", 5), 0);
  // Here the key exists but its text is not a number, and that case does return the caller's 5,
  // with a log line.
  EXPECT_EQ(Helper::GetInt("not_a_number", 5), 5);
  EXPECT_TRUE(w.LogContains("Cant Get Remote Config Value For Key: not_a_number Return Default Value"));
  // The fetch replaces the cache instead of adding to it: keys found just in the defaults, such as
  // show_ad_stage_played, are gone. Values are stored as text in the served order, so true becomes
  // "true" and 7 becomes "7".
  EXPECT_EQ(engine::Prefs::GetString(CacheRemoteConfig::PREF_KEY),
            R"({"configData":{"require_internet":{"Key":"require_internet","Data":"true"},)"
            R"("ad_time_out":{"Key":"ad_time_out","Data":"7"},"big":{"Key":"big","Data":"4294967297"},)"
            R"("ratio":{"Key":"ratio","Data":"0.25"},"level_order":{"Key":"level_order","Data":"2,1,3"},)"
            R"("not_a_number":{"Key":"not_a_number","Data":"seven"}}})");
  int late = 0;
  Helper::CheckAndHandleFetchConfig([&](const void*, bool ok) { late += ok; });
  EXPECT_EQ(late, 1) << "at once once the result is known";
}

// The cache survives the process: the next launch, offline, answers from it (not from the defaults).
TEST(RemoteConfigCache, NextOfflineRunAnswersFromTheStoredCache) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("facedrop-rcc-" + std::to_string(::getpid()));
  for (int run = 0; run < 2; ++run) {
    // A new world per pass stands for a new launch; the shared data folder is what carries the
    // cache from the first to the second.
    engine::testing::TestWorld w;
    sandbox_testing::AssetOverlay overlay;
    overlay.fs->Add("DefaultConfigValue.json", DEFAULTS);
    // Pointed at the shared folder before the managers are created, so they read and write the
    // cache there.
    engine::DataFolder::Set(dir);
    sandbox::RemoteConfig::SetServedDocument(Json::parse(SERVED));
    if (run == 1) engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
    ASSERT_TRUE(engine::Templates::Instantiate("FirebaseRemoteConfigHelper"));
    ASSERT_TRUE(w.RunUntil([] { return Helper::initSuccess().has_value(); }, 5));
    // The first pass fetches successfully, and the second is offline and fails.
    EXPECT_EQ(*Helper::initSuccess(), run == 0);
    // The default asset says false for this key and does not list level_order, so in the second
    // pass both answers can come from the stored cache alone.
    EXPECT_TRUE(Helper::GetBool("require_internet", false)) << "run " << run;
    EXPECT_EQ(Helper::GetString("level_order", ""), "2,1,3") << "run " << run;
  }
  std::filesystem::remove_all(dir);
}

TEST_F(RemoteConfigHelperTest, AnUnreadableStoredCacheIsDroppedAndRebuiltFromTheDefaults) {
  // Valid JSON of the wrong shape: the entry is a bare number where an object with a key and data
  // belongs.
  engine::Prefs::SetString(CacheRemoteConfig::PREF_KEY, R"({"configData": {"k": 5}})");
  Start();
  EXPECT_FALSE(Helper::GetBool("require_internet", true));
  EXPECT_TRUE(w.LogContains("the stored \"REMOTE_CONFIG_CACHE\" cannot be read", engine::LogLevel::Error));
  // The bad text is removed from the preferences, and the cache rebuilt from the defaults is not
  // written back by a lookup.
  EXPECT_FALSE(engine::Prefs::HasKey(CacheRemoteConfig::PREF_KEY));
  std::string error;
  // Reports failure through its result and the error text, not by throwing.
  EXPECT_FALSE(CacheRemoteConfig::FromJson("not json", &error));
  EXPECT_NE(error.find("not JSON"), std::string::npos);
}

TEST_F(RemoteConfigHelperTest, AThrowingSubscriberIsReportedWithoutASecondNotification) {
  Start();
  std::vector<bool> seen, after;
  // Throws on success alone. If the throw were mistaken for a failed fetch, a second call with
  // false would follow and show up in both vectors.
  Helper::onFetchComplete.Add([&](const void*, bool ok) {
    seen.push_back(ok);
    if (ok) throw std::runtime_error("subscriber failed");
  });
  Helper::onFetchComplete.Add([&](const void*, bool ok) { after.push_back(ok); });
  RunToFetchEnd();
  // One more step, so that a late second notification would have had time to arrive.
  w.Step();
  EXPECT_EQ(seen, (std::vector<bool>{true}));
  EXPECT_EQ(after, (std::vector<bool>{true})) << "the subscriber after it hears the fetch once";
  // The fetch itself succeeded, so a subscriber's exception does not change the recorded result.
  EXPECT_EQ(Helper::initSuccess(), true);
  EXPECT_TRUE(w.LogContains("std::runtime_error: subscriber failed", engine::LogLevel::Warning));
  EXPECT_FALSE(
      w.LogContains("Fetch async failed. Either because Firebase fetch failed or an exception was thrown in "
                    "callbacks"));
}

TEST_F(RemoteConfigHelperTest, FetchErrorsTakeTheirPaths) {
  // Describes the failure the sandbox plays and the traces it should leave. Code 1 becomes an
  // analytics event carrying the server's message, code 3 a crash-log line plus a non-fatal
  // report, and a thrown exception a non-fatal report alone.
  struct Case {
    std::string failure;
    int code;
    const char* event;     // the analytics event expected, or nullptr
    const char* crashLog;  // the crash-report line expected, or nullptr
  } cases[] = {
      {"error", 1, R"(FirebaseRCH_Fetch_ErrorCode_1 {"message":"server said no"})", nullptr},
      {"error", 3, nullptr, R"({"message":"Firebase Error: code 3, server said no"})"},
      {"exception", 0, nullptr, nullptr},
  };
  for (auto& c : cases) {
    // A world and overlay per row, because the event and crash counts below assume records that
    // start out empty.
    engine::testing::TestWorld run;
    sandbox_testing::AssetOverlay o;
    sandbox::Profile p;
    p.remoteConfig.failure = c.failure;
    p.remoteConfig.errorCode = c.code;
    p.remoteConfig.errorMessage = "server said no";
    sandbox::Sandbox::SetProfile(p);
    ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
    ASSERT_TRUE(engine::Templates::Instantiate("FirebaseRemoteConfigHelper"));
    // Stays empty until the callback runs, so the wait below ends on any answer, including false.
    std::optional<bool> result;
    Helper::CheckAndHandleFetchConfig([&](const void*, bool ok) { result = ok; });
    ASSERT_TRUE(run.RunUntil([&] { return result.has_value(); }, 5)) << c.failure << c.code;
    EXPECT_EQ(result, false);
    EXPECT_EQ(Helper::initSuccess(), false);
    const auto events = sandbox_testing::EventLines();
    if (c.event)
      EXPECT_EQ(events, std::vector<std::string>{c.event});
    else
      EXPECT_TRUE(events.empty());
    const auto logs = sandbox_testing::Query("SELECT payload FROM crash WHERE kind='log'");
    if (c.crashLog) {
      ASSERT_EQ(logs.size(), 1u);
      EXPECT_EQ(logs[0][0], c.crashLog);
    } else {
      EXPECT_TRUE(logs.empty());
    }
    // Code 1 is the one row without a non-fatal report, as it was sent as an event instead.
    EXPECT_EQ(sandbox_testing::Query("SELECT 1 FROM crash WHERE kind='nonfatal'").size(),
              c.code == 1 ? 0u : 1u);
    if (c.failure == "error") {
      EXPECT_TRUE(run.LogContains("Firebase Error: code " + std::to_string(c.code) + ", server said no",
                                  engine::LogLevel::Warning));
    }
    // A false answer adds 1 and a true one 100, so 1 means a single call with false.
    int late = 0;
    Helper::CheckAndHandleFetchConfig([&](const void*, bool ok) { late += ok ? 100 : 1; });
    EXPECT_EQ(late, 1) << "after a failed fetch: at once, with false";
  }
}

// A development build always asks the server; a release build is answered from a fetch younger than 12 h.
TEST(RemoteConfigExpiration, ReleaseBuildsReuseAFetchYoungerThanTwelveHours) {
  const auto dir = std::filesystem::temp_directory_path() / ("facedrop-rce-" + std::to_string(::getpid()));
  for (bool release : {false, true}) {
    // Cleared for each build kind, so the fetch stored by the development passes cannot answer the
    // release ones.
    std::filesystem::remove_all(dir);
    for (int run = 0; run < 2; ++run) {
      engine::testing::TestWorld w;
      engine::DataFolder::Set(dir);
      engine::Application::SetDebugBuild(!release);
      // Without a network the second pass can succeed only through the fetch stored by the first.
      if (run == 1) engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
      ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
      ASSERT_TRUE(engine::Templates::Instantiate("FirebaseRemoteConfigHelper"));
      ASSERT_TRUE(w.RunUntil([] { return Helper::initSuccess().has_value(); }, 5));
      // Of the four passes, just the second development one fails: it insists on asking the server
      // and cannot reach it. The second release pass reuses the stored fetch.
      EXPECT_EQ(*Helper::initSuccess(), run == 0 || release)
          << (release ? "release" : "development") << " run " << run;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(RemoteConfigHelperTest, WithoutFirebaseNoFetchHappensAndEarlyCallbacksHearFalseOnce) {
  // The failing status is set before Start(), so the manager's check finds it and the helper
  // learns that the services are unavailable.
  sandbox::Profile p;
  p.analytics.dependencyStatus = "UnavailableMissing";
  sandbox::Sandbox::SetProfile(p);
  int early = 0;
  // Subscribes before either manager exists. The sum must end at 1, meaning one call, with false.
  Helper::CheckAndHandleFetchConfig([&](const void*, bool ok) { early += ok ? 100 : 1; });
  Start();
  w.Advance(3);
  EXPECT_EQ(Helper::initSuccess(), false);
  EXPECT_EQ(early, 1) << "told that no fetch will come, rather than left waiting";
  EXPECT_FALSE(w.LogContains("Fetching data..."));
  // The caller passes true and the default asset says false, so the answer comes from the cache.
  EXPECT_FALSE(Helper::GetBool("require_internet", true)) << "the cache answers for the whole run";
  std::optional<bool> late;
  // The outcome is already known, so this callback runs inside the call, with no time advanced.
  Helper::CheckAndHandleFetchConfig([&](const void*, bool ok) { late = ok; });
  EXPECT_EQ(late, false);
}

TEST_F(RemoteConfigHelperTest, WithoutAHelperATemporaryOneIsCreated) {
  // Start() is not called here; the lookup itself creates the helper. The asset's false would win
  // if the cache were on, so getting the caller's true shows that it is off.
  EXPECT_TRUE(Helper::GetBool("require_internet", true)) << "the temporary helper has no cache";
  EXPECT_TRUE(w.LogContains("No FirebaseRemoteConfigHelper instance found, new instance will be created.",
                            engine::LogLevel::Warning));
  // The temporary helper stays on as the instance after the lookup that created it.
  ASSERT_TRUE(Helper::instance());
  EXPECT_EQ(Helper::instance()->gameObject()->name(), "FirebaseRemoteConfigHelper Temp");
  EXPECT_EQ(Helper::instance()->_cacheConfig, CacheSetting::No);
}
