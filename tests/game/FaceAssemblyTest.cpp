// Face pictures, falling-part objects, the gameplay face animation cycle, timed layout callbacks and the
// session text of the debug overlay.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "analytics/diagnostics/DebugManager.h"
#include "engine/render/ImageCodec.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "game/BuildFace.h"
#include "game/CallbackSequence.h"
#include "game/FaceDetailGo.h"
#include "game/User.h"
#include "tests/game/GameplayTestSupport.h"

using game::BuildFace;
using game::CallbackSequence;
using game::Difficulty;
using game::FaceDetail;
using game::FaceDetailGo;
using game::GameDatabase;
using game::User;
using gameplay_testing::GC;
using gameplay_testing::Json;
using gameplay_testing::Stage;

namespace {

// PNG bytes of a transparent w × h image.
std::string Png(int w, int h) {
  // The name carries the image size and the process id, so test processes running at the same time
  // do not overwrite or delete each other's file.
  const auto path =
      std::filesystem::temp_directory_path() / ("facedrop-png-" + std::to_string(w) + "x" +
                                                std::to_string(h) + "-" + std::to_string(getpid()) + ".png");
  // EXPECT is used because ASSERT needs a function that returns void. A failed save therefore
  // marks the test as failed, yet the helper still runs on to its return.
  EXPECT_TRUE(engine::SavePng(engine::PixelBuffer(w, h), path));
  // Binary mode keeps the bytes free of newline translation, which would corrupt a PNG on some
  // platforms.
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);
  return bytes;
}

// A stage whose blank face is 400 × 300 pixels, with parts of known sizes and positions.
void AddWideFace(Stage& s) {
  // The sizes are chosen for easy sums: a 200 × 200 picture halves this face, since 200 / 400 =
  // 0.5, so the Eyes image of 120 × 40 is laid out at 60 × 20.
  s.assets.fs->Add("Sprites/Test/Blank.png", Png(400, 300));
  s.assets.fs->Add("Sprites/Test/Eyes.png", Png(120, 40));
  s.assets.fs->Add("Sprites/Test/Mouth.png", Png(80, 20));
  // A part's orderLayer is the index of its slot in the picture, so Eyes lands in slot 3 and Mouth
  // in slot 0, whatever their order in this list. Positions are in world units, 100 pixels each
  // before scaling.
  Json stage = {{"faceName", "Wide"},
                {"emptyFace", "Sprites/Test/Blank"},
                {"faceId", "s_9"},
                {"fallSpeed", 2.0},
                {"details",
                 {{{"d_name", "Eyes"},
                   {"spr", "Sprites/Test/Eyes"},
                   {"pos", {{"x", 1.0}, {"y", -0.5}}},
                   {"orderLayer", 3}},
                  {{"d_name", "Mouth"},
                   {"spr", "Sprites/Test/Mouth"},
                   {"pos", {{"x", 0.0}, {"y", -1.0}}},
                   {"orderLayer", 0}}}}};
  s.assets.fs->Add("SetDetail/Standard/Set_9.json", stage.dump());
}

// Each call makes a canvas of its own, so several pictures in one test do not share a parent. The
// size is the rectangle the face is scaled to, not the size of the blank image.
BuildFace* Picture(engine::Vector2 size) {
  engine::Canvas* canvas = engine::DefaultControls::CreateCanvas();
  return BuildFace::Create(canvas->transform(), size, {0, 0});
}

}  // namespace

