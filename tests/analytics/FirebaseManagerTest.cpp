/*
 * Checks the analytics front end against a sandbox service: calls go in through FirebaseManager's
 * static functions, and what arrived is read back from the sandbox's event, crash and
 * user-property records. The manager has to be created from its template and its service check has
 * to finish before events are delivered; those logged earlier are dropped, not queued. In
 * development builds names and values are checked as well, which adds console reports and
 * non-fatal crash entries but does not stop the event. The tests therefore compare two outputs,
 * the world's console log and the sandbox records, and they set the build kind or the sandbox
 * profile before creating the manager.
 */
#include <gtest/gtest.h>

#include "analytics/FirebaseManager.h"
#include "engine/app/Application.h"
#include "engine/core/MainThread.h"
#include "engine/resources/Templates.h"
#include "engine/testing/TestWorld.h"
#include "sandbox/Sandbox.h"
#include "tests/support/SandboxTesting.h"

using Brevant::FirebaseManagerNS::FirebaseManager;
using sandbox_testing::EventLines;

namespace {

// Creating the manager is left to the tests, since several of them need to act before it exists or
// before its check has finished.
class FirebaseManagerTest : public ::testing::Test {
 protected:
  // Creates the manager from its template and runs until the services have answered.
  void StartReady() {
    ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
    // Waits for an answer of either kind, true or false, for at most 5 s.
    ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::firebaseReady().has_value(); }, 5));
    // Drops the start-up lines, so later checks see what the test itself caused.
    w.ClearLog();
  }
  // The console exceptions of the name check, in order.
  std::vector<std::string> Reports() {
    // The prefix "std::invalid_argument: " is 23 characters long, which is where the substring
    // starts.
    std::vector<std::string> out;
    for (auto& e : w.log())
      if (e.message.starts_with("std::invalid_argument: ")) out.push_back(e.message.substr(23));
    return out;
  }
  engine::testing::TestWorld w;
};

}  // namespace

TEST_F(FirebaseManagerTest, NameCheckReportsInDevelopmentBuildsAndNeverHoldsTheEventBack) {
  StartReady();
  // One string at each limit and one just past it: 40 and 41 characters for names, 100 and 101 for
  // parameter values.
  const std::string n40(40, 'e'), n41(41, 'e'), v100(100, 'v'), v101(101, 'v');
  // The call to make and the reports expected from it, in order. Some lambdas hold the strings
  // above by reference, so those must outlive the table. In the last row the character report
  // comes from the one-letter event name 'x', as a single letter is refused even where every
  // character is allowed.
  struct Case {
    std::function<void()> log;
    std::vector<std::string> reports;
  } cases[] = {
      {[] { FirebaseManager::LogEvent("a"); }, {"Event 'a' with param '' contains invalid characters"}},
      {[&] { FirebaseManager::LogEvent(n40); }, {}},
      {[&] { FirebaseManager::LogEvent(n41); }, {"Event '" + n41 + "', '' name exceeds 40 characters"}},
      {[&] { FirebaseManager::LogEvent("ev", "pv", v100); }, {}},
      {[&] { FirebaseManager::LogEvent("ev", "pv", v101); },
       {"Event 'ev', 'pv', param value '" + v101 + "' exceeds 100 characters"}},
      {[] { FirebaseManager::LogEvent("ev", "p", "one-letter parameter"); },
       {"Event 'ev' with param 'p' contains invalid characters"}},
      {[] { FirebaseManager::LogEvent("Level_2_won", "face_id", "s_2"); }, {}},
      {[] { FirebaseManager::LogEvent("2nd_try"); },
       {"Event '2nd_try' with param '' contains invalid characters"}},
      {[] { FirebaseManager::LogEvent("ad-click"); },
       {"Event 'ad-click' with param '' contains invalid characters"}},
      {[] { FirebaseManager::LogEvent("ad click", "count", 3); },
       {"Event 'ad click' with param 'count' contains invalid characters"}},
      {[] { FirebaseManager::LogEvent("ok_event", "bad-param", 1.5); },
       {"Event 'ok_event' with param 'bad-param' contains invalid characters"}},
      {[&] { FirebaseManager::LogEvent("x", n41, "v" + v100); },  // all three checks in one call
       {"Event 'x', '" + n41 + "' name exceeds 40 characters",
        "Event 'x', '" + n41 + "', param value 'v" + v100 + "' exceeds 100 characters",
        "Event 'x' with param '" + n41 + "' contains invalid characters"}},
  };
  // Counts across all twelve rows because the sandbox keeps the events of earlier ones. The
  // reports add up as well: eight rows with one and the last with three give the 11 crash entries
  // expected below.
  size_t sent = 0;
  for (auto& c : cases) {
    // The console is cleared per row, unlike the sandbox records, so Reports() returns this row's
    // messages alone.
    w.ClearLog();
    c.log();
    EXPECT_EQ(Reports(), c.reports);
    EXPECT_EQ(EventLines().size(), ++sent) << "the event still reaches the service";
  }
  // Each report is also a non-fatal crash report while the services are ready.
  EXPECT_EQ(sandbox_testing::Query("SELECT payload FROM crash WHERE kind='nonfatal'").size(), 11u);
  // The first entry belongs to the first row, so its message is the report for event 'a'.
  EXPECT_EQ(
      sandbox_testing::Query("SELECT payload FROM crash WHERE kind='nonfatal'")[0][0],
      R"({"type":"std::invalid_argument","message":"Event 'a' with param '' contains invalid characters"})");
}

