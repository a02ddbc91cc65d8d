// A headless start-up with the analytics managers of the first scene, on the default sandbox profile:
// what the managers sent is read back from sandbox.sqlite3 and through `facedrop events`.
#include <gtest/gtest.h>

#include <sstream>

#include "analytics/AppsFlyerWrapper.h"
#include "analytics/FirebaseManager.h"
#include "analytics/FirebaseRemoteConfigHelper.h"
#include "app/AnalyticsStartup.h"
#include "app/EventsCommand.h"
#include "engine/app/Application.h"
#include "engine/prefs/Prefs.h"
#include "engine/testing/TestWorld.h"
#include "sandbox/record/Record.h"
#include "tests/support/SandboxTesting.h"

using namespace Brevant::FirebaseManagerNS;
using sandbox_testing::Query;
using Rows = std::vector<std::vector<std::string>>;

// The order of the calls is the order the record is checked in: the managers start, the fetch and
// the ready callback finish within 1.5 s, then come the game's events, a focus change and one ad
// revenue. The last second of waiting takes the clock to 2.5 s, past the messaging token.
TEST(AnalyticsScenario, StartUpSendsWhatTheManagersLogInOrderWithTheServiceNotes) {
  engine::testing::TestWorld w;
  // The seed and the arguments end up in the sessions row checked below, so this text and the
  // expected row must change together.
  facedrop_app::SetSandboxCommandLine("", "", "--headless --seed 20240531");
  facedrop_app::AddAnalyticsManagers();
  // A list rather than a flag: comparing it with a single true also proves that the callback ran
  // exactly once.
  std::vector<bool> fetched;
  FirebaseRemoteConfigHelper::CheckAndHandleFetchConfig([&](const void*, bool ok) { fetched.push_back(ok); });
  // Logged from inside the ready callback, which runs during the first advance, so the screen view
  // comes before the events logged by hand.
  FirebaseManager::CheckWaitForReady([](const void*, bool ready) {
    if (ready) FirebaseManager::LogScreenView("Loading", "Main");
  });
  w.Advance(1.5f);
  EXPECT_EQ(fetched, std::vector<bool>{true});
  // Each fallback differs from the expected value (false, 0, an empty text), so a missing key
  // cannot pass as a fetched one.
  EXPECT_TRUE(FirebaseRemoteConfigHelper::GetBool("require_internet", false));
  EXPECT_EQ(FirebaseRemoteConfigHelper::GetInt("time_between_inter_sec", 0), 20);
  EXPECT_NE(FirebaseRemoteConfigHelper::GetString("ads_placement_config_2", "").find("\"placementID\":501"),
            std::string::npos);

  FirebaseManager::LogEvent("Gameplay_Start", "face_id", "s_1");
  FirebaseManager::LogEvent("ad-error");       // breaks the naming rules
  FirebaseManager::LogEvent("firebase_open");  // a reserved prefix
  FirebaseManager::LogEvent("ad_error_load", "error_reason", std::string(120, 'r'));  // a value too long
  // Losing the focus sends "in_background" to attribution; getting it back adds no row to the list
  // expected below.
  engine::Application::NotifyFocus(false);
  engine::Application::NotifyFocus(true);
  // One call leaves two attribution rows: the revenue itself, named "max", and a "show_ad" event
  // that carries the same amount.
  AppsFlyerWrapper::TrackRevenueMAX(0.0025, "USD", "",
                                    StringDictionary{{"ad_unit_id", "301"}, {"precision_type", "exact"}});
  w.Advance(1.0f);  // the messaging token arrives at 2 s

  EXPECT_EQ(Query("SELECT id, seed, args FROM sessions"),
            (Rows{{"1", "20240531", "--headless --seed 20240531"}}));
  const auto events = Query("SELECT name, params, note FROM events ORDER BY seq");
  // The screen view and the four LogEvent calls. Dropped events are kept in the record too, with
  // the reason in the note, so they count here.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], (std::vector<std::string>{"screen_view",
                                                 R"({"screen_name":"Loading","screen_class":"Main"})", ""}));
  EXPECT_EQ(events[1], (std::vector<std::string>{"Gameplay_Start", R"({"face_id":"s_1"})", ""}));
  EXPECT_EQ(events[2][0], "ad-error");
  EXPECT_EQ(events[2][2],
            "event name must start with a letter and hold only letters, digits and underscores (dropped)");
  EXPECT_EQ(events[3][2], "event name uses the reserved prefix 'firebase_' (dropped)");
  EXPECT_EQ(events[4][2], "parameter 'error_reason' value has 120 characters, more than 100 (cut)");
  // The development build's name check reported the hyphen and the long value as non-fatals.
  EXPECT_EQ(Query("SELECT count(*) FROM crash WHERE kind='nonfatal'"), (Rows{{"2"}}));

  // The token comes last because it arrives at 2 s, after everything sent at 1.5 s.
  const auto attribution = Query("SELECT kind, name FROM attribution ORDER BY seq");
  EXPECT_EQ(attribution, (Rows{{"start", "com.brevant.facedrop"},
                               {"conversion", "onConversionDataSuccess"},
                               {"event", "in_background"},
                               {"revenue", "max"},
                               {"event", "show_ad"},
                               {"uninstall_token", ""}}));
  EXPECT_TRUE(engine::Prefs::HasKey("REMOTE_CONFIG_CACHE"));

  // The same record through the events command.
  std::ostringstream out, err;
  // "last" picks the newest session, here session 1, the only one in this world's record.
  EXPECT_EQ(facedrop_app::RunEventsCommand({"last", "", false, {}}, out, err), 0) << err.str();
  const std::string table = out.str();
  EXPECT_NE(table.find("session 1"), std::string::npos) << table;
  EXPECT_NE(table.find("screen_name=\"Loading\", screen_class=\"Main\""), std::string::npos) << table;
  EXPECT_NE(table.find("reserved prefix 'firebase_'"), std::string::npos);
  EXPECT_NE(table.find("attribution:revenue max"), std::string::npos);
  EXPECT_EQ(table.find("4Fq9"), std::string::npos) << "the developer key never shows";
  // Empties the stream, otherwise the table from the first command would stand before the JSON and
  // the parse would fail.
  out.str("");
  // The filter keeps two of the six attribution rows, "in_background" and "show_ad". The second
  // holds the revenue, written as text with seven decimals: 0.0025 becomes "0.0025000".
  EXPECT_EQ(facedrop_app::RunEventsCommand({"all", "attribution:event *", true, {}}, out, err), 0);
  const auto json = nlohmann::ordered_json::parse(out.str());
  ASSERT_EQ(json["rows"].size(), 2u);
  EXPECT_EQ(json["rows"][1]["payload"]["revenue"], "0.0025000");
  // The exit status tells the cases apart: 1 for a number that matches no session, 2 for a session
  // argument that is not a number.
  EXPECT_EQ(facedrop_app::RunEventsCommand({"7", "", false, {}}, out, err), 1);
  EXPECT_NE(err.str().find("no session 7"), std::string::npos);
  EXPECT_EQ(facedrop_app::RunEventsCommand({"x7", "", false, {}}, out, err), 2);
}

