// Test helpers for the gameplay screen: made-up stage assets served over the real assets, and a stage
// opened on a test world and played through injected touches, frame by frame.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"
#include "game/GameDatabase.h"
#include "game/GameplayController.h"
#include "game/GameplayScreen.h"
#include "tests/support/SandboxTesting.h"

namespace gameplay_testing {
using game::Difficulty;
using game::GameDatabase;
using game::GameplayController;

// The top of the score rectangle: the face begins here, some way below the controllable line.
inline constexpr float FACE_TOP = game::SCORE_OFFSET.y + game::SCORE_OFFSET.height;

using GC = GameplayController;
using Json = nlohmann::ordered_json;

// A stage asset of `parts` parts (the real Sunny Sam sprites, cycled), all designed at x = 0 and y = `y`.
inline std::string StageJson(const std::string& faceId, int parts, float fallSpeed = 2.2f,
                             bool reward = false, float y = 0.5f) {
  static const char* kSprites[] = {"Hair", "Eyes", "Brows", "Nose", "Mouth", "Cheeks"};
  Json details = Json::array();
  for (int i = 0; i < parts; ++i)
    details.push_back({{"d_name", "Part" + std::to_string(i)},
                       {"spr", std::string("Sprites/Faces/S01/") + kSprites[i % 6]},
                       {"pos", {{"x", 0.0}, {"y", y}}},
                       {"orderLayer", i % 12}});
  return Json{{"faceName", "Test " + faceId},
              {"emptyFace", "Sprites/Faces/S01/Blank"},
              {"faceId", faceId},
              {"fallSpeed", fallSpeed},
              {"rewardFace", reward},
              {"gameplayAnim", nullptr},
              {"animInfo", Json::object()},
              {"details", details}}
      .dump();
}

inline std::string StagePath(const std::string& faceId) {
  return *GameDatabase::ResourcePath(faceId) + ".json";
}

// A gameplay screen on a fresh test world; assets can be added before Open.
class Stage {
 public:
  Stage() { game::RegisterGameplayScreens(); }

  engine::testing::TestWorld w;
  sandbox_testing::AssetOverlay assets;
  GC* c = nullptr;

  void AddStage(const std::string& faceId, int parts, float fallSpeed = 2.2f, bool reward = false) {
    assets.fs->Add(StagePath(faceId), StageJson(faceId, parts, fallSpeed, reward));
  }

  // Loads "Gameplay" for the face and runs its start (two frames).
  GC* Open(const std::string& faceId, Difficulty difficulty) {
    GC::SceneData data{GameDatabase::GetRealFace(faceId), faceId, difficulty};
    engine::ScreenManager::Load(GC::SCENE_NAME, data);
    w.Step(2);
    c = w.world().FindObjectOfType<GC>();
    return c;
  }
  // Taps "tap to play" and waits out the count-down.
  bool Begin() {
    if (!w.Press("TapToPlay")) return false;
    return w.RunUntil([&] { return c->state() == GC::State::Playing; }, 5.f);
  }

  const GC::GameStep& Current() const { return c->steps()[static_cast<size_t>(c->currentIndex())]; }
  static engine::Vector3 PosOf(const GC::GameStep& s) { return s.detailGo->transform()->position(); }
  // The screen point of a world point.
  static engine::Vector2 Screen(engine::Vector2 world) {
    const engine::Vector3 p = engine::Camera::main()->WorldToScreenPoint({world.x, world.y, 0});
    return {p.x, p.y};
  }
  // A point of the play area: the middle of the face (no control lies over it).
  static engine::Vector2 PlayArea() { return Screen(game::FACE_CENTER); }

  // A finger down in the next frame (runs it), and up in the frame after (runs it too).
  void TapAt(engine::Vector2 screen) {
    const int id = engine::InputInjector::FreeFingerId();
    engine::InputInjector::TouchDown(id, screen);
    w.Step();
    engine::InputInjector::TouchUp(id, screen);
    w.Step();
  }
  // Runs frames until the current step is entered and its part is at or below y.
  bool FallTo(float y) {
    const int index = c->currentIndex();
    return w.RunUntil(
               [&] {
                 return c->currentIndex() != index || (Current().Initialize() && PosOf(Current()).y <= y);
               },
               30.f) &&
           c->currentIndex() == index;
  }
  // Plays the stage: the first k parts are stopped inside the score rectangle, the rest fall through.
  // Ends when the result has run.
  void Play(int k) {
    while (c->state() == GC::State::Playing) {
      const int i = c->currentIndex();
      if (i < k) {
        ASSERT_TRUE(FallTo(FACE_TOP - 0.5f));
        TapAt(PlayArea());
      }
      ASSERT_TRUE(
          w.RunUntil([&] { return c->currentIndex() != i || c->state() != GC::State::Playing; }, 30.f));
    }
  }

  static int TapSounds() {
    auto* r = engine::AudioSystem::recorder();
    return r ? r->PlayCount("Tap_item_1") + r->PlayCount("Tap_item_2") + r->PlayCount("Tap_item_3") : 0;
  }
};

}  // namespace gameplay_testing
