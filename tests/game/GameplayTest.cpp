// The gameplay screen on a test world, driven by injected touches: the start sequence, the falling
// play frame by frame, and the result with what it stores.
#include <gtest/gtest.h>

#include <cmath>

#include "ads/AdsUtils.h"
#include "common/touch/ZeltTouch.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "engine/ui/UIQuery.h"
#include "game/Const.h"
#include "game/FaceElementPool.h"
#include "game/User.h"
#include "shell/ShellScreens.h"
#include "tests/game/GameplayTestSupport.h"

using game::Const;
using game::DetailSaveTable;
using game::Difficulty;
using game::FaceElementPool;
using game::GameDatabase;
using game::SaveInfo;
using game::User;
using gameplay_testing::GC;
using gameplay_testing::Stage;
using TavroGames::TavroAdsManager::AdsUtils;
using Zeltor::ZeltTouch::ZeltTouch;

// ---- start -----------------------------------------------------------------------------------------------

TEST(GameplayStart, CountsTheSessionAndAttemptsUntilTheFirstWin) {
  // The same Stage is opened four times. Each Open loads a new screen and points s.c at its
  // controller, while the values in User carry over, which is what lets the counters add up.
  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  EXPECT_EQ(User::GetValue("Session"), 1);
  EXPECT_EQ(User::GetValue("TryAttemp_s_1_Easy"), 1);
  // The rate is one divided by the attempts: 1 / 1 = 1 here, 1 / 2 = 0.5 after the second opening.
  // It stays at 0.5 once the face is won, because the attempts then stay at 2.
  EXPECT_FLOAT_EQ(s.c->sessionData().firstWinRate, 1.f);
  EXPECT_EQ(s.c->state(), GC::State::Prepare);
  EXPECT_FALSE(ZeltTouch::EnableFinger());
  EXPECT_EQ(s.c->steps().size(), 6u);

  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  EXPECT_EQ(User::GetValue("TryAttemp_s_1_Easy"), 2);
  EXPECT_FLOAT_EQ(s.c->sessionData().firstWinRate, 0.5f);

  // Once won, the counter stands as it was after the first win.
  User::SetValue("Pass_s_1_Easy", 1);
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  // The session counter has no such stop: it goes up with each opening, won or not.
  EXPECT_EQ(User::GetValue("Session"), 3);
  EXPECT_EQ(User::GetValue("TryAttemp_s_1_Easy"), 2);
  EXPECT_FLOAT_EQ(s.c->sessionData().firstWinRate, 0.5f);
  // Other difficulties have their own counters.
  ASSERT_TRUE(s.Open("s_1", Difficulty::Hard));
  EXPECT_EQ(User::GetValue("TryAttemp_s_1_Hard"), 1);
}

TEST(GameplayStart, SpeedFactorByFamilyAndDifficulty) {
  struct Case {
    const char* face;
    Difficulty difficulty;
    float mul;
  };
  // An "s_" face takes its factor from the difficulty, with NotSet counting as 1. The "c_3" rows
  // give 1.3 whatever the difficulty. The last row follows one with 1.3, so a factor left over
  // from the previous opening would show.
  const Case cases[] = {{"s_2", Difficulty::Easy, 1.f},  {"s_2", Difficulty::Medium, 1.1f},
                        {"s_2", Difficulty::Hard, 1.3f}, {"c_3", Difficulty::NotSet, 1.3f},
                        {"c_3", Difficulty::Easy, 1.3f}, {"s_2", Difficulty::NotSet, 1.f}};
  Stage s;
  for (const Case& k : cases) {
    ASSERT_TRUE(s.Open(k.face, k.difficulty));
    // MulSpeed is static, shared by all steps and not tied to one screen, so it can only be
    // checked after the Open of its own case.
    EXPECT_FLOAT_EQ(GC::GameStep::MulSpeed, k.mul) << k.face << " " << ToString(k.difficulty);
    // The part falls at fallSpeed × the factor.
    ASSERT_TRUE(s.Begin());
    // A step does not move in the frame that enters it. The height read next is therefore the
    // starting one, and the single Step after it holds exactly one frame of falling.
    ASSERT_TRUE(s.w.RunUntil([&] { return s.Current().Initialize(); }));
    const float y0 = Stage::PosOf(s.Current()).y;
    s.w.Step();
    // One frame is 1/60 s. With a fallSpeed of 2.2 and a factor of 1.3 the part drops 2.2 × 1.3 /
    // 60 ≈ 0.0477. The tolerance is far smaller than the step from factor 1 to 1.1, which is about
    // 0.0037.
    EXPECT_NEAR(y0 - Stage::PosOf(s.Current()).y, s.c->sceneData().faceInAsset->fallSpeed * k.mul / 60.f,
                1e-4f);
  }
}