TEST_F(FirebaseManagerTest, ReleaseBuildsCheckNothing) {
  // Set before the manager is created, so that it starts up as part of a release build.
  engine::Application::SetDebugBuild(false);
  StartReady();
  FirebaseManager::LogEvent("a");
  // Breaks the name, parameter and value rules at once; in a release build it passes without a
  // report and still arrives.
  FirebaseManager::LogEvent(std::string(41, 'e'), "p", std::string(101, 'v'));
  EXPECT_TRUE(Reports().empty());
  EXPECT_FALSE(w.LogContains("firebase log:")) << "no echo outside development builds";
  EXPECT_EQ(EventLines().size(), 2u);
}

TEST_F(FirebaseManagerTest, EchoCarriesTheColourMarkupAndEachFormSendsItsParameters) {
  StartReady();
  FirebaseManager::LogEvent("Gameplay_Start", "face", "s_3");
  FirebaseManager::LogEvent("stage_time", "seconds", 12.5);
  FirebaseManager::LogEvent("stage_count", "count", 4);
  FirebaseManager::LogEvent("Open_Setting");
  // No event name is passed here: the pair goes out under the name game_event_release, as the list
  // below shows.
  FirebaseManager::LogGameEvent("step", "won");
  // The array form takes text, numbers and null in one event, and null arrives as a JSON null
  // instead of being left out.
  FirebaseManager::LogEvent("paid_ad_banner",
                            {{"placement_id", "101"}, {"revenue_micros", 2500.0}, {"ad_format", nullptr}});
  FirebaseManager::LogScreenView("SelectFace", "Main");
  EXPECT_TRUE(w.LogContains("<color=yellow>firebase log:</color> Gameplay_Start, face, s_3"));
  EXPECT_TRUE(w.LogContains("<color=yellow>firebase log:</color> stage_time, seconds, 12.5"));
  // Without a parameter the echo keeps both separators and leaves the two places empty.
  EXPECT_TRUE(w.LogContains("<color=yellow>firebase log:</color> Open_Setting, , "));
  EXPECT_TRUE(w.LogContains("<color=yellow>firebase log:</color> screen_view, screen_name, SelectFace"));
  EXPECT_FALSE(w.LogContains("firebase log:</color> paid_ad_banner")) << "the array form is not echoed";
  // Events are compared in call order together with their JSON types: 4 stays an integer, 12.5 and
  // 2500.0 stay fractional, and text is quoted.
  EXPECT_EQ(EventLines(),
            (std::vector<std::string>{
                R"(Gameplay_Start {"face":"s_3"})",
                R"(stage_time {"seconds":12.5})",
                R"(stage_count {"count":4})",
                R"(Open_Setting {})",
                R"(game_event_release {"step":"won"})",
                R"(paid_ad_banner {"placement_id":"101","revenue_micros":2500.0,"ad_format":null})",
                R"(screen_view {"screen_name":"SelectFace","screen_class":"Main"})",
            }));
  FirebaseManager::SetUserProperties("player_type", "casual");
  FirebaseManager::SetCustomKey("stage", "s_3");
  FirebaseManager::LogCrashlytics("entering gameplay");
  EXPECT_EQ(sandbox_testing::Query("SELECT name, value FROM user_properties")[0],
            (std::vector<std::string>{"player_type", "casual"}));
  // Custom keys and log lines share one crash record, so ordering by sequence number shows them in
  // the order of the calls.
  EXPECT_EQ(sandbox_testing::Query("SELECT kind, payload FROM crash ORDER BY seq"),
            (std::vector<std::vector<std::string>>{{"key", R"({"key":"stage","value":"s_3"})"},
                                                   {"log", R"({"message":"entering gameplay"})"}}));
}

