/*
 * Ties each selection controller's scene name to the function that builds its layout, so the
 * screen manager can create a screen on request; nothing is built at registration.
 */
#include "game/SelectionScreens.h"

#include "engine/screens/ScreenManager.h"
#include "game/ChallengeController.h"
#include "game/SelectDifficultyController.h"
#include "game/SelectFaceController.h"

namespace game {

void RegisterSelectionScreens() {
  engine::ScreenManager::Register(SelectFaceController::SCENE_NAME, &BuildSelectFaceScreen);
  engine::ScreenManager::Register(SelectDifficultyController::SCENE_NAME, &BuildSelectDifficultyScreen);
  engine::ScreenManager::Register(ChallengeController::SCENE_NAME, &BuildChallengeScreen);
}

}  // namespace game
