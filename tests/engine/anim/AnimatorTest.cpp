/*
 * Checks keyframe animation from single tracks up to whole controllers. AnimTrack is evaluated
 * directly; the Animator tests load a controller from JSON, advance a simulated world in fixed
 * steps and read the pose back from transforms and a tint. Expected values follow from the step
 * count, so each Step call fixes the state time. The last test feeds the JSON loader broken input
 * and checks the error line and the defaults.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Tintable.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"

using namespace engine;

namespace {
// Gives an Animator something to fade; the tests read the result straight from c.
struct Tinted : Component, Tintable {
  Color c;
  Color color() const override { return c; }
  void SetColor(Color v) override { c = v; }
};

// Steps of 0.25 s so that sampled times are exact; the first frame of a world has dt 0.
class AnimatorTest : public ::testing::Test {
 protected:
  engine::testing::TestWorld w{0.25};
  GameObject* face = GameObject::Create("Face");
  GameObject* part = GameObject::Create("Part", face->transform());
  GameObject* eye = GameObject::Create("Eye", part->transform());
  Tinted* eyeTint = eye->AddComponent<Tinted>();
  Animator* anim = face->AddComponent<Animator>();

  // Uses up the frame whose dt is 0, so that each later Step adds a full 0.25 s.
  void SetUp() override { w.Step(); }

  // Idle loops over 2 s with tracks that end at different times. Paths are relative to the
  // animator's object, and the empty path is that object itself. Pop plays once and takes Part's
  // scale past 1 at its middle key.
  static std::shared_ptr<AnimatorController> Controller() {
    return AnimatorController::FromJson(R"({"default": "Idle", "states": {
      "Idle": {"loop": true, "length": 2.0, "tracks": [
        {"path": "Part/Eye", "property": "position", "keys": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [1, 0.5]}]},
        {"path": "Part/Eye", "property": "alpha", "keys": [{"t": 0, "v": [1]}, {"t": 2, "v": [0]}]},
        {"path": "", "property": "rotation", "ease": "InQuad", "keys": [{"t": 0, "v": [0]}, {"t": 2, "v": [90]}]}]},
      "Pop": {"length": 1.0, "tracks": [
        {"path": "Part", "property": "scale", "ease": "OutBack", "keys": [{"t": 0, "v": [0, 0]}, {"t": 0.5, "v": [1.2, 1.2]}, {"t": 1, "v": [1, 1]}]}]}
    }})",
                                        "FaceAnim");
  }
};
}  // namespace

TEST(AnimTrack, EvaluatesHeldEndsAndEasedSpansBetweenKeys) {
  AnimTrack track;
  // The two spans have different slopes, so picking the wrong one shows: 1.5 lies halfway from (0,
  // 0.05) to (1, 1), giving 0.5 and 0.05 + 0.95 / 2 = 0.525. Before the first key and after the
  // last, the end value holds.
  track.keys = {{0, {0, 0}}, {1, {0, 0.05f}}, {2, {1, 1}}};
  struct Case {
    float t, x, y;
  };
  for (Case c : {Case{-1, 0, 0}, Case{0, 0, 0}, Case{0.5f, 0, 0.025f}, Case{1, 0, 0.05f},
                 Case{1.5f, 0.5f, 0.525f}, Case{2, 1, 1}, Case{9, 1, 1}}) {
    SCOPED_TRACE(c.t);
    auto v = track.Evaluate(c.t);
    EXPECT_NEAR(v[0], c.x, 1e-6);
    EXPECT_NEAR(v[1], c.y, 1e-6);
  }
  // Every curve meets the keys exactly; the middle tells the curves apart.
  track.keys = {{0, {0, 0}}, {1, {1, 0}}};
  struct EaseCase {
    Ease ease;
    float mid;
  };
  // InSine at the middle is 1 - cos(45 degrees) = 0.29289; OutBack is above 1 because it
  // overshoots before settling.
  for (EaseCase c :
       {EaseCase{Ease::Linear, 0.5f}, EaseCase{Ease::InSine, 0.29289f}, EaseCase{Ease::OutSine, 0.70711f},
        EaseCase{Ease::InOutSine, 0.5f}, EaseCase{Ease::InQuad, 0.25f}, EaseCase{Ease::OutQuad, 0.75f},
        EaseCase{Ease::InOutQuad, 0.5f}, EaseCase{Ease::InCubic, 0.125f}, EaseCase{Ease::OutCubic, 0.875f},
        EaseCase{Ease::InOutCubic, 0.5f}, EaseCase{Ease::OutBack, 1.08770f}}) {
    SCOPED_TRACE(int(c.ease));
    track.ease = c.ease;
    EXPECT_NEAR(track.Evaluate(0)[0], 0, 1e-6);
    EXPECT_NEAR(track.Evaluate(0.5f)[0], c.mid, 1e-4);
    EXPECT_NEAR(track.Evaluate(1)[0], 1, 1e-6);
  }
  // Linear and the InOut curves all give 0.5 at the middle, so a quarter point is needed to tell
  // them apart: 2 * 0.25 * 0.25 = 0.125, where Linear would give 0.25.
  track.ease = Ease::InOutQuad;
  EXPECT_NEAR(track.Evaluate(0.25f)[0], 0.125f, 1e-6);
}

TEST_F(AnimatorTest, DefaultStateLoopsOverChildrenTransformsAndAlpha) {
  anim->runtimeAnimatorController = Controller();
  ASSERT_NE(anim->runtimeAnimatorController, nullptr);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  struct Sample {
    float t, x, y, alpha, rot;
  };
  // Position reaches its last key at 1 s and holds; alpha fades over the 2 s; rotation eases in.
  const std::vector<Sample> samples = {{0.25f, 0.25f, 0.125f, 0.875f, 90 * 0.015625f},
                                       {1.0f, 1, 0.5f, 0.5f, 22.5f},
                                       {1.5f, 1, 0.5f, 0.25f, 90 * 0.5625f},
                                       {2.25f, 0.25f, 0.125f, 0.875f, 90 * 0.015625f}};  // wrapped
  float now = 0;
  for (const Sample& s : samples) {
    // Samples are absolute times, so only the difference is stepped: 0.25 to 1.0 is 3 steps.
    // Adding 0.5 before the cast rounds to the nearest whole step.
    w.Step(int((s.t - now) / 0.25f + 0.5f));
    now = s.t;
    SCOPED_TRACE(s.t);
    // The loop does not wrap stateTime: the last sample reads 2.25 while its pose is the one of
    // 0.25.
    EXPECT_NEAR(anim->stateTime(), s.t, 1e-5);
    EXPECT_NEAR(eye->transform()->localPosition.x, s.x, 1e-5);
    EXPECT_NEAR(eye->transform()->localPosition.y, s.y, 1e-5);
    EXPECT_NEAR(eyeTint->c.a, s.alpha, 1e-5);
    // InQuad squares the progress: 0.25 s of 2 s is 0.125, and 0.125 squared is 0.015625 of the 90
    // degrees.
    EXPECT_NEAR(face->transform()->localEulerAngles.z, s.rot, 1e-3);
  }
  EXPECT_NEAR(anim->normalizedTime(), 2.25f / 2, 1e-5);
  EXPECT_EQ(eyeTint->c.r, 1);  // alpha only
}

TEST_F(AnimatorTest, PlayRestartsANonLoopingStateThatHoldsItsLastKey) {
  anim->runtimeAnimatorController = Controller();
  w.Step(2);
  anim->Play("Pop");
  EXPECT_EQ(anim->currentStateName(), "Pop");
  EXPECT_EQ(part->transform()->localScale.x, 0);  // the first pose at once
  w.Step(2);
  EXPECT_NEAR(part->transform()->localScale.y, 1.2f, 1e-5);
  // State time is now 3.0 s against a length of 1, so the pose stays at the last key while
  // normalizedTime keeps growing.
  w.Step(10);
  EXPECT_NEAR(part->transform()->localScale.x, 1, 1e-6);
  // Scale keys carry x and y only, so z must keep its value.
  EXPECT_EQ(part->transform()->localScale.z, 1);
  EXPECT_GT(anim->normalizedTime(), 1);
  // Play on the state that is already current still restarts it, and the first pose is applied
  // without a Step.
  anim->Play("Pop");
  EXPECT_EQ(anim->stateTime(), 0);
  EXPECT_EQ(part->transform()->localScale.x, 0);
}

TEST_F(AnimatorTest, UnknownStateWarnsOnceAndKeepsPlayingTheCurrentOne) {
  anim->runtimeAnimatorController = Controller();
  w.Step(2);
  anim->Play("Blink");
  anim->Play("Blink");
  EXPECT_EQ(w.LogCount("no state 'Blink'"), 1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_NEAR(anim->stateTime(), 0.5f, 1e-6);  // not restarted
  w.Step();
  EXPECT_NEAR(anim->stateTime(), 0.75f, 1e-6);
}

TEST_F(AnimatorTest, GameTimeDrivesItAndTimeScaleZeroFreezesIt) {
  anim->runtimeAnimatorController = Controller();
  w.Step(2);
  Time::SetTimeScale(0);
  w.Step(4);
  EXPECT_NEAR(anim->stateTime(), 0.5f, 1e-6);
  // Unscaled time ignores the scale of 0: two steps add 0.5 s to the 0.5 s held so far.
  anim->unscaledTime = true;
  w.Step(2);
  EXPECT_NEAR(anim->stateTime(), 1.0f, 1e-6);
  anim->unscaledTime = false;
  Time::SetTimeScale(1);
  anim->speed = 2;
  // One step at speed 2 adds 0.25 * 2 = 0.5 s.
  w.Step();
  EXPECT_NEAR(anim->stateTime(), 1.5f, 1e-6);
  anim->SetEnabled(false);
  w.Step(3);
  EXPECT_NEAR(anim->stateTime(), 1.5f, 1e-6);
}

TEST_F(AnimatorTest, MissingTargetsWarnOnceAndTheOtherTracksStillPlay) {
  // No default is named, so S plays as the first state. The alpha key also shows that a single
  // value may be written without brackets.
  anim->runtimeAnimatorController = AnimatorController::FromJson(R"({"states": {"S": {"length": 1, "tracks": [
      {"path": "Part/Nose", "property": "position", "keys": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [1, 1]}]},
      {"path": "Part", "property": "alpha", "keys": [{"t": 0, "v": 0.5}]},
      {"path": "Part", "property": "rotation", "keys": [{"t": 0, "v": [0]}, {"t": 1, "v": [10]}]}]}}})");
  ASSERT_NE(anim->runtimeAnimatorController, nullptr);
  w.Step(2);
  EXPECT_EQ(w.LogCount("no object at 'Part/Nose'"), 1);
  EXPECT_EQ(w.LogCount("'Part' has nothing coloured to fade"), 1);
  // Halfway through the 1 s span, 0 to 10 degrees gives 5, although the two tracks listed before
  // it found no target.
  EXPECT_NEAR(part->transform()->localEulerAngles.z, 5, 1e-5);
  anim->runtimeAnimatorController = nullptr;
  w.Step();
  EXPECT_EQ(anim->currentStateName(), "");
}

TEST(AnimatorController, MalformedJsonYieldsNoneWithAnErrorLine) {
  engine::testing::TestWorld w;
  const std::string key = R"({"t": 0, "v": [0, 0]})";
  struct Case {
    std::string json, error;
  };
  // Each entry pairs one broken document with a part of the message it must produce. The shared
  // key is well formed, so the unknown property or ease is what gets reported.
  const std::vector<Case> cases = {
      {"{\"states\": ", "not valid JSON"},
      {"[1]", "not a JSON object"},
      {R"({"states": {}})", "no states"},
      {R"({"default": "Run", "states": {"Idle": {}}})", "the default state 'Run' does not exist"},
      {R"({"states": {"Idle": {"tracks": [{"property": "colour", "keys": [)" + key + "]}]}}}",
       "unknown property 'colour'"},
      {R"({"states": {"Idle": {"tracks": [{"property": "scale", "ease": "Bounce", "keys": [)" + key +
           "]}]}}}",
       "unknown ease 'Bounce'"},
      {R"({"states": {"Idle": {"tracks": [{"property": "scale", "keys": []}]}}})", "no keys"},
      {R"({"states": {"Idle": {"tracks": [{"property": "position", "keys": [{"t": 0, "v": [1]}]}]}}})",
       "needs 2 values for position"},
      {R"({"states": {"Idle": {"tracks": [{"property": "alpha", "keys": [{"t": 1, "v": [1]}, {"t": 0.5, "v": [0]}]}]}}})",
       "key 1 is earlier than the key before it"},
      {R"({"states": {"Idle": {"length": -1}}})", "negative length"},
      {R"({"states": {"Idle": {"loop": "yes"}}})", "\"loop\" is not true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Cleared for each case so that a message from an earlier entry cannot satisfy this one.
    w.ClearLog();
    EXPECT_EQ(AnimatorController::FromJson(c.json, "Bad"), nullptr);
    EXPECT_TRUE(w.LogContains("animator controller 'Bad': ", LogLevel::Error));
    EXPECT_TRUE(w.LogContains(c.error)) << (w.log().empty() ? "" : w.log().back().message);
  }
  // Defaults: the first state, no loop, the length of the last key.
  auto ok = AnimatorController::FromJson(R"({"states": {"B": {"tracks": [{"property": "alpha", "keys":
      [{"t": 0, "v": 0}, {"t": 0.75, "v": 1}]}]}, "A": {}}})");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->defaultState(), "B");
  EXPECT_FALSE(ok->FindState("B")->loop);
  EXPECT_FLOAT_EQ(ok->FindState("B")->length, 0.75f);
  EXPECT_EQ(AnimatorController::FromFile(w.dataDir() / "none.json"), nullptr);
}
