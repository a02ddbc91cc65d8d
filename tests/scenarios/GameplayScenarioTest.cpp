// A whole stage played headless the way a player would: the start-up scene, the direct start into the
// gameplay screen, and a script that taps through it; then what the progress store and the sandbox's
// analytics record hold.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/AnalyticsStartup.h"
#include "app/DirectStart.h"
#include "app/GameDevice.h"
#include "app/GameplayScript.h"
#include "app/ScriptPlayer.h"
#include "app/StartupScene.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/Graphic.h"
#include "game/GameplayController.h"
#include "game/HomeControl.h"
#include "game/User.h"
#include "tests/support/SandboxTesting.h"

using game::Difficulty;
using game::FaceDetailGo;
using game::GameplayController;
using game::HomeControl;
using game::User;
using sandbox_testing::Query;

using Rows = std::vector<std::vector<std::string>>;

namespace {
// Parses the whole script before running any of it. A parse error returns 2 with the error as the
// output; otherwise the player's own status comes back with everything it wrote. Each call makes a
// new player and device but plays on in the same world, so a test can go on from where its last
// script stopped. The output is replaced, not appended to.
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
}  // namespace

TEST(GameplayScenario, PlayingTheFirstFacePerfectlyAtEasyWinsItAndRecordsTheWin) {
  engine::testing::TestWorld w;
  facedrop_app::SetSandboxCommandLine("", "", "--headless --start Gameplay:s_1:Easy");
  facedrop_app::BuildStartupScene();
  facedrop_app::RegisterGameplayScript();
  std::string why;
  ASSERT_TRUE(facedrop_app::DirectStart("Gameplay:s_1:Easy", &why)) << why;

  std::string out;
  // The script must hold to its end (status 0) before the results below mean anything, so this
  // stops the test and prints the player's output.
  ASSERT_EQ(
      RunScript(w, "wait-screen Gameplay 10\npress TapToPlay\nplay perfect\nexpect-screen Gameplay\n", &out),
      0)
      << out;
  EXPECT_NE(out.find("play perfect: 6 of 6 parts tapped, 6 correct, won"), std::string::npos) << out;

  // The store: the pass flag and the layout the player made, saved.
  EXPECT_EQ(User::GetValue("Pass_s_1_Easy"), 1);
  // The check above asks User for the value; this one reads the JSON text held by Prefs, so it
  // also proves that the win was written out and not just kept in memory.
  const auto doc = nlohmann::json::parse(engine::Prefs::GetString("UserData"));
  EXPECT_EQ(doc["Own"]["Pass_s_1_Easy"], 1);
  EXPECT_EQ(doc["Own"]["TryAttemp_s_1_Easy"], 1);
  EXPECT_EQ(doc["Own"]["Session"], 1);
  const auto& layout = doc["StageSaveInfo"]["s_1"]["detailSave"];
  // Six entries here and the six names found below together mean that the layout holds these parts
  // and no others.
  ASSERT_EQ(layout.size(), 6u);
  for (const char* part : {"Hair", "Eyes", "Brows", "Nose", "Mouth", "Cheeks"}) {
    // The document is const, and reading a missing key of a const JSON object is undefined, so the
    // key has to be checked before it is indexed.
    ASSERT_TRUE(layout.contains(part)) << part;
    EXPECT_EQ(layout[part].size(), 2u);  // exactly x and y
  }
  // Played perfectly: every part close to where it was designed.
  EXPECT_NEAR(layout["Eyes"]["y"].get<double>(), 0.74, 0.15);
  EXPECT_NEAR(layout["Mouth"]["y"].get<double>(), -0.67, 0.15);
  // The height depends on the frame in which the tap lands and gets a tolerance. The sideways
  // position does not depend on timing, so it is compared exactly.
  EXPECT_EQ(layout["Nose"]["x"], 0.0);

  // The analytics record.
  const Rows start = Query("SELECT params FROM events WHERE name='Gameplay_Start'");
  // The row count is asserted first because the next line indexes into the result.
  ASSERT_EQ(start.size(), 1u);
  // The parameters are compared as raw text, so the order of the keys and the lack of spaces count
  // too.
  EXPECT_EQ(start[0][0], R"({"stage_id":"s_1","session_number":1})");
  EXPECT_EQ(Query("SELECT params FROM events WHERE name='Gameplay_Win'"), (Rows{{R"({"stage_id":"s_1"})"}}));
  const Rows win = Query("SELECT params FROM events WHERE name='Gameplay_Win_s_1'");
  ASSERT_EQ(win.size(), 1u);
  const auto params = nlohmann::json::parse(win[0][0]);
  // One win in one attempt gives 1.0; the replay test below wins at its second attempt and expects
  // 0.5.
  EXPECT_EQ(params["first_win_rate"], 1.0);
  EXPECT_GT(params["play_time_sec"].get<double>(), 5.0);
  EXPECT_LT(params["play_time_sec"].get<double>(), 30.0);
  // The pattern covers both the plain lose event and the ones that carry a stage name after it.
  EXPECT_EQ(Query("SELECT count(*) FROM events WHERE name LIKE 'Gameplay_Lose%'"), (Rows{{"0"}}));
}

