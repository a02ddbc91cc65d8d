#include "app/StartupScene.h"

#include "ads/TavroAdsManager.h"
#include "analytics/AppsFlyerWrapper.h"
#include "analytics/FirebaseManager.h"
#include "analytics/FirebaseRemoteConfigHelper.h"
#include "analytics/HandleTavroAdsManagerTrackingEvent.h"
#include "analytics/diagnostics/DebugManager.h"
#include "analytics/diagnostics/ErrorDialog.h"
#include "analytics/diagnostics/ToastMessage.h"
#include "app/AdsStartup.h"
#include "app/AnalyticsStartup.h"
#include "app/GameplayScript.h"
#include "app/Recording.h"
#include "app/SelectionScript.h"
#include "app/dev/DevOverlays.h"
#include "common/touch/ZeltTouch.h"
#include "engine/app/Haptics.h"
#include "engine/core/GameObject.h"
#include "game/GameplayScreen.h"
#include "game/PreloadSelectFaceElement.h"
#include "game/SelectionScreens.h"
#include "sandbox/haptics/Haptics.h"
#include "shell/AudioManager.h"
#include "shell/MainController.h"
#include "shell/SettingController.h"
#include "shell/ShellScreens.h"

namespace facedrop_app {
using game::PreloadSelectFaceElement;
using shell::AudioManager;
using shell::MainController;
using shell::SettingController;

namespace {
// Templates are registered by the code that owns them; naming them here also keeps the linker from
// dropping a registration that nothing else in the program refers to.
void RegisterTemplates() {
  Brevant::FirebaseManagerNS::FirebaseManager::RegisterTemplate();
  Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper::RegisterTemplate();
  Brevant::FirebaseManagerNS::AppsFlyerWrapper::RegisterTemplate();
  Brevant::Utils::ToastMessage::RegisterTemplate();
  Brevant::Utils::ErrorDialog::RegisterTemplate();
  Brevant::Utils::DebugManager::RegisterTemplate();
  PreloadSelectFaceElement::RegisterTemplates();
}
}  // namespace

void BuildStartupScene(bool devOverlays) {
  RegisterTemplates();
  // The process-wide managers join this scene as they are built.
  engine::GameObject::Create("Main");
  AddAnalyticsManagers();
  // The haptics stand-in plays what the engine's haptics call asks for.
  engine::Haptics::SetBackend([](engine::HapticPreset p) { sandbox::Haptics::PlayPreset(p); });
  shell::RegisterShellScreens();
  game::RegisterSelectionScreens();
  game::RegisterGameplayScreens();
  AudioManager::Instance();
  // The touch driver lives for the process; made here, before any screen, it reads a new touch ahead of
  // every screen's update, so a tap stops a falling part in the same frame on the first stage as on later
  // ones (made by the first gameplay screen, it would run after that screen, a frame late).
  Zeltor::ZeltTouch::ZeltTouch::Instance();
  AddAdsManager();
  TavroGames::TavroAdsManager::TavroAdsManager::SetTrackingInitializer(
      &TavroGames::TavroAdsManager::Tracking::HandleTavroAdsManagerTrackingEvent::Initialize);
  // The settings screen's consent button goes through the ads manager's facade.
  using Ads = TavroGames::TavroAdsManager::TavroAdsManager;
  SettingController::isUserInGdprGeography = [] {
    Ads* ads = Ads::Instance();
    return ads && ads->IsUserInGDPRGeography();
  };
  SettingController::showConsentForm = [](std::function<void(bool)> onShown) {
    if (Ads* ads = Ads::Instance()) ads->ShowConsentForm(std::move(onShown));
  };
  PreloadSelectFaceElement::Instance();
  RegisterGameplayScript();
  RegisterSelectionScript();
  RegisterRecordingScript();
  // Development builds: the function-key overlays (F1 debug mode, F2 events, F9 network, F12 help).
  if (devOverlays) dev::DevOverlays::Install();
  // Last: the start-up flow, which opens the face list.
  MainController::Create();
}

}  // namespace facedrop_app