TEST_F(FirebaseManagerTest, CheckWaitForReadyCallsBackOncePerFinishedCheckOrAtOnce) {
  std::vector<bool> early;
  // Subscribes before any manager exists; the callback is kept until a check finishes.
  FirebaseManager::CheckWaitForReady([&](const void* sender, bool ready) {
    EXPECT_EQ(sender, nullptr);
    EXPECT_TRUE(engine::MainThread::IsMainThread());
    early.push_back(ready);
  });
  ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
  // 0.25 s and then 0.35 s in total, one moment on either side of the check's 0.3 s.
  w.Advance(0.25f);
  EXPECT_TRUE(early.empty()) << "the check answers after 0.3 s";
  w.Advance(0.1f);
  EXPECT_EQ(early, std::vector<bool>{true});
  int late = 0;
  // A true answer adds 1 and a false one 100, so a sum of 1 means exactly one call, with true. As
  // the answer is already known, the callback runs inside this call.
  FirebaseManager::CheckWaitForReady([&](const void*, bool ready) { late += ready ? 1 : 100; });
  EXPECT_EQ(late, 1) << "at once";
  // Runs the check a second time. The early subscriber hears it again, while the late one was
  // answered directly and not kept, so its sum stays at 1.
  FirebaseManager::CheckGooglePlayService();
  w.Advance(0.5f);
  EXPECT_EQ(early, (std::vector<bool>{true, true})) << "subscribers stay for the next check";
  EXPECT_EQ(late, 1);
}

TEST_F(FirebaseManagerTest, LoggingBeforeReadinessDropsEventsWithOneErrorLine) {
  ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
  // No time has passed since the manager was created, so its check has not answered yet.
  FirebaseManager::LogEvent("early_one");
  FirebaseManager::LogEvent("early_two", "p", 2);
  FirebaseManager::LogScreenView("Loading", "Main");
  // Three calls were made, but the explanation is printed for the first alone.
  EXPECT_EQ(w.LogCount("Firebase ready hasn't been set. Check if a firebase instance existed."), 1);
  EXPECT_EQ(w.LogCount("Firebase not ready"), 2)
      << "the string, no-parameter and screen forms print it; int does not";
  w.Advance(0.5f);
  FirebaseManager::LogEvent("later");
  EXPECT_EQ(EventLines(), std::vector<std::string>{"later {}"}) << "nothing was queued for later";
}

TEST_F(FirebaseManagerTest, DependencyFailureKeepsEverythingDropped) {
  // The profile must be in place before the manager starts its check, which reads the status from
  // it.
  sandbox::Profile p;
  p.analytics.dependencyStatus = "UnavailableUpdaterequired";
  sandbox::Sandbox::SetProfile(p);
  ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
  // Empty until the callback runs, which keeps "not called" apart from "called with false".
  std::optional<bool> answer;
  FirebaseManager::CheckWaitForReady([&](const void*, bool ready) { answer = ready; });
  w.Advance(0.5f);
  EXPECT_EQ(answer, false);
  EXPECT_TRUE(w.LogContains("Could not resolve all Firebase dependencies: UnavailableUpdaterequired",
                            engine::LogLevel::Error));
  EXPECT_EQ(FirebaseManager::app(), nullptr);
  FirebaseManager::LogEvent("dropped");
  // Without a ready service the exception stays out of the crash records and still appears on the
  // console as an error.
  FirebaseManager::LogException(std::runtime_error("local only"), true);
  EXPECT_TRUE(EventLines().empty());
  EXPECT_TRUE(sandbox_testing::Query("SELECT 1 FROM crash").empty());
  EXPECT_TRUE(w.LogContains("std::runtime_error: local only", engine::LogLevel::Error))
      << "the console still gets it";
}

TEST_F(FirebaseManagerTest, ADuplicateIsDestroyed) {
  StartReady();
  FirebaseManager* first = FirebaseManager::instance();
  ASSERT_TRUE(first);
  // Held as a Ref because the duplicate destroys itself, which a raw pointer could not show. The
  // destruction is complete after the next step.
  engine::Ref<engine::GameObject> dup = engine::Templates::Instantiate("FirebaseManager");
  w.Step();
  EXPECT_TRUE(dup.IsNull()) << "the later copy destroys itself";
  EXPECT_EQ(w.world().FindObjectsOfType<FirebaseManager>().size(), 1u);
  // The earlier manager keeps its place; the later copy does not take over the instance.
  EXPECT_EQ(FirebaseManager::instance(), first);
  EXPECT_TRUE(first->gameObject()->survivesSceneLoads());
}

TEST(FirebaseManagerTemplate, AMissingTemplateIsReportedAndLeavesTheChecksOff) {
  engine::testing::TestWorld w;
  // Registering null removes the template, so asking for the instance finds nothing to create and
  // gives null with a warning.
  engine::Templates::Register("FirebaseManager", nullptr);
  EXPECT_EQ(FirebaseManager::instance(), nullptr);
  // Puts the template back, yet no manager is created from it in this test, so the checks below
  // still run without one.
  FirebaseManager::RegisterTemplate();
  EXPECT_TRUE(
      w.LogContains("FirebaseManager not found in Resources. Please import Firebase Manager's extra files.",
                    engine::LogLevel::Warning));
  // The same name draws a report in a development build with a manager; here the build flag reads
  // false because no manager has set it.
  FirebaseManager::LogEvent("a");
  EXPECT_FALSE(FirebaseManager::isDebugBuild());
  EXPECT_FALSE(w.LogContains("contains invalid characters")) << "no manager: no name check";
}