TEST(GameplayStart, WithoutDataPlaysTheDefaultFaceAtEasy) {
  Stage s;
  // Loads the screen directly because Open would pass data along. As a result s.c stays null here,
  // and the Stage helpers that go through it (Current, FallTo, Play) cannot be used.
  engine::ScreenManager::Load(GC::SCENE_NAME);
  s.w.Step(2);
  GC* c = s.w.world().FindObjectOfType<GC>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->sceneData().faceInGame, "s_1");
  EXPECT_EQ(c->sceneData().difficulty, Difficulty::Easy);
  ASSERT_TRUE(c->sceneData().faceInAsset);
  EXPECT_EQ(c->sceneData().faceInAsset->faceId, "s_1");
  EXPECT_EQ(c->state(), GC::State::Prepare);
}

TEST(GameplayStart, TheCountDownTakesThreeSecondsOfGameTimeThenPlayBegins) {
  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  ASSERT_TRUE(s.w.Press("TapToPlay"));
  const float pressed = engine::Time::time();
  // The limit is longer than the expected three seconds, so a count-down that is a little slow
  // fails on the measured time below and not on this wait.
  ASSERT_TRUE(s.w.RunUntil([&] { return s.c->state() == GC::State::Playing; }, 5.f));
  // The state is looked at frame by frame, so the measured time can be off by whole frames; 0.05 s
  // allows three of them.
  EXPECT_NEAR(engine::Time::time() - pressed, 3.f, 0.05f);
  EXPECT_TRUE(ZeltTouch::EnableFinger());
  auto* rec = engine::AudioSystem::recorder();
  EXPECT_EQ(rec->PlayCount("Countdown"), 1);
  EXPECT_EQ(rec->PlayCount("Theme_gameplay"), 1);
  EXPECT_FALSE(engine::PressablePoint("TapToPlay").has_value());
}

// ---- the falling play
// --------------------------------------------------------------------------------------

TEST(GameplayFalling, ATouchAboveTheLineDoesNothingAndATouchHeldDownNeverStopsThePart) {
  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  ASSERT_TRUE(s.Begin());
  ASSERT_TRUE(s.w.RunUntil([&] { return s.Current().Initialize(); }));
  // A precondition of the test: were the part already below the line, the tap would rightly stop
  // it.
  ASSERT_GT(Stage::PosOf(s.Current()).y, GC::GameStep::ControllableLine);

  // A tap while the part is above the line: ignored, and silent.
  s.TapAt(Stage::PlayArea());
  // TapAt has run two frames, finger down and finger up, and neither ended the step.
  EXPECT_FALSE(s.Current().EndStep());
  EXPECT_EQ(Stage::TapSounds(), 0);

  // A finger put down above the line and held: the part passes the line and falls on through.
  const int id = engine::InputInjector::FreeFingerId();
  engine::InputInjector::TouchDown(id, Stage::PlayArea());
  s.w.Step();
  // Makes sure that the one frame in which this finger was new was spent above the line. From here
  // on it is only a held finger, even as the part crosses the line.
  ASSERT_GT(Stage::PosOf(s.Current()).y, GC::GameStep::ControllableLine);
  ASSERT_TRUE(s.w.RunUntil([&] { return s.Current().EndStep(); }, 10.f));
  // The step ended below the falling rectangle, so it was the fall that ended it and not the
  // finger at the line.
  EXPECT_LT(Stage::PosOf(s.Current()).y, GC::GameStep::FallingOffset.y);
  engine::InputInjector::TouchUp(id, Stage::PlayArea());
  s.w.Step();
  EXPECT_EQ(Stage::TapSounds(), 0);
}

