// The developer keys on the real start-up flow, headless: what each key switches in a development build,
// that a release build has none of it, the event console following the sandbox record, the network key
// and the internet watchdog, and the overlays letting taps through to the game.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "analytics/diagnostics/DebugManager.h"
#include "app/AnalyticsStartup.h"
#include "app/GameDevice.h"
#include "app/ScriptPlayer.h"
#include "app/StartupScene.h"
#include "app/dev/DevOverlays.h"
#include "common/diagnostics/ShowFPS.h"
#include "engine/app/Application.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIQuery.h"
#include "sandbox/analytics/Analytics.h"
#include "sandbox/attribution/Attribution.h"
#include "sandbox/mediation/Mediation.h"
#include "sandbox/record/Record.h"

using Zeltor::Api::ShowFPS;

using engine::Application;
using engine::KeyCode;
using facedrop_app::dev::DevOverlays;

namespace {

// Asks Application rather than the machine, so an override set by Start or by F9 is what it
// reports.
bool Offline() { return Application::internetReachability() == engine::NetworkReachability::NotReachable; }

// The game up to its face list, as `facedrop --headless` starts it.
class DevKeys : public ::testing::Test {
 protected:
  // The build flag and the network override are set before the scene is built, so start-up already
  // runs under them. ASSERT_TRUE returns from the function it stands in, which is why this helper
  // returns void.
  void Start(bool developmentBuild) {
    Application::SetDebugBuild(developmentBuild);
    // A fixed reachable value gives F9 a known override to put back, which the network test checks
    // for.
    Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    facedrop_app::SetSandboxCommandLine("", "", "--headless");
    facedrop_app::BuildStartupScene();
    ASSERT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() == "SelectFace"; }, 20));
  }
  // Both settings are static on Application and outlive the fixture, so they would carry over into
  // the next test of the process. The nullopt takes the override away instead of setting another
  // one.
  void TearDown() override {
    Application::SetDebugBuild(wasDebugBuild);
    Application::SetReachabilityOverride(std::nullopt);
  }
  // Two frames run after the key, so callers can check its effect straight away without stepping
  // the world themselves.
  void Press(KeyCode key) {
    w.input().Key(key);
    w.Step(2);
  }

  // Read while the fixture is constructed, before Start changes the flag, so TearDown can put the
  // old value back.
  const bool wasDebugBuild = Application::isDebugBuild();
  engine::testing::TestWorld w;
};

// One row of the key table. The predicate is evaluated anew at each call, so the same row answers
// before and after a press.
struct KeyCase {
  KeyCode key;
  const char* what;
  std::function<bool()> on;
};

// The overlays are looked up inside each predicate, not once here: in a release build there are
// none, and the null check then yields false. The lookup lambda is a local, so the predicates
// capture it by copy to outlive this function.
std::vector<KeyCase> Keys() {
  auto overlays = [] { return DevOverlays::Instance(); };
  return {
      {KeyCode::F1, "debug mode and frame-rate meter",
       [=] { return Brevant::Utils::DebugManager::IsDebugMode() && overlays() && overlays()->fpsShown(); }},
      {KeyCode::F2, "event console", [=] { return overlays() && overlays()->consoleShown(); }},
      {KeyCode::F9, "network off", [] { return Offline(); }},
      {KeyCode::F10, "mediation debugger", [] { return sandbox::mediation::Mediation::IsDebuggerShown(); }},
      {KeyCode::F12, "key help", [=] { return overlays() && overlays()->helpShown(); }},
  };
}

}  // namespace

TEST_F(DevKeys, EachKeySwitchesItsOverlayOnAndOffInADevelopmentBuild) {
  Start(true);
  ASSERT_NE(DevOverlays::Instance(), nullptr);
  // Each key goes off, on and off again before the next one is tried, so no overlay left open can
  // stand in for another.
  for (const KeyCase& k : Keys()) {
    SCOPED_TRACE(k.what);
    EXPECT_FALSE(k.on());
    Press(k.key);
    EXPECT_TRUE(k.on());
    Press(k.key);
    EXPECT_FALSE(k.on());
  }
  // The meter goes with debug mode.
  EXPECT_EQ(ShowFPS::instance(), nullptr);
}

