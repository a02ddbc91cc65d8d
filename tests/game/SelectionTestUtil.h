// Shared set-up of the selection-screen tests: the screens registered, the element pool from its template,
// a stand-in "Gameplay" screen (in place of the real one) that records the data it is opened with, and
// settling the screen manager.
#pragma once
#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>

#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"
#include "game/GameplayController.h"
#include "game/GameplayScreen.h"
#include "game/PreloadSelectFaceElement.h"
#include "game/SelectionScreens.h"
#include "shell/ShellScreens.h"

namespace seltest {
using game::GameplayController;
using game::PreloadSelectFaceElement;

// The data of the last "Gameplay" load (reset by Install).
inline std::optional<GameplayController::SceneData>& LastGameplay() {
  static std::optional<GameplayController::SceneData> d;
  return d;
}

struct GameplayStandIn : engine::Controller {
  [[nodiscard]] std::string SceneName() const override { return "Gameplay"; }
  void OnActive(std::any data) override {
    if (auto* d = std::any_cast<GameplayController::SceneData>(&data)) LastGameplay() = *d;
  }
};

inline void Install() {
  shell::RegisterShellScreens();
  game::RegisterSelectionScreens();
  game::RegisterGameplayScreens();  // also wires the ad facade's "no ad" popup
  PreloadSelectFaceElement::RegisterTemplates();
  LastGameplay().reset();
  engine::ScreenManager::Register("Gameplay", [] {
    return engine::GameObject::Create("GameplayStandIn")->AddComponent<GameplayStandIn>();
  });
}

template <typename W>
void Settle(W& w) {
  w.Step();
  for (int i = 0; i < 600 && engine::ScreenManager::Busy(); ++i) w.Step();
}

inline void Open(engine::testing::TestWorld& w, const std::string& screen, std::any data = {}) {
  engine::ScreenManager::Load(screen, std::move(data));
  Settle(w);
  ASSERT_EQ(engine::ScreenManager::TopName(), screen);
}

}  // namespace seltest