TEST(GameplayFalling, ANewTouchBelowTheLineStopsThePartWithOneTapSound) {
  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  ASSERT_TRUE(s.Begin());
  // One unit below the top of the score rectangle is past the controllable line and on the face,
  // so the touch counts and the part is scored as correct. FallTo returns false if the step ended
  // before that height was reached.
  ASSERT_TRUE(s.FallTo(gameplay_testing::FACE_TOP - 1.f));
  const int id = engine::InputInjector::FreeFingerId();
  engine::InputInjector::TouchDown(id, Stage::PlayArea());
  // The touch counts in the one frame its finger is new: the part stops within that frame's update.
  ASSERT_TRUE(s.w.RunUntil([&] { return s.Current().EndStep(); }, 0.1f));
  // Read before the next Step, since the part still moves once more after it has stopped.
  const float stopped = Stage::PosOf(s.Current()).y;
  // TapSounds adds up the three tap clips, so 1 means that one of them played, once.
  EXPECT_EQ(Stage::TapSounds(), 1);
  engine::InputInjector::TouchUp(id, Stage::PlayArea());
  s.w.Step();  // scored; the ended part gets its one last fall update in this frame
  EXPECT_EQ(s.c->StepResult(0), true);
  EXPECT_EQ(s.c->correctDetailCount(), 1);
  // By now the current index has moved on to the second part, so the stopped one is reached
  // through steps()[0] and not through Current().
  const float after = Stage::PosOf(s.c->steps()[0]).y;
  EXPECT_NEAR(stopped - after, 2.2f / 60.f, 1e-4f);
  // Half a second of further play, in which the steps after it run, must leave the first part
  // alone.
  s.w.Step(30);
  EXPECT_FLOAT_EQ(Stage::PosOf(s.c->steps()[0]).y, after);  // and stays there
  EXPECT_EQ(Stage::TapSounds(), 1);
}

TEST(GameplayFalling, ATouchOverAButtonNeitherStopsNorSounds) {
  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  ASSERT_TRUE(s.Begin());
  // Below the line a touch on the play area would stop the part, so only the button under the
  // finger can be the reason that this one does not.
  ASSERT_TRUE(s.FallTo(game::CONTROLLABLE_LINE - 1.f));
  auto settings = engine::PressablePoint("Settings");
  ASSERT_TRUE(settings);
  // Held down (released, it would be a click of the button): the part falls on, silently.
  engine::InputInjector::TouchDown(engine::InputInjector::FreeFingerId(), *settings);
  // The first of the five frames is the one in which the finger is new, the only one that could
  // stop the part; the others show that holding on changes nothing.
  for (int i = 0; i < 5; ++i) {
    s.w.Step();
    EXPECT_FALSE(s.Current().EndStep());
  }
  EXPECT_EQ(Stage::TapSounds(), 0);
  EXPECT_EQ(s.c->state(), GC::State::Playing);
}

TEST(GameplayFalling, AnUntouchedPartStopsInTheFirstFrameBelowTheFallingRectangleAndIsJudged) {
  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  ASSERT_TRUE(s.Begin());
  ASSERT_TRUE(s.w.RunUntil([&] { return s.Current().Initialize(); }));
  float previous = Stage::PosOf(s.Current()).y;
  // previous lags one frame behind the part. If the part ended a frame below the rectangle without
  // stopping, that height becomes previous and the next pass fails on it. After the loop, previous
  // is the last height before the stop.
  while (!s.Current().EndStep()) {
    ASSERT_GE(previous, GC::GameStep::FallingOffset.y) << "it should have stopped a frame earlier";
    previous = Stage::PosOf(s.Current()).y;
    s.w.Step();
  }
  EXPECT_LT(Stage::PosOf(s.Current()).y, GC::GameStep::FallingOffset.y);
  EXPECT_GE(previous, GC::GameStep::FallingOffset.y);
  // Stopping and judging happen in separate frames: right after the stop there is no result yet.
  EXPECT_FALSE(s.c->StepResult(0).has_value());
  s.w.Step();
  // The result is an optional, and an empty one does not equal false. This passes only if the part
  // was judged and found wrong.
  EXPECT_EQ(s.c->StepResult(0), false);  // judged by the score rectangle like any other
}