TEST_F(DevKeys, AReleaseBuildHasNoOverlaysAndIgnoresTheKeys) {
  Start(false);
  EXPECT_EQ(DevOverlays::Instance(), nullptr);
  // Instance() alone would miss an object that exists without having registered itself, so the
  // world is searched too.
  EXPECT_EQ(engine::World::Current()->FindObjectOfType<DevOverlays>(true), nullptr);
  for (const KeyCase& k : Keys()) {
    SCOPED_TRACE(k.what);
    Press(k.key);
    EXPECT_FALSE(k.on());
  }
  EXPECT_FALSE(Brevant::Utils::DebugManager::DebugModeActive());
  EXPECT_EQ(ShowFPS::instance(), nullptr);
}

TEST_F(DevKeys, TheConsoleFollowsTheRecordWithBrokenRulesInRed) {
  Start(true);
  DevOverlays* d = DevOverlays::Instance();
  ASSERT_NE(d, nullptr);
  Press(KeyCode::F2);
  w.Advance(0.3f);
  // What start-up recorded before the console opened is there too: the attribution SDK's start.
  EXPECT_NE(d->ConsoleText().find("af</color> start"), std::string::npos) << d->ConsoleText();
  // Control for the searches below: the probe name is absent now, so a later hit can only come
  // from the events logged next.
  EXPECT_EQ(d->ConsoleText().find("Dev_Probe"), std::string::npos);

  sandbox::Analytics::LogEvent("Dev_Probe", {{"stage_id", "s_1"}, {"session_number", 2}});
  // This name has 43 characters, three over the limit of 40 that the note quotes.
  sandbox::Analytics::LogEvent("Dev_Probe_with_a_name_well_over_forty_chars");
  sandbox::Attribution::SendEvent("af_level_achieved", {{"af_level", "3"}});
  sandbox::Record::Flush();
  w.Advance(0.3f);
  const std::string text = d->ConsoleText();
  // The long name starts with Dev_Probe as well. Searching with the two spaces and the parameters
  // keeps this from matching the wrong event.
  const size_t ok = text.find("Dev_Probe  stage_id=s_1 session_number=2");
  const size_t bad = text.find("Dev_Probe_with_a_name_well_over_forty_chars");
  // The opening colour tag is part of the search text, so one search covers both the red and the
  // wording.
  const size_t note = text.find("<color=#FF6464>        ! event name has 43 characters, more than 40");
  const size_t af = text.find("af</color> event af_level_achieved  af_level=3");
  // A failed find gives npos, the largest size_t, which would make the order comparisons below
  // meaningless. These checks therefore end the test first.
  ASSERT_NE(ok, std::string::npos) << text;
  ASSERT_NE(bad, std::string::npos) << text;
  ASSERT_NE(note, std::string::npos) << text;
  ASSERT_NE(af, std::string::npos) << text;
  // Newest last, the note right under its event, the passing event without one.
  EXPECT_LT(ok, bad);
  EXPECT_LT(bad, note);
  EXPECT_LT(note, af);
  // The slice runs from the passing event up to the start of the failing one, so red anywhere in
  // between would be a note on the wrong event.
  EXPECT_EQ(text.substr(ok, bad - ok).find("FF6464"), std::string::npos);
}

// FormatEntry is static and works on a hand-made entry, so this test needs neither a world nor the
// start-up flow.
TEST(DevConsoleLine, LongLinesAreCutAndRecordedMarkupShowsAsText) {
  facedrop_app::dev::RecordEntry e;
  e.t = 3.5;
  e.name = "Level<b>";
  e.payload = R"({"text":")" + std::string(200, 'x') + R"("})";
  const std::string line = DevOverlays::FormatEntry(e);
  EXPECT_EQ(line.find("<b>"), std::string::npos) << line;
  // The escapes are the UTF-8 bytes of the angle quote. The literal is split after them because
  // the b that follows is a hex digit and would be read as part of the last escape.
  const std::string shown =
      "Level\xE2\x80\xB9"
      "b>  text=xxx";  // ‹ instead of <
  EXPECT_NE(line.find(shown), std::string::npos) << line;
  // The x before the three bytes of the ellipsis shows that the cut fell inside the long value and
  // not before it.
  EXPECT_TRUE(line.ends_with("x\xE2\x80\xA6")) << "an ellipsis where the line was cut: " << line;
  EXPECT_EQ(line.find(std::string(DevOverlays::LINE_CHARS, 'x')), std::string::npos);
}

