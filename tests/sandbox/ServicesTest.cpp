/*
 * Checks the analytics, remote config and attribution services of the sandbox, mostly through what
 * they hand back and what they leave in the record. The services are reached through static
 * functions and shared instances, so a test first builds a TestWorld, then sets the profile or the
 * served document, and only then makes its calls. Latencies pass as the test drives the world, and
 * a remote value is read only after a fetch and an activation have both ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "engine/app/Application.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/prefs/DataFolder.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "sandbox/Sandbox.h"
#include "sandbox/analytics/Analytics.h"
#include "sandbox/attribution/Attribution.h"
#include "sandbox/remoteconfig/RemoteConfig.h"
#include "tests/support/SandboxTesting.h"

using namespace sandbox;
using Json = nlohmann::ordered_json;

// ---- analytics

TEST(AnalyticsService, NotesEveryRuleTheLiveServiceEnforces) {
  const std::string s40(40, 'a'), s41(41, 'a');
  // The pairs sit on both sides of a limit: a name of 40 characters passes and 41 is dropped, a
  // value of 100 passes and 101 is cut. A cut value keeps its parameter, while a bad name loses
  // the parameter or the event.
  struct Case {
    std::string name;
    std::vector<Parameter> params;
    std::string note;  // "" = passes
  } cases[] = {
      {"level_up", {{"face", "s_1"}, {"count", 3}, {"ratio", 0.5}}, ""},
      {"a", {}, ""},  // one letter is a valid name for the service
      {s40, {}, ""},
      {s41, {}, "event name has 41 characters, more than 40 (dropped)"},
      {"", {}, "event name is empty (dropped)"},
      {"1st",
       {},
       "event name must start with a letter and hold only letters, digits and underscores (dropped)"},
      {"ad-click",
       {},
       "event name must start with a letter and hold only letters, digits and underscores (dropped)"},
      {"firebase_open", {}, "event name uses the reserved prefix 'firebase_' (dropped)"},
      {"ok", {{"ga_id", "x"}}, "parameter 'ga_id' uses the reserved prefix 'ga_' (dropped)"},
      {"ok", {{s41, 1}}, "parameter '" + s41 + "' name has 41 characters, more than 40 (dropped)"},
      {"ok", {{"v", std::string(100, 'x')}}, ""},
      {"ok", {{"v", std::string(101, 'x')}}, "parameter 'v' value has 101 characters, more than 100 (cut)"},
  };
  for (auto& c : cases) EXPECT_EQ(Analytics::Validate(c.name, c.params), c.note) << c.name;
  std::vector<Parameter> many;
  // Names run from p0 to p25, one more than the limit.
  for (int i = 0; i < 26; ++i) many.emplace_back("p" + std::to_string(i), i);
  EXPECT_EQ(Analytics::Validate("many", many), "26 parameters, more than 25 (the rest dropped)");
  // Several faults are joined by "; " in one note, the event name's first and the parameters'
  // after it.
  EXPECT_EQ(
      Analytics::Validate("google_x", {{"firebase_y", 1}}),
      "event name uses the reserved prefix 'google_' (dropped); parameter 'firebase_y' uses the reserved "
      "prefix 'firebase_' (dropped)");
}

TEST(AnalyticsService, ParametersKeepTheirOrderAndTypes) {
  // "z" comes before "a", so the order given is kept and not sorted, and a null pointer becomes a
  // JSON null.
  EXPECT_EQ(Analytics::ParametersJson({{"z", "text"}, {"a", 7}, {"m", 0.0025}, {"none", nullptr}}),
            R"({"z":"text","a":7,"m":0.0025,"none":null})");
}

// ---- remote config

TEST(RemoteConfigService, ConvertsLikeTheVendor) {
  for (const char* t : {"1", "true", "TRUE", "t", "Yes", "y", "on"})
    EXPECT_EQ(RemoteConfig::ParseBoolean(t), true) << t;
  for (const char* f : {"0", "false", "False", "f", "no", "N", "off", ""})
    EXPECT_EQ(RemoteConfig::ParseBoolean(f), false) << f;
  // The whole text has to match a known word. "yes please" only begins with one and " true" has a
  // leading space, so both give no answer, which is different from false.
  for (const char* x : {"2", "yes please", "nope", " true"})
    EXPECT_EQ(RemoteConfig::ParseBoolean(x), std::nullopt) << x;
  const ConfigValue remote{"42", ValueSource::RemoteValue};
  EXPECT_EQ(remote.LongValue(), 42);
  EXPECT_DOUBLE_EQ(remote.DoubleValue(), 42);
  // Being a number is not enough for a boolean: "42" converts to a long and a double but is none
  // of the accepted words.
  EXPECT_THROW((void)remote.BooleanValue(), FormatException);
  // A fraction is refused as a long and not shortened to 1.
  EXPECT_THROW((void)ConfigValue({"1.5", ValueSource::RemoteValue}).LongValue(), FormatException);
  EXPECT_THROW((void)ConfigValue({"", ValueSource::RemoteValue}).DoubleValue(), FormatException);
  // The same empty text behaves differently by source: as a remote value it throws when read as a
  // number, while as a static value it stands for an undefined key and gives zero or false.
  const ConfigValue undefined{"", ValueSource::StaticValue};
  EXPECT_EQ(undefined.StringValue(), "");
  EXPECT_EQ(undefined.LongValue(), 0);
  EXPECT_EQ(undefined.DoubleValue(), 0);
  EXPECT_FALSE(undefined.BooleanValue());
}

TEST(RemoteConfigService, ServesTheDocumentAsTexts) {
  const auto values = RemoteConfig::ServedValues(
      Json::parse(R"({"s": "text", "b": true, "i": 7, "f": 0.5, "o": {"k": [1, 2]}, "n": null})"));
  // Objects are served as compact JSON text, and a null member is left out altogether instead of
  // becoming an empty text.
  EXPECT_EQ(values,
            (ConfigEntries{{"s", "text"}, {"b", "true"}, {"i", "7"}, {"f", "0.5"}, {"o", R"({"k":[1,2]})"}}));
}

// What one run of the service gives: the fetch outcome and the active value of a key.
struct FetchOutcome {
  bool ok;
  std::string error;
  std::string value;
  ValueSource source;
};
// Runs a fetch, an activation and a read of "k" in that order. Activation is tried even after a
// failed fetch, so value and source show what a player would still be served. A fetch that does
// not end within the limit of 10 gives ok false with an empty error.
FetchOutcome FetchOnce(engine::testing::TestWorld& w, double expiration) {
  auto& rc = RemoteConfig::DefaultInstance();
  auto fetch = rc.FetchAsync(expiration);
  w.RunUntil([&] { return fetch->IsCompleted(); }, 10);
  FetchOutcome out{fetch->IsCompletedSuccessfully(), "", "", ValueSource::StaticValue};
  // Rethrowing is the way to reach the type behind the stored exception. One with an error code
  // gets a "code N: " prefix, so tests can tell "code 1: nope" from a plain "nope".
  if (auto e = fetch->Exception()) try {
      std::rethrow_exception(e);
    } catch (const FirebaseException& fe) {
      out.error = "code " + std::to_string(fe.ErrorCode()) + ": " + fe.what();
    } catch (const std::exception& ex) {
      out.error = ex.what();
    }
  auto act = rc.ActivateAsync();
  w.RunUntil([&] { return act->IsCompleted(); }, 10);
  const auto v = rc.GetValue("k");
  out.value = v.text;
  out.source = v.source;
  return out;
}

TEST(RemoteConfigService, ThrottledFetchIsServedFromTheLastFetchAcrossLaunchesEvenOffline) {
  // The folder belongs to the test and not to a world, so it outlives the first world and carries
  // the last fetch to the second. The process id in its name keeps test processes running at the
  // same time apart.
  const auto dir = std::filesystem::temp_directory_path() / ("facedrop-rc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    engine::testing::TestWorld w;
    // Comes after the world is built, because the world has a data folder of its own.
    engine::DataFolder::Set(dir);
    RemoteConfig::SetServedDocument(Json{{"k", "v1"}});
    const double start = engine::Time::realtimeSinceStartupAsDouble();
    // Twelve hours is 43200 seconds. The folder is still empty, so even this long expiration needs
    // a real fetch, which the latency check below confirms.
    const auto o = FetchOnce(w, 12 * 3600);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.value, "v1");
    EXPECT_EQ(o.source, ValueSource::RemoteValue);
    EXPECT_GE(engine::Time::realtimeSinceStartupAsDouble() - start, 0.8) << "the fetch latency";
  }
  {
    engine::testing::TestWorld w;  // the next launch, offline, with new values on the server
    engine::DataFolder::Set(dir);
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    RemoteConfig::SetServedDocument(Json{{"k", "v2"}});
    // The fetch of the first launch is younger than twelve hours, so it answers with "v1" although
    // the device is offline and the server already holds "v2".
    const auto cached = FetchOnce(w, 12 * 3600);
    EXPECT_TRUE(cached.ok) << cached.error;
    EXPECT_EQ(cached.value, "v1");
    // With an expiration of 0 no earlier fetch is fresh enough, so the missing network shows.
    const auto fresh = FetchOnce(w, 0);  // a development build always goes to the server
    EXPECT_FALSE(fresh.ok);
    EXPECT_EQ(fresh.error, "code 2: Remote Config fetch failed: the device is offline");
  }
  std::filesystem::remove_all(dir);
}

// Experiments: the arm follows the installation (stable across launches, independent between experiments,
// in the arms' shares), the player is served the arm's values, and a malformed experiment is left out
// while the document's values are still served.
TEST(RemoteConfigService, ExperimentArmsFollowTheInstallationAndServeTheirValues) {
  int firstHalf = 0, both = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    const std::string id = "install-" + std::to_string(i);
    EXPECT_EQ(RemoteConfig::Bucket(id, "a"), RemoteConfig::Bucket(id, "a"));
    const bool a = RemoteConfig::Bucket(id, "a") < 0.5, b = RemoteConfig::Bucket(id, "b") < 0.5;
    firstHalf += a;
    both += a && b;
  }
  // The ids are fixed, so the result is the same on every run. For 4000 fair draws one standard
  // deviation is about 0.008, which makes 0.03 nearly four of them.
  EXPECT_NEAR(double(firstHalf) / n, 0.5, 0.03);
  // Independent halves overlap in 0.5 * 0.5 = 0.25. A bucket that ignored the experiment's name
  // would give 0.5 here.
  EXPECT_NEAR(double(both) / n, 0.25, 0.03) << "arms of two experiments must not go together";

  const Json doc = Json::parse(R"({"k": "base", "other": "o",
      "experiments": [{"name": "pace", "arms": [{"name": "slow", "share": 0.5, "values": {"k": "slow"}},
                                                {"name": "fast", "share": 0.5, "values": {"k": "fast"}}]},
                      {"name": "broken", "arms": [{"name": "x", "share": 2}]}]})");
  const auto dir = std::filesystem::temp_directory_path() / ("facedrop-rcx-" + std::to_string(::getpid()));
  std::map<std::string, int> served;
  for (int player = 0; player < 12; ++player) {
    // Emptying the folder is what makes a new installation; the inner loop leaves it alone, so its
    // second pass is a later launch of the same one.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string first;
    for (int launch = 0; launch < 2; ++launch) {
      engine::testing::TestWorld w;
      // Player 3, for example, gets seed 103 and then 1103. An id drawn again at the second launch
      // could land in the other arm and fail the check below.
      engine::Random::SetSeed(static_cast<uint64_t>(100 + player + 1000 * launch));  // a new id if not kept
      engine::DataFolder::Set(dir);
      RemoteConfig::SetServedDocument(doc);
      // The share of 2 makes "broken" the rejected one, while "pace" and the plain key "other"
      // still work.
      EXPECT_EQ(RemoteConfig::RejectedExperiments(), 1);
      EXPECT_EQ(RemoteConfig::Experiments().size(), 1u);
      const auto o = FetchOnce(w, 0);
      ASSERT_TRUE(o.ok) << o.error;
      const auto arms = RemoteConfig::Arms();
      ASSERT_EQ(arms.size(), 1u);
      // Each arm in the document serves its own name as "k", so the value can be compared with the
      // arm directly.
      EXPECT_EQ(o.value, arms[0].second) << "the player is served the arm's value";
      EXPECT_EQ(RemoteConfig::DefaultInstance().GetValue("other").text, "o");
      if (launch == 0) first = arms[0].second;
      EXPECT_EQ(arms[0].second, first) << "a later launch keeps the installation's arm";
    }
    ++served[first];
  }
  // Only asks that both arms occur; twelve installations are too few to check the shares.
  EXPECT_EQ(served.size(), 2u) << "twelve installations fall in both arms";
  std::filesystem::remove_all(dir);
}

TEST(RemoteConfigService, FailsOnDemandOfTheProfile) {
  engine::testing::TestWorld w;
  RemoteConfig::SetServedDocument(Json{{"k", "v"}});
  Profile p;
  p.remoteConfig.failure = "error";
  p.remoteConfig.errorCode = 1;
  p.remoteConfig.errorMessage = "nope";
  Sandbox::SetProfile(p);
  EXPECT_EQ(FetchOnce(w, 0).error, "code 1: nope");
  p.remoteConfig.failure = "exception";
  Sandbox::SetProfile(p);
  const auto o = FetchOnce(w, 0);
  // The error code is still set to 1 in the profile, but this kind of failure carries only the
  // message.
  EXPECT_EQ(o.error, "nope");
  EXPECT_EQ(o.source, ValueSource::StaticValue) << "nothing was activated";
}

// ---- attribution

struct Receiver : ConversionDataReceiver {
  std::vector<std::string> calls;
  // Starts true and is only ever cleared, so a single call from another thread is remembered.
  std::atomic<bool> onMain{true};
  void onConversionDataSuccess(const std::string& d) override { Note("success " + d); }
  void onConversionDataFail(const std::string& e) override { Note("fail " + e); }
  void onAppOpenAttribution(const std::string& d) override { Note("open " + d); }
  void onAppOpenAttributionFailure(const std::string& e) override { Note("openfail " + e); }
  void Note(std::string s) {
    if (!engine::MainThread::IsMainThread()) onMain = false;
    calls.push_back(std::move(s));
  }
};

TEST(AttributionService, ConversionDataReachTheReceiverOnTheMainThreadAndEverythingIsRecordedMasked) {
  engine::testing::TestWorld w;
  auto receiver = std::make_shared<Receiver>();
  Attribution::InitSDK("sbxDevKey4Fq9Lm2Zt7Rw", "com.example", receiver);
  Attribution::StartSDK();
  // 0.9 s and then 0.2 s more put the check on both sides of the 1 s latency.
  w.Advance(0.9f);
  EXPECT_TRUE(receiver->calls.empty()) << "the conversion latency is 1 s";
  w.Advance(0.2f);
  ASSERT_EQ(receiver->calls.size(), 1u);
  EXPECT_TRUE(receiver->onMain.load());
  EXPECT_NE(receiver->calls[0].find(R"("af_status":"Organic")"), std::string::npos) << receiver->calls[0];
  EXPECT_NE(receiver->calls[0].find(R"("is_first_launch":true)"), std::string::npos);
  Attribution::UpdateServerUninstallToken("abcdefghijklmnop");
  const auto rows = sandbox_testing::Query("SELECT kind, name, payload FROM attribution ORDER BY seq");
  // The start, the conversion and the token make three rows; InitSDK alone adds none.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "start");
  EXPECT_EQ(rows[0][1], "com.example");
  EXPECT_NE(rows[0][2].find(R"("devKey":"sbx***7Rw")"), std::string::npos) << rows[0][2];
  // Also looks for a piece from the middle of the key, in case it turns up elsewhere in the
  // payload.
  EXPECT_EQ(rows[0][2].find("4Fq9"), std::string::npos);
  EXPECT_EQ(rows[1][1], "onConversionDataSuccess");
  EXPECT_EQ(rows[2], (std::vector<std::string>{"uninstall_token", "", R"({"token":"abc***nop"})"}));
}

TEST(AttributionService, NoReceiverNoConversionAndTheConnectorThrowsOnDemand) {
  engine::testing::TestWorld w;
  Attribution::InitSDK("key", "app", {});
  Attribution::StartSDK();
  // Twice the conversion latency, so a report that was only late would have been recorded by now.
  w.Advance(2);
  EXPECT_TRUE(sandbox_testing::Query("SELECT 1 FROM attribution WHERE kind='conversion'").empty());
  Profile p;
  p.attribution.purchaseConnectorThrows = true;
  Sandbox::SetProfile(p);
  EXPECT_THROW(PurchaseConnector::Init({}, Store::Google), std::runtime_error);
  // A repeated key is refused, instead of the first or last value winning.
  EXPECT_THROW(StringDictionary({{"a", "1"}, {"a", "2"}}), std::invalid_argument);
}