TEST(GameplayFalling, TwoPartsNeverFallAtOnce) {
  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  ASSERT_TRUE(s.Begin());
  const auto& steps = s.c->steps();
  ASSERT_TRUE(s.w.RunUntil([&] { return steps[0].EndStep(); }, 10.f));
  // The waiting parts stand at one common height; the last check of this test compares the third
  // part with the same value.
  const float spawn = Stage::PosOf(steps[1]).y;
  // The drop of one frame at the speed of s_1 with the Easy factor of 1: 2.2 / 60 ≈ 0.0367.
  const float v = 2.2f / 60.f;

  float y0 = Stage::PosOf(steps[0]).y;
  s.w.Step();  // scored, and its one more fall update; the next step waits
  EXPECT_EQ(s.c->currentIndex(), 1);
  EXPECT_NEAR(y0 - Stage::PosOf(steps[0]).y, v, 1e-4f);
  EXPECT_FALSE(steps[1].Initialize());
  EXPECT_FLOAT_EQ(Stage::PosOf(steps[1]).y, spawn);

  // Read again because the first part moved in the frame before. From here on this height must
  // hold.
  y0 = Stage::PosOf(steps[0]).y;
  s.w.Step();  // the next step is entered and does not move
  EXPECT_TRUE(steps[1].Initialize());
  EXPECT_FLOAT_EQ(Stage::PosOf(steps[1]).y, spawn);
  EXPECT_FLOAT_EQ(Stage::PosOf(steps[0]).y, y0);

  s.w.Step();  // now it falls, and only it
  EXPECT_NEAR(spawn - Stage::PosOf(steps[1]).y, v, 1e-4f);
  EXPECT_FLOAT_EQ(Stage::PosOf(steps[0]).y, y0);
  EXPECT_FLOAT_EQ(Stage::PosOf(steps[2]).y, spawn);
}

TEST(GameplayFalling, TheSettingsScreenPausesThePlay) {
  Stage s;
  // A stand-in settings screen that the test closes.
  struct Setting : engine::Controller {
    [[nodiscard]] std::string SceneName() const override { return "Setting"; }
  };
  // Registered before the button is pressed, so that there is a screen to open under this name
  // when the press comes.
  engine::ScreenManager::Register(
      "Setting", [] { return engine::GameObject::Create("Setting")->AddComponent<Setting>(); });
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  ASSERT_TRUE(s.Begin());
  // Half a unit below the line leaves the part room to go on falling after the pause; a step that
  // ended here would spoil the comparison of heights at the end.
  ASSERT_TRUE(s.FallTo(game::CONTROLLABLE_LINE - 0.5f));
  const float before = s.c->sessionData().playTimeSec;
  ASSERT_TRUE(s.w.Press("Settings"));
  s.w.Step();
  EXPECT_EQ(s.c->state(), GC::State::Pause);
  EXPECT_FALSE(ZeltTouch::EnableFinger());
  // Taken once the pause has set in, so the second that follows must not change it at all.
  const float y = Stage::PosOf(s.Current()).y;
  s.w.Advance(1.f);
  EXPECT_FLOAT_EQ(Stage::PosOf(s.Current()).y, y);
  engine::ScreenManager::Close();
  // The state need not be back right after Close, so the test waits for it.
  ASSERT_TRUE(s.w.RunUntil([&] { return s.c->state() == GC::State::Playing; }, 1.f));
  EXPECT_TRUE(ZeltTouch::EnableFinger());
  // One frame of play brings the play time up to date and moves the part, which the two checks
  // below rely on.
  s.w.Step();
  EXPECT_GT(s.c->sessionData().playTimeSec, before + 1.f);  // the time in the settings screen counts
  EXPECT_LT(Stage::PosOf(s.Current()).y, y);
}