TEST(BuildFace, LaysPartsOutAtTheBlankFacesScaleInTheirSlots) {
  Stage s;
  AddWideFace(s);
  BuildFace* picture = Picture({200, 200});
  auto stage = GameDatabase::GetRealFace("s_9");
  ASSERT_TRUE(stage);
  // The width gives 200 / 400 = 0.5, while the height would give 200 / 300 ≈ 0.667, so the value
  // tells which side was used.
  EXPECT_FLOAT_EQ(picture->LayoutScale(*stage), 0.5f);  // wider than high: by width
  picture->Build(stage, false);
  EXPECT_EQ(picture->SetDetail(), stage);
  engine::Image* eyes = picture->_faceDetailDisplay[3].get();
  EXPECT_TRUE(eyes->gameObject()->activeSelf());
  // The designed position (1.0, -0.5) × 100 × 0.5 gives (50, -25). The same factor 0.5 applies to
  // the image size on the next line, which keeps parts in proportion to the face.
  EXPECT_EQ(eyes->rectTransform()->anchoredPosition(), (engine::Vector2{50, -25}));
  EXPECT_EQ(eyes->rectTransform()->sizeDelta(), (engine::Vector2{60, 20}));
  EXPECT_EQ(eyes->sprite->name(), "Eyes");
  EXPECT_EQ(picture->_faceDetailDisplay[0]->rectTransform()->anchoredPosition(), (engine::Vector2{0, -50}));
  EXPECT_FALSE(picture->_faceDetailDisplay[1]->gameObject()->activeSelf());  // named by no part
  EXPECT_EQ(picture->_faceEmpty->sprite->name(), "Blank");

  // A portrait rectangle on a square-ish face: by height.
  BuildFace* tall = Picture({100, 240});
  // The scale comes from the rectangle's height alone, 240 / 632 ≈ 0.38. The narrow width of 100
  // does not lower it.
  EXPECT_FLOAT_EQ(tall->LayoutScale(*GameDatabase::GetRealFace("s_1")), 240.f / 632.f);
}

TEST(BuildFace, ShowsAndReordersToThePlayersSavedLayout) {
  Stage s;
  AddWideFace(s);
  BuildFace* picture = Picture({200, 200});
  auto stage = GameDatabase::GetRealFace("s_9");
  picture->Build(stage, false);
  picture->ReOrder();  // no saved layout: nothing moves
  EXPECT_EQ(picture->_faceDetailDisplay[3]->rectTransform()->anchoredPosition(), (engine::Vector2{50, -25}));

  // Saved layouts are keyed by face id, then by part name. The saved (0.2, 1) × 100 × 0.5 becomes
  // (10, 50). Mouth gets no entry on purpose, to show what happens to a part the save does not
  // mention.
  User::StageSaveInfo()["s_9"].detailSave.insert_or_assign("Eyes", {0.2f, 1.f});
  picture->ReOrder();
  EXPECT_EQ(picture->_faceDetailDisplay[3]->rectTransform()->anchoredPosition(), (engine::Vector2{10, 50}));
  // ReOrder leaves a part without a saved position where Build put it. Build from a saved layout
  // differs: below, it leaves the same part's slot hidden.
  EXPECT_EQ(picture->_faceDetailDisplay[0]->rectTransform()->anchoredPosition(), (engine::Vector2{0, -50}));

  // Built from the saved layout: only the saved parts are placed.
  BuildFace* custom = Picture({200, 200});
  custom->Build(stage, true);
  EXPECT_TRUE(custom->_faceDetailDisplay[3]->gameObject()->activeSelf());
  EXPECT_FALSE(custom->_faceDetailDisplay[0]->gameObject()->activeSelf());

  // Asked for a saved layout that does not exist: the designed one, with a warning.
  BuildFace* fallback = Picture({200, 200});
  // Nothing in this test saves a layout for s_1, so the request cannot be met and the fallback is
  // taken. The shown slot 0 proves that parts were placed and the picture was not left blank.
  fallback->Build(GameDatabase::GetRealFace("s_1"), true);
  EXPECT_TRUE(s.w.LogContains("no saved layout of s_1"));
  EXPECT_TRUE(fallback->_faceDetailDisplay[0]->gameObject()->activeSelf());

  int played = 0;
  // With no handler set the call must do nothing. The final count of 1 comes from the second call
  // alone, after the handler is in place.
  picture->PlayAnimIfPossible({});
  picture->_playAnimIfPossible = [&](engine::CancellationToken) { ++played; };
  picture->PlayAnimIfPossible({});
  EXPECT_EQ(played, 1);
}