TEST(GameplayScenario, LettingEveryPartFallLosesAndAReplayCountsASecondAttempt) {
  engine::testing::TestWorld w;
  // The target names no difficulty, which is why the attempt count further down is kept under
  // NotSet.
  facedrop_app::SetSandboxCommandLine("", "", "--headless --start Gameplay:c_2");
  facedrop_app::BuildStartupScene();
  facedrop_app::RegisterGameplayScript();
  std::string why;
  ASSERT_TRUE(facedrop_app::DirectStart("Gameplay:c_2", &why)) << why;
  std::string out;
  // The first round is lost without a tap. Replay then leads back to the point where TapToPlay is
  // needed again, and the second round taps five of the eight parts.
  ASSERT_EQ(RunScript(w,
                      "wait-screen Gameplay 10\npress TapToPlay\nplay none\npress Replay\nwait 0.5\n"
                      "press TapToPlay\nplay 5\n",
                      &out),
            0)
      << out;
  EXPECT_NE(out.find("play none: 0 of 8 parts tapped, 0 correct, lost"), std::string::npos) << out;
  // Five correct parts of eight are enough to win, so a win does not need every part.
  EXPECT_NE(out.find("play 5: 5 of 8 parts tapped, 5 correct, won"), std::string::npos) << out;
  EXPECT_EQ(User::GetValue("TryAttemp_c_2_NotSet"), 2);
  // Comparing the whole result also proves that there is just one lose event: the second, won
  // round must not add another.
  EXPECT_EQ(Query("SELECT params FROM events WHERE name='Gameplay_Lose'"), (Rows{{R"({"stage_id":"c_2"})"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM events WHERE name='Gameplay_Lose_Stage_c_2'"), (Rows{{"1"}}));
  // With no win event, at() throws and fails the test instead of reading past the end of an empty
  // result.
  const auto win =
      nlohmann::json::parse(Query("SELECT params FROM events WHERE name='Gameplay_Win_c_2'").at(0).at(0));
  // One win over the two attempts counted above: 1 / 2 = 0.5.
  EXPECT_EQ(win["first_win_rate"], 0.5);
}

TEST(GameplayScenario, DirectStartRefusesWhatItCannotOpen) {
  engine::testing::TestWorld w;
  facedrop_app::BuildStartupScene();
  std::string why;
  // A well-formed target can still be refused, here because the stage has no asset. The cases
  // after it fail on the difficulty, on the screen name and on too many fields.
  EXPECT_FALSE(facedrop_app::DirectStart("Gameplay:s_21", &why));
  EXPECT_NE(why.find("no stage asset for 's_21'"), std::string::npos) << why;
  EXPECT_FALSE(facedrop_app::DirectStart("Gameplay:s_1:Insane", &why));
  EXPECT_NE(why.find("'Insane' is not Easy, Medium, Hard or NotSet"), std::string::npos) << why;
  EXPECT_FALSE(facedrop_app::DirectStart("Nowhere", &why));
  EXPECT_NE(why.find("no screen named 'Nowhere'"), std::string::npos) << why;
  EXPECT_FALSE(facedrop_app::DirectStart("Gameplay:x:y:z", &why));
  // Parsing alone opens nothing. A target without a difficulty leaves that field empty, so the
  // caller can tell "not given" from a chosen value.
  auto t = facedrop_app::ParseStartTarget("Gameplay:c_3", &why);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->face, "c_3");
  EXPECT_FALSE(t->difficulty);
  // The difficulty is accepted in lower case as well.
  EXPECT_EQ(facedrop_app::ParseStartTarget("Gameplay:s_7:hard", &why)->difficulty, Difficulty::Hard);
}

// ---- where a player meets the stage: timing, the top bar, the count-down, haptics, the result photo

namespace {
// A world already started at the given target, ready for scripts. Each Stage owns its own world,
// and several Run calls on one Stage continue the same game.
struct Stage {
  engine::testing::TestWorld w;
  explicit Stage(const std::string& target) {
    facedrop_app::SetSandboxCommandLine("", "", "--headless --start " + target);
    facedrop_app::BuildStartupScene();
    facedrop_app::RegisterGameplayScript();
    std::string why;
    // A constructor cannot use ASSERT, which returns from the function, so a failed start is
    // recorded here and the test goes on to its first script.
    EXPECT_TRUE(facedrop_app::DirectStart(target, &why)) << why;
  }
  int Run(const std::string& script, std::string* out) { return RunScript(w, script, out); }
  // Searches the current world at each call and may find nothing, so callers check the pointer
  // before using it.
  static GameplayController* Controller() {
    return engine::World::Current()->FindObjectOfType<GameplayController>();
  }
};

// Taps the middle of the play area as fast as taps can come (down one frame, up the next), then every
// `gap` further frames, until the stage is over.
std::string Spam(int taps, int gap) {
  // With a gap of 3 each round is a tap line followed by "frames 3"; with a gap of 0 the frames
  // line is left out and the taps follow each other directly.
  std::string s;
  for (int i = 0; i < taps; ++i)
    s += "tap 540 1000\n" + (gap > 0 ? "frames " + std::to_string(gap) + "\n" : "");
  return s;
}
}  // namespace

TEST(GameplayScenario, TheStageNeedsTimingAtEveryDifficulty) {
  struct Case {
    const char* target;
    const char* player;
    // The script part between the start of play and the result. At 60 frames a second, 400 taps of
    // two frames last about 13 seconds, and 300 taps with three further frames about 25.
    std::string play;
    bool wins;
  } cases[] = {
      {"Gameplay:s_1:Easy", "taps from the first moment, as fast as it can", Spam(400, 0), false},
      {"Gameplay:s_1:Easy", "taps every few frames", Spam(300, 3), false},
      {"Gameplay:s_1:Easy", "never taps", "play none\n", false},
      {"Gameplay:s_1:Easy", "waits for the face", "play perfect\n", true},
      {"Gameplay:s_20:Hard", "taps from the first moment, as fast as it can", Spam(400, 0), false},
      {"Gameplay:s_20:Hard", "waits for the face", "play perfect\n", true},
      {"Gameplay:c_10", "taps from the first moment, as fast as it can", Spam(400, 0), false},
      {"Gameplay:c_10", "waits for the face", "play perfect\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + ": " + c.player);
    // Made inside the loop, so each case starts in a fresh world and no progress carries over from
    // the one before.
    Stage s(c.target);
    std::string out;
    ASSERT_EQ(s.Run("wait-screen Gameplay 10\npress TapToPlay\n" + c.play + "wait 1\n", &out), 0) << out;
    GameplayController* g = Stage::Controller();
    ASSERT_NE(g, nullptr);
    // The stage must be over before the outcome is read: an undecided stage has no value in won(),
    // which the next check would take for a loss.
    ASSERT_EQ(g->state(), GameplayController::State::Result) << out;
    EXPECT_EQ(g->won().value_or(false), c.wins) << g->correctDetailCount() << " correct\n" << out;
    if (!c.wins) {
      // Stricter than losing: blind tapping must not get even one part right.
      EXPECT_EQ(g->correctDetailCount(), 0) << "stopped above the head or below the chin";
    }
  }
}

TEST(GameplayScenario, PlayingPerfectlyStopsEachPartInTheFrameNearestItsTarget) {
  Stage s("Gameplay:s_7:Medium");
  std::string out;
  ASSERT_EQ(s.Run("wait-screen Gameplay 10\npress TapToPlay\nplay perfect\n", &out), 0) << out;
  GameplayController* g = Stage::Controller();
  ASSERT_NE(g, nullptr);
  // Distance fallen in one frame: speed per second times the multiplier, divided by 60 frames. The
  // first step's speed is used for all the steps.
  const float perFrame = g->steps().at(0).fallSpeed * GameplayController::GameStep::MulSpeed / 60.f;
  for (const auto& step : g->steps()) {
    const FaceDetailGo* part = step.detailGo.get();
    ASSERT_NE(part, nullptr);
    SCOPED_TRACE(part->Detail().d_name);
    // Positions are one frame's fall apart, so the nearest is at most half of that from the
    // target. If a part fell 0.1 a frame, it could stop up to 0.05 away; the small extra term
    // allows for float rounding.
    EXPECT_NEAR(part->transform()->localPosition.y, part->Detail().pos.y, perFrame / 2 + 1e-4f);
    EXPECT_FLOAT_EQ(part->transform()->localPosition.x, part->Detail().pos.x);
  }
  EXPECT_NE(out.find("6 correct, won"), std::string::npos) << out;
}

TEST(GameplayScenario, TheGearWorksBeforePlayAndATapElsewhereStartsTheCountDown) {
  Stage s("Gameplay:s_1:Easy");
  std::string out;
  ASSERT_EQ(s.Run("wait-screen Gameplay 10\npress Settings\nwait-screen Setting 5\n", &out), 0) << out;
  GameplayController* g = Stage::Controller();
  ASSERT_NE(g, nullptr);
  auto* home = engine::World::Current()->FindObjectOfType<HomeControl>();
  ASSERT_NE(home, nullptr);
  EXPECT_FALSE(home->counting()) << "the gear opened the settings, not the count-down";
  // This tap goes to a bare position, not to a named button. The 3.5 seconds outlast the
  // count-down.
  ASSERT_EQ(s.Run("press Close\nwait 1\nexpect-screen Gameplay\ntap 300 1100\nwait 3.5\n", &out), 0) << out;
  // counting() is expected to be true together with the Playing state, so it must not be read as
  // "play has not begun yet".
  EXPECT_TRUE(home->counting());
  EXPECT_EQ(g->state(), GameplayController::State::Playing);
}

TEST(GameplayScenario, SettingsOpenedDuringTheCountDownHoldItUntilTheyClose) {
  Stage s("Gameplay:s_1:Easy");
  std::string out;
  // The count runs for about 1.5 seconds before the panel opens. The 6 seconds behind the panel
  // would be more than enough to finish it if it were not held.
  ASSERT_EQ(s.Run("wait-screen Gameplay 10\npress TapToPlay\nwait 1.5\npress Settings\nwait 6\n", &out), 0)
      << out;
  GameplayController* g = Stage::Controller();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->state(), GameplayController::State::Prepare) << "no play behind the panel";
  EXPECT_FALSE(g->steps().at(0).Initialize()) << "no part falls";
  ASSERT_EQ(s.Run("press Close\nwait 1\n", &out), 0) << out;
  EXPECT_EQ(g->state(), GameplayController::State::Prepare) << "the count goes on from where it was held";
  // Counted time is now about 1.5 + 1 + 1 = 3.5 seconds, enough to start. Had closing the panel
  // restarted the count, only about 2 seconds would have passed and the state would still be
  // Prepare.
  ASSERT_EQ(s.Run("wait 1\n", &out), 0) << out;
  EXPECT_EQ(g->state(), GameplayController::State::Playing);
}

TEST(GameplayScenario, EachPartGivesOneHapticWhetherTappedOrLetFall) {
  Stage s("Gameplay:s_1:Easy");  // haptics on by default
  std::string out;
  ASSERT_EQ(s.Run("wait-screen Gameplay 10\npress TapToPlay\nplay 3\n", &out), 0) << out;
  // One at the start of the stage, then one for each of the six parts (three tapped, three let fall).
  EXPECT_EQ(Query("SELECT count(*) FROM haptics"), (Rows{{"7"}}));
}

TEST(GameplayScenario, TheResultPhotoShowsAfterNextAndAfterReplay) {
  Stage s("Gameplay:s_1:Easy");
  std::string out;
  // Finds the photo by name at each call instead of keeping a pointer, since Next and Replay come
  // between the checks. It counts as shown only when it is active, has a RawImage and that image
  // has a texture.
  const auto photoShown = [] {
    engine::GameObject* photo = engine::World::Current()->Find("CapturedFace");
    auto* raw = photo ? photo->GetComponent<engine::RawImage>() : nullptr;
    return photo && photo->activeInHierarchy() && raw && raw->texture;
  };
  ASSERT_EQ(s.Run("wait-screen Gameplay 10\npress TapToPlay\nplay perfect\nwait 1.5\n", &out), 0) << out;
  EXPECT_TRUE(photoShown());
  // The number after a button's name is how many seconds to wait for it to become pressable.
  ASSERT_EQ(s.Run("press Next 20\npress TapToPlay 20\nplay perfect\nwait 1.5\n", &out), 0) << out;
  EXPECT_TRUE(photoShown()) << "after Next";
  // Both of these rounds are played without a tap, so the photo is expected after a stage where
  // every part was let fall as well.
  ASSERT_EQ(s.Run("press Next 20\npress TapToPlay 20\nplay none\nwait 1.5\npress Replay 20\n"
                  "press TapToPlay 20\nplay none\nwait 1.5\n",
                  &out),
            0)
      << out;
  EXPECT_TRUE(photoShown()) << "after Replay";
  // The log is read once at the end and so covers all four rounds.
  EXPECT_FALSE(s.w.LogContains("Can't find tween id CaptureTexFly"));
}