// ---- the result
// ---------------------------------------------------------------------------------------------

TEST(GameplayResult, WinsAtSixtyPercentInSinglePrecision) {
  struct Case {
    int parts, correct;
    bool win;
  };
  // The limit itself wins: 3 / 5 and 6 / 10 both round to the same float as 0.6. Just below it, 4
  // / 7 ≈ 0.571 and 5 / 9 ≈ 0.556 lose.
  const Case cases[] = {{5, 3, true},  {10, 6, true}, {7, 4, false},
                        {9, 5, false}, {5, 2, false}, {3, 3, true}};
  for (const Case& k : cases) {
    // Each case needs a Stage of its own. The pass key and the layout stored by a win would
    // otherwise still be there in the losing cases after it.
    Stage s;
    // The asset must be in place before Open looks the face up. The speed of 8 only shortens the
    // falls.
    s.AddStage("s_4", k.parts, 8.f);
    ASSERT_TRUE(s.Open("s_4", Difficulty::Easy));
    ASSERT_TRUE(s.Begin());
    // Parts after the first k.correct are never touched; they fall through and are judged wrong.
    s.Play(k.correct);
    ASSERT_EQ(s.c->state(), GC::State::Result);
    EXPECT_EQ(s.c->correctDetailCount(), k.correct);
    EXPECT_EQ(s.c->won(), k.win) << k.correct << " of " << k.parts;
    EXPECT_EQ(User::HasValue("Pass_s_4_Easy"), k.win);
    EXPECT_EQ(User::StageSaveInfo().contains("s_4"), k.win);
    // The result is saved (the attempt counter with it).
    EXPECT_NE(engine::Prefs::GetString("UserData").find("TryAttemp_s_4_Easy"), std::string::npos);
  }
}

TEST(GameplayResult, TheSavedLayoutIsWhereThePartsStopped) {
  Stage s;
  int refreshed = 0;
  std::string refreshedId;
  // Stands in for the updater that FaceElementPool would call, so the test can count the calls and
  // see for which face they come.
  FaceElementPool::SetUpdater([&](const std::string& id) {
    ++refreshed;
    refreshedId = id;
  });
  ASSERT_TRUE(s.Open("s_3", Difficulty::Medium));
  ASSERT_TRUE(s.Begin());
  // Any number not below the count of parts has every part stopped on the face; 100 saves looking
  // the count up.
  s.Play(100);
  ASSERT_EQ(s.c->won(), true);
  const SaveInfo& saved = User::StageSaveInfo().at("s_3");
  ASSERT_EQ(saved.detailSave.size(), s.c->steps().size());
  for (const GC::GameStep& step : s.c->steps()) {
    const engine::Vector3 local = step.detailGo->transform()->localPosition;
    // The table is keyed by the part's d_name and holds positions local to the parent. The step's
    // final place counts, with the last fall update after the stop included.
    const engine::Vector2 at = saved.detailSave.at(step.detailGo->Detail().d_name);
    EXPECT_FLOAT_EQ(at.x, local.x);
    EXPECT_FLOAT_EQ(at.y, local.y);
    EXPECT_FLOAT_EQ(at.x, step.detailGo->Detail().pos.x);  // parts fall straight down
  }
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(refreshedId, "s_3");
  // The level is 2 after a single won face, although that face is s_3, so it does not come from
  // the number in the face's name.
  EXPECT_EQ(AdsUtils::currentLevel, 2);
  EXPECT_EQ(engine::AudioSystem::recorder()->PlayCount("Win"), 1);
}