TEST(FaceDetailGo, ShowsItsPartAndPulsesBackToItsScaleWhenCorrect) {
  engine::testing::TestWorld w;
  engine::GameObject* go = engine::GameObject::Create("Part");
  auto* part = go->AddComponent<FaceDetailGo>();
  // The renderer and the effect are wired by hand before Setup and OnCorrect, which act on them.
  part->_sprite = go->AddComponent<engine::SpriteRenderer>();
  part->_correctFx = engine::GameObject::Create("Fx", go->transform())->AddComponent<engine::ParticleBurst>();
  FaceDetail d;
  d.d_name = "Nose";
  d.spr.path = "Sprites/Faces/S01/Nose";
  // The sorting order is the second argument, 4. The part's own orderLayer is not set here, so the
  // check below shows that the argument decides.
  part->Setup(d, 4);
  EXPECT_EQ(part->Detail().d_name, "Nose");
  EXPECT_EQ(part->_sprite->sortingOrder, 4);
  ASSERT_TRUE(part->_sprite->sprite);
  EXPECT_EQ(part->_sprite->sprite->name(), "Nose");

  // The scale is changed after Setup and is not 1, so a pulse that ended at 1, or at a scale
  // remembered from Setup, would fail the last two checks.
  go->transform()->localScale = engine::Vector3(0.8f, 0.8f, 1);
  part->OnCorrect();
  EXPECT_TRUE(part->_correctFx->isPlaying());
  w.Advance(0.3f);
  // 1.05 is over 30% above the resting 0.8, so the part is clearly enlarged 0.3 s in. After
  // another 0.5 s it has to be back at its own scale.
  EXPECT_GT(go->transform()->localScale.x, 1.05f);
  w.Advance(0.5f);
  EXPECT_FLOAT_EQ(go->transform()->localScale.x, 0.8f);
  EXPECT_FLOAT_EQ(go->transform()->localScale.y, 0.8f);
}

TEST(GameplayAnimation, CyclesTheStatesForTheirHoldTimes) {
  Stage s;
  // Every state loops with a length of 1 s and has no tracks, as only the state names matter. The
  // hold times set below are 1, 0.5 and 2 s, so a cycle driven by state length instead would
  // change at the wrong moments.
  const Json controller = {{"default", "A"},
                           {"states",
                            {{"A", {{"loop", true}, {"length", 1.0}, {"tracks", Json::array()}}},
                             {"B", {{"loop", true}, {"length", 1.0}, {"tracks", Json::array()}}},
                             {"C", {{"loop", true}, {"length", 1.0}, {"tracks", Json::array()}}}}}};
  s.assets.fs->Add("Animations/Test.json", controller.dump());
  Json stage = Json::parse(gameplay_testing::StageJson("s_3", 2));
  stage["gameplayAnim"] = "Animations/Test";
  stage["animInfo"] = Json{{"A", 1.0}, {"B", 0.5}, {"C", 2.0}};
  // The changed stage has to be in the file system before Open, which loads it.
  s.assets.fs->Add("SetDetail/Standard/Set_3.json", stage.dump());
  ASSERT_TRUE(s.Open("s_3", Difficulty::Easy));
  engine::Animator* anim = s.c->_faceAnim.get();
  ASSERT_TRUE(anim->runtimeAnimatorController);

  // Where the state changes, in game seconds from the start.
  std::vector<std::pair<std::string, float>> changes{{anim->currentStateName(), 0.f}};
  const float t0 = engine::Time::time();
  // One round lasts 1 + 0.5 + 2 = 3.5 s, so 7.2 s covers two full rounds and the start of the
  // third at 7 s, but ends before the next change at 8 s.
  while (engine::Time::time() - t0 < 7.2f) {
    s.w.Step();
    if (anim->currentStateName() != changes.back().first)
      changes.emplace_back(anim->currentStateName(), engine::Time::time() - t0);
  }
  const std::vector<std::pair<std::string, float>> expected{{"A", 0.f},  {"B", 1.f}, {"C", 1.5f}, {"A", 3.5f},
                                                            {"B", 4.5f}, {"C", 5.f}, {"A", 7.f}};
  // A mismatch must stop the test here, because the loop below indexes changes by the length of
  // expected.
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(changes[i].first, expected[i].first);
    // The tolerance is one and a half frames at 60 per second, 25 ms. Losing a whole frame at each
    // change would add up to about 100 ms by the sixth change and fail, so delays must not
    // accumulate.
    EXPECT_NEAR(changes[i].second, expected[i].second, 1.5f / 60.f) << i;
  }
}

