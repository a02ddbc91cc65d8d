#include "app/StartupScene.h"

#include "analytics/AppsFlyerWrapper.h"
#include "analytics/FirebaseManager.h"
#include "analytics/FirebaseRemoteConfigHelper.h"
#include "analytics/diagnostics/ErrorDialog.h"
#include "analytics/diagnostics/ToastMessage.h"
#include "app/AnalyticsStartup.h"
#include "engine/core/GameObject.h"

namespace facedrop_app {

namespace {
// Templates are registered by the code that owns them; naming them here also keeps the linker from
// dropping a registration that nothing else in the program refers to.
void RegisterTemplates() {
  Brevant::FirebaseManagerNS::FirebaseManager::RegisterTemplate();
  Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper::RegisterTemplate();
  Brevant::FirebaseManagerNS::AppsFlyerWrapper::RegisterTemplate();
  Brevant::Utils::ToastMessage::RegisterTemplate();
  Brevant::Utils::ErrorDialog::RegisterTemplate();
}
}  // namespace

void BuildStartupScene() {
  RegisterTemplates();
  // The process-wide managers join this scene as they are built.
  engine::GameObject::Create("Main");
  AddAnalyticsManagers();
}

}  // namespace facedrop_app