TEST(GameplayResult, WinningAgainAtAnotherDifficultyReplacesTheLayoutAndKeepsTheLevel) {
  Stage s;
  ASSERT_TRUE(s.Open("s_2", Difficulty::Easy));
  ASSERT_TRUE(s.Begin());
  s.Play(100);
  ASSERT_EQ(s.c->won(), true);
  // A copy and not a reference, because the second win overwrites this entry.
  const DetailSaveTable first = User::StageSaveInfo().at("s_2").detailSave;
  EXPECT_EQ(AdsUtils::currentLevel, 2);

  ASSERT_TRUE(s.Open("s_2", Difficulty::Hard));
  ASSERT_TRUE(s.Begin());
  // This time every part is stopped as soon as it is on the face: a different layout.
  while (s.c->state() == GC::State::Playing) {
    // The index is remembered before the tap, since the frame that lifts the finger may already
    // score the part and move on. Waiting for a change from i then ends at once and does not skip
    // a part.
    const int i = s.c->currentIndex();
    // Play stops its parts 0.5 below the top of the face, this loop only 0.05 below, which is what
    // makes the heights differ for every part.
    ASSERT_TRUE(s.FallTo(gameplay_testing::FACE_TOP - 0.05f));
    s.TapAt(Stage::PlayArea());
    ASSERT_TRUE(s.w.RunUntil([&] { return s.c->currentIndex() != i || s.c->state() != GC::State::Playing; }));
  }
  ASSERT_EQ(s.c->won(), true);
  EXPECT_TRUE(User::HasValue("Pass_s_2_Easy"));
  EXPECT_TRUE(User::HasValue("Pass_s_2_Hard"));
  const DetailSaveTable& second = User::StageSaveInfo().at("s_2").detailSave;
  // The layout is stored once per face, the pass keys once per face and difficulty: two keys, one
  // entry.
  EXPECT_EQ(User::StageSaveInfo().size(), 1u);
  ASSERT_EQ(second.size(), first.size());
  for (const auto& [name, at] : second) EXPECT_NE(at.y, first.at(name).y) << name;
  EXPECT_EQ(AdsUtils::currentLevel, 2);
}

TEST(GameplayResult, TheNextButtonHidesAfterTheLastFaceOfEachFamily) {
  struct Case {
    const char* face;
    Difficulty difficulty;
    bool next;
  };
  // s_20 and c_10 are the last of their families. s_19 still has one after it and shows that the
  // button is not simply missing.
  const Case cases[] = {{"s_20", Difficulty::Easy, false},
                        {"c_10", Difficulty::NotSet, false},
                        {"s_19", Difficulty::Easy, true}};
  for (const Case& k : cases) {
    Stage s;
    s.AddStage(k.face, 3, 8.f);
    ASSERT_TRUE(s.Open(k.face, k.difficulty));
    ASSERT_TRUE(s.Begin());
    s.Play(3);
    ASSERT_EQ(s.c->won(), true);
    s.w.Advance(1.5f);
    EXPECT_EQ(engine::PressablePoint("Next").has_value(), k.next) << k.face;
    // Home being there proves that the result's buttons have come in, so a missing Next is a
    // hidden one and not a late one.
    EXPECT_TRUE(engine::PressablePoint("Home").has_value()) << k.face;
  }
}

TEST(GameplayResult, NextStageSkipsLockedRewardFaces) {
  Stage s;
  s.AddStage("s_4", 3, 2.f, /*reward=*/true);
  GC::SceneData d{GameDatabase::GetRealFace("s_3"), "s_3", Difficulty::Hard};
  // NextStage changes the data in place, so each try starts from a fresh copy of d.
  GC::SceneData next = d;
  next.NextStage();
  // From s_3 the next is s_4, but that one is a reward face without its unlock key, so the search
  // goes on to s_5.
  EXPECT_EQ(next.faceInGame, "s_5");
  ASSERT_TRUE(next.faceInAsset);
  EXPECT_EQ(next.faceInAsset->faceId, "s_5");
  EXPECT_EQ(next.difficulty, Difficulty::Hard);

  // With the unlock key set, the same start stops at s_4.
  User::SetValue("faceReward_s_4", 1);
  next = d;
  next.NextStage();
  EXPECT_EQ(next.faceInGame, "s_4");

  // After the last face there is none; after c_9 the locked c_10 leaves none either.
  GC::SceneData last{GameDatabase::GetRealFace("s_20"), "s_20", Difficulty::Easy};
  last.NextStage();
  // An empty faceInAsset is the sign that there is no next face.
  EXPECT_FALSE(last.faceInAsset);
  GC::SceneData c9{GameDatabase::GetRealFace("c_9"), "c_9", Difficulty::NotSet};
  c9.NextStage();
  EXPECT_FALSE(c9.faceInAsset);
  EXPECT_EQ(c9.PrefixStage(), "");
}