TEST(AnalyticsScenario, OfflineFirstLaunchAnswersFromTheShippedDefaults) {
  engine::testing::TestWorld w;
  // Set before the managers are added, so that their very first fetch already finds the device
  // offline.
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  facedrop_app::SetSandboxCommandLine("", "", "--headless --offline");
  facedrop_app::AddAnalyticsManagers();
  std::vector<bool> fetched;
  FirebaseRemoteConfigHelper::CheckAndHandleFetchConfig([&](const void*, bool ok) { fetched.push_back(ok); });
  w.Advance(2);
  // A failed fetch still answers, once and with false, so callers waiting for it are not left
  // hanging.
  EXPECT_EQ(fetched, std::vector<bool>{false});
  EXPECT_TRUE(FirebaseRemoteConfigHelper::GetBool("require_internet", false))
      << "DefaultConfigValue says true";
  // The fallback is 0, so 7 can only come from the defaults.
  EXPECT_EQ(FirebaseRemoteConfigHelper::GetInt("ad_time_out", 0), 7);
  EXPECT_FALSE(engine::Prefs::HasKey("REMOTE_CONFIG_CACHE")) << "nothing fetched, nothing stored";
  // The offline failure is a service error of code 2: a crash-report line and a non-fatal.
  EXPECT_EQ(
      Query("SELECT payload FROM crash WHERE kind='log'"),
      (Rows{{R"({"message":"Firebase Error: code 2, Remote Config fetch failed: the device is offline"})"}}));
}

TEST(AnalyticsScenario, EventsCommandWithoutARecord) {
  engine::testing::TestWorld w;
  std::ostringstream out, err;
  // No managers were started in this world, so there is no record to read. The command answers
  // with status 1 and a message on the error stream.
  EXPECT_EQ(facedrop_app::RunEventsCommand({}, out, err), 1);
  EXPECT_NE(err.str().find("no sandbox record at"), std::string::npos);
}