TEST(GameplayAnimation, AFaceWithoutAnimationOrWithoutStateTimesDoesNotCycle) {
  Stage s;
  // Cowboy Cal has no animation controller.
  ASSERT_TRUE(s.Open("s_7", Difficulty::Easy));
  EXPECT_FALSE(s.c->_faceAnim->runtimeAnimatorController);
  EXPECT_EQ(s.c->RunningCoroutines(), 0u);

  Json stage = Json::parse(gameplay_testing::StageJson("s_3", 2));
  // The stage names a controller but this test adds no animInfo, so there are states to play and
  // no hold times to cycle them by.
  stage["gameplayAnim"] = "Animations/Faces/S01";
  s.assets.fs->Add("SetDetail/Standard/Set_3.json", stage.dump());
  ASSERT_TRUE(s.Open("s_3", Difficulty::Easy));
  EXPECT_TRUE(s.c->_faceAnim->runtimeAnimatorController);  // its default state plays
  EXPECT_EQ(s.c->_faceAnim->currentStateName(), "Idle");
  EXPECT_EQ(s.c->RunningCoroutines(), 0u);  // the cycle ended instead of spinning
  EXPECT_TRUE(s.w.LogContains("no state times"));
}

TEST(CallbackSequence, RaisesEachCallbackThenWaitsItsDuration) {
  engine::testing::TestWorld w;
  auto* seq = engine::GameObject::Create("Seq")->AddComponent<CallbackSequence>();
  std::vector<std::pair<std::string, float>> calls;
  const float t0 = engine::Time::time();
  const std::vector<std::pair<std::string, float>> entries{{"a", 0.5f}, {"b", 0.f}, {"c", 1.f}, {"d", 0.25f}};
  // The callback keeps its own copy of the name and start time, and refers to the shared list, so
  // both runs append to one record in the order they fire.
  for (const auto& [name, seconds] : entries)
    seq->Add(name, seconds).callback.Add([&calls, t0, n = name] {
      calls.emplace_back(n, engine::Time::time() - t0);
    });
  seq->Play();
  w.Advance(0.2f);
  // The runs overlap: the first raises a, b, c, d at about 0, 0.5, 0.5 and 1.5 s, the second 0.2 s
  // later each. Merged by time this gives a, a, b, c, b, c, d, d.
  seq->Play();  // an independent second run
  w.Advance(3.f);
  ASSERT_EQ(calls.size(), 8u);
  std::vector<std::string> order;
  for (auto& c : calls) order.push_back(c.first);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a", "b", "c", "b", "c", "d", "d"}));
  EXPECT_NEAR(calls[2].second, 0.5f, 0.02f);  // b after a's half second
  // The wider tolerance, three frames at 60 per second, leaves room for the frame that even a zero
  // wait takes.
  EXPECT_NEAR(calls[6].second, 1.5f, 0.05f);  // d after b (0 s) and c (1 s); the next frame after b
  EXPECT_EQ(seq->RunningCoroutines(), 0u);
}

TEST(GameplaySession, TextFormOfTheDebugOverlayShownOnlyInDebugMode) {
  // The face id and asset id differ, so swapping them in the text would show. The name is the
  // third value here but the first line printed, and 12.3456 is rounded to three decimals as
  // 12.346.
  GC::SessionData d{"s_2", "s_9", "Bella Bloom", 12.3456f, 0.5f};
  EXPECT_EQ(d.ToString(),
            "Face_name: Bella Bloom\nFace_id: s_2\nFace_asset : s_9\nPlay_time_sec:  12.346\nFirst_win_rate: "
            " 0.500");

  Stage s;
  ASSERT_TRUE(s.Open("s_1", Difficulty::Easy));
  engine::Text* overlay = s.c->_debugDisplay.get();
  s.w.Step();
  EXPECT_FALSE(overlay->gameObject()->activeSelf());
  // The mode is switched on while the stage is already running, so the overlay has to react on a
  // later frame and not just at opening.
  Brevant::Utils::DebugManager::SetDebugModeActive(true);
  s.w.Step();
  EXPECT_TRUE(overlay->gameObject()->activeSelf());
  // Both texts are read with no step in between, so the play time cannot move on between them.
  EXPECT_EQ(overlay->text(), s.c->sessionData().ToString());
  EXPECT_NE(overlay->text().find("Face_id: s_1"), std::string::npos);
}