TEST(GameplayResult, TheNextButtonLeadsToTheNextFaceAtTheSameDifficulty) {
  Stage s;
  s.AddStage("s_6", 3, 8.f, /*reward=*/true);  // locked: skipped
  s.AddStage("s_5", 3, 8.f);
  s.AddStage("s_7", 3, 8.f);
  ASSERT_TRUE(s.Open("s_5", Difficulty::Medium));
  ASSERT_TRUE(s.Begin());
  s.Play(3);
  ASSERT_TRUE(s.w.Press("Next"));
  // s.c still points to the controller of the finished round. It is only compared, not used, as
  // the load may have destroyed it; the wait ends when another controller has reached Prepare.
  ASSERT_TRUE(s.w.RunUntil([&] {
    GC* c = s.w.world().FindObjectOfType<GC>();
    return c && c != s.c && c->state() == GC::State::Prepare;
  }));
  GC* c = s.w.world().FindObjectOfType<GC>();
  EXPECT_EQ(c->sceneData().faceInGame, "s_7");
  EXPECT_EQ(c->sceneData().difficulty, Difficulty::Medium);
}

TEST(GameplayResult, TheProgressCounterShowsPerfectOnlyAtExactlyOneHundredPercent) {
  struct Case {
    int parts, correct;
    const char* text;
    bool perfect;
  };
  // The percentage is cut, not rounded: 2 / 3 = 66.67% reads 66%. 99 of 100 is close to full but
  // must not turn into "Perfect".
  const Case cases[] = {{3, 3, "Perfect", true}, {3, 2, "66%", false}, {100, 99, "99%", false}};
  for (const Case& k : cases) {
    Stage s;
    // The high speed keeps the 100 parts short. A part then drops 40 / 60 ≈ 0.67 per frame and can
    // pass the height Play asks for by up to that much before the tap comes.
    s.AddStage("s_8", k.parts, 40.f);
    ASSERT_TRUE(s.Open("s_8", Difficulty::Easy));
    ASSERT_TRUE(s.Begin());
    s.Play(k.correct);
    s.w.Advance(2.5f);
    // The win rule in whole numbers, free of rounding: 2 of 3 gives 20 >= 18, a win, so Next is
    // expected.
    EXPECT_EQ(engine::PressablePoint(k.correct * 10 >= k.parts * 6 ? "Next" : "Replay").has_value(), true);
    auto* text = s.w.world().Find("ProgressValue")->GetComponent<engine::Text>();
    EXPECT_EQ(text->text(), k.text) << k.correct << " of " << k.parts;
    auto* perfect = s.w.world().Find("Perfect");
    EXPECT_EQ(perfect != nullptr, k.perfect);
    auto* fill = s.w.world().Find("Fill")->GetComponent<engine::Image>();
    // The bar keeps the exact fraction, 0.6667 for 2 of 3, while the text beside it is cut to
    // whole percent.
    EXPECT_FLOAT_EQ(fill->fillAmount(), static_cast<float>(k.correct) / static_cast<float>(k.parts));
  }
}

TEST(GameplayResult, TheLikesCounterRunsToANumberFrom1000To1999) {
  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  ASSERT_TRUE(s.Begin());
  s.Play(100);
  s.w.Advance(1.f);
  auto* likes = s.w.world().Find("Likes")->GetComponent<engine::Text>();
  // Read while the counter is still running. A final number written at once would equal the later
  // reading and fail the comparison below.
  const int midway = std::stoi(likes->text());
  s.w.Advance(2.f);
  const int end = std::stoi(likes->text());
  EXPECT_LT(midway, end);
  EXPECT_GE(end, 1000);
  EXPECT_LE(end, 1999);
}

