/*
 * Ties each shell scene name to the function that builds its screen, which is how the screen
 * manager finds a builder by name.
 */
#include "shell/ShellScreens.h"

#include "engine/screens/ScreenManager.h"
#include "shell/CheckNoInternetController.h"
#include "shell/LoadingController.h"
#include "shell/PolicyController.h"
#include "shell/PopupController.h"
#include "shell/SettingController.h"

namespace shell {

// Hands over the builders' addresses without calling them, so registering makes no screen objects.
void RegisterShellScreens() {
  engine::ScreenManager::Register(SettingController::SETTING_SCENE_NAME, &BuildSettingScreen);
  engine::ScreenManager::Register(PopupController::POPUP_SCENE_NAME, &BuildPopupScreen);
  engine::ScreenManager::Register(CheckNoInternetController::CHECKNOINTERNET_SCENE_NAME,
                                  &BuildCheckNoInternetScreen);
  engine::ScreenManager::Register(LoadingController::LOADING_SCENE_NAME, &BuildLoadingScreen);
  engine::ScreenManager::Register(PolicyController::POLICY_SCENE_NAME, &BuildPolicyScreen);
}

}  // namespace shell
