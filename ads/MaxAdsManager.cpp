/*
 * Finds or builds the one manager object and starts the mediation SDK through it. Instance tries
 * the cached reference, then the world's objects, then the template, while Awake keeps the first
 * live object and destroys a later one. Initialize adds its completion handler before it starts
 * the SDK, so a report raised during the start already has a listener.
 */
#include "ads/MaxAdsManager.h"

#include "ads/TavroAdsManager.h"
#include "engine/core/World.h"
#include "engine/resources/Templates.h"
#include "sandbox/mediation/Mediation.h"

namespace TavroGames::TavroAdsManager {

engine::Ref<MaxAdsManager> MaxAdsManager::instance;

MaxAdsManager* MaxAdsManager::Instance() {
  // The reference can still point at a destroyed object, which counts as none here.
  if (auto* live = instance.get(); live && !live->IsDestroyed()) return live;
  engine::World* w = engine::World::Current();
  if (!w) return nullptr;
  for (auto* found : w->FindObjectsOfType<MaxAdsManager>(true))
    if (!found->IsDestroyed()) {
      instance = found;
      return found;
    }
  // `instance` is not assigned on this path; Awake of the new object records it.
  TavroAdsManager::RegisterTemplates();
  engine::GameObject* go = engine::Templates::Instantiate("MAX_AdsManager");
  return go ? go->GetComponent<MaxAdsManager>() : nullptr;
}

void MaxAdsManager::Awake() {
  if (auto* live = instance.get(); live && live != this && !live->IsDestroyed()) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  instance = this;
  engine::GameObject::DontDestroyOnLoad(gameObject());
}

void MaxAdsManager::Initialize() {
  // The SDK configuration the report carries is not read.
  _initSubscription = sandbox::mediation::Mediation::onInitialized().Add(
      [this](const sandbox::mediation::SdkConfiguration&) { OnInitializeCompleted(); });
  if (auto* facade = TavroAdsManager::Existing()) (void)facade->AdsSetting();  // read, not passed to the SDK
  sandbox::mediation::Mediation::SetUserId("USER_ID");
  sandbox::mediation::Mediation::Initialize();
}

void MaxAdsManager::OpenDebuggerMenu() { sandbox::mediation::Mediation::ShowDebugger(); }

}  // namespace TavroGames::TavroAdsManager
