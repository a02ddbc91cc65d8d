// Shared helpers of the shell tests: a plain game screen to open the shell's screens over, and settling
// the screen manager. Taps go through the real input path (TestWorld::Tap/Press, or an InputDriver).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/World.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"
#include "shell/ShellScreens.h"

namespace shelltest {

// A point on a shell screen's dimmed background, above its panel (design pixels = screen pixels here).
constexpr float BACKGROUND_X = 540, BACKGROUND_Y = 1800;

// Runs frames until the screen manager has nothing pending. W: a TestWorld or a Runtime.
template <typename W>
void Settle(W& w) {
  w.Step();
  for (int i = 0; i < 600 && engine::ScreenManager::Busy(); ++i) w.Step();
}

// A plain screen standing for a game screen under the shell's popups.
struct GameScreen : engine::Controller {
  [[nodiscard]] std::string SceneName() const override { return "Game"; }
};
inline void RegisterGameScreen() {
  engine::ScreenManager::Register("Game", [] {
    engine::GameObject* go = engine::GameObject::Create("GameScreen");
    return go->AddComponent<GameScreen>();
  });
}

// The shell's screens and the game screen, with the game screen open.
inline void OpenGame(engine::testing::TestWorld& w) {
  shell::RegisterShellScreens();
  RegisterGameScreen();
  engine::ScreenManager::Load("Game");
  Settle(w);
}

}  // namespace shelltest