TEST_F(DevKeys, NetworkKeyGoesOfflineUntilPressedAgainAndTheWatchdogReacts) {
  Start(true);
  ASSERT_FALSE(Offline());
  Press(KeyCode::F9);
  EXPECT_TRUE(Offline());
  EXPECT_TRUE(w.LogContains("developer key F9: network off"));
  // The default remote configuration asks for internet: the watchdog opens the offline screen.
  EXPECT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() == "CheckNoInternet"; }, 15));
  Press(KeyCode::F9);
  EXPECT_FALSE(Offline());
  EXPECT_EQ(Application::ReachabilityOverride(), engine::NetworkReachability::ReachableViaLocalAreaNetwork)
      << "the override in force before F9 is back";
  // Nothing closes the offline screen here but the return of the network.
  EXPECT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() != "CheckNoInternet"; }, 15));

  // Offline from the start (--offline): on means on.
  Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  // This time the offline state comes from the override and not from a press of the key, and one
  // press must still end online.
  Press(KeyCode::F9);
  EXPECT_FALSE(Offline());
}

TEST_F(DevKeys, OverlaysLetTapsThroughToTheGame) {
  Start(true);
  std::vector<std::string> pressable;
  // The tiles that can be pressed before any overlay opens are the baseline. Ids without a
  // pressable point are left out, so the test does not depend on which of the twenty are on
  // screen.
  for (int i = 1; i <= 20; ++i)
    if (engine::PressablePoint("s_" + std::to_string(i))) pressable.push_back("s_" + std::to_string(i));
  ASSERT_FALSE(pressable.empty());
  Press(KeyCode::F2);
  Press(KeyCode::F12);
  Press(KeyCode::F1);
  // Some face tile lies under a panel, or the check would prove nothing.
  bool covered = false;
  for (const char* panel : {"DevConsole", "DevHelp"}) {
    engine::GameObject* go = w.world().Find(panel);
    ASSERT_NE(go, nullptr) << panel;
    for (const std::string& tile : pressable)
      covered = covered || engine::RectTransform::Of(go)->ContainsScreenPoint(*engine::PressablePoint(tile));
  }
  EXPECT_TRUE(covered);
  // Every tile of the baseline must still be pressable with all three overlays open, covered or
  // not.
  for (const std::string& tile : pressable) EXPECT_TRUE(engine::PressablePoint(tile)) << tile;
  // A hit test alone would not show that the game reacts, so one tile is really pressed and the
  // face list has to give way.
  ASSERT_TRUE(w.Press(pressable.back()));
  EXPECT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() != "SelectFace"; }, 10));
}

TEST_F(DevKeys, ScriptsPressTheKeysByName) {
  Start(true);
  facedrop_app::GameDevice device;
  std::ostringstream out;
  facedrop_app::ScriptPlayer player(w.runtime(), device, out);
  std::string error;
  // Parsing reports an unknown key before anything runs, with lines counted from 1. The same
  // player can parse again afterwards.
  EXPECT_FALSE(player.Parse("key F13\n", &error));
  EXPECT_EQ(error, "line 1: unknown key 'F13'");
  // Key names are matched without regard to case: f2 works like F2.
  ASSERT_TRUE(player.Parse("key F12\nkey f2\n", &error)) << error;
  ASSERT_EQ(player.Run(), 0) << out.str();
  // The world is not stepped here, so the player must have run the frames that the keys need.
  EXPECT_TRUE(DevOverlays::Instance()->helpShown());
  EXPECT_TRUE(DevOverlays::Instance()->consoleShown());
}