TEST(GameplayResult, ALossStoresNoProgressAndOffersReplay) {
  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  ASSERT_TRUE(s.Begin());
  // With k = 0 no part is tapped, so all of them fall through and none is correct.
  s.Play(0);
  ASSERT_EQ(s.c->won(), false);
  EXPECT_FALSE(User::HasValue("Pass_s_1_Easy"));
  EXPECT_TRUE(User::StageSaveInfo().empty());
  ASSERT_TRUE(s.w.Press("Replay"));
  ASSERT_TRUE(s.w.RunUntil([&] {
    GC* c = s.w.world().FindObjectOfType<GC>();
    return c && c != s.c && c->state() == GC::State::Prepare;
  }));
  // A replay is an attempt like any other: one from Open, one from the Replay button.
  EXPECT_EQ(User::GetValue("TryAttemp_s_1_Easy"), 2);
}

TEST(GameplayResult, TheCaptureTakesTheFaceOutOfTheMainViewIntoTheResult) {
  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  ASSERT_TRUE(s.Begin());
  engine::Camera* main = engine::Camera::main();
  EXPECT_TRUE(engine::Layers::Contains(main->cullingMask, Const::FACE_LAYER));
  s.Play(100);
  s.w.Advance(1.5f);
  // While the result is up the main camera no longer draws the face layer; only the capture camera
  // does, into its texture.
  EXPECT_FALSE(engine::Layers::Contains(main->cullingMask, Const::FACE_LAYER));
  auto* capture = s.w.world().Find("CaptureCamera");
  ASSERT_TRUE(capture);
  auto* cam = capture->GetComponent<engine::Camera>();
  ASSERT_TRUE(cam->targetTexture);
  EXPECT_EQ(cam->cullingMask, Const::FaceLayerMask());
  auto* photo = s.w.world().Find("CapturedFace");
  ASSERT_TRUE(photo);
  // The picture in the result uses the very texture the capture camera draws into, so the two must
  // stay the same object.
  EXPECT_EQ(photo->GetComponent<engine::RawImage>()->texture, cam->targetTexture);
  EXPECT_LT(photo->transform()->localScale.x, 0.6f);  // flown into the card
}

// ---- debug tools
// ---------------------------------------------------------------------------------------------

TEST(GameplayDebug, LoadStageAndRemoveAds) {
  Stage s;
  // Stage registers only the gameplay screens. The popup expected below needs the shell's.
  shell::RegisterShellScreens();
  ASSERT_TRUE(s.Open("s_1", Difficulty::Medium));
  s.c->DebugRemoveAd();
  s.w.Step(2);
  EXPECT_TRUE(AdsUtils::removeRewardAds);
  EXPECT_EQ(engine::Prefs::GetInt("REMOVE_AD"), 1);
  EXPECT_EQ(engine::ScreenManager::TopName(), "Popup");
  EXPECT_TRUE(s.w.LogContains("SET REMOVE AD:True"));

  s.c->DebugLoadStage("s_21");  // no such stage: stays
  // Called in the same frame as the failed request, which shows that an unknown name leaves
  // nothing behind to block the next load.
  s.c->DebugLoadStage("s_2");
  ASSERT_TRUE(s.w.RunUntil([&] {
    GC* c = s.w.world().FindObjectOfType<GC>();
    return c && c != s.c && c->state() == GC::State::Prepare;
  }));
  GC* c = s.w.world().FindObjectOfType<GC>();
  EXPECT_EQ(c->sceneData().faceInGame, "s_2");
  // The stage loaded by the tool takes over the difficulty of the running one, Medium and not a
  // default.
  EXPECT_EQ(c->sceneData().difficulty, Difficulty::Medium);
  EXPECT_TRUE(s.w.LogContains("no stage 's_21' to load"));
}
