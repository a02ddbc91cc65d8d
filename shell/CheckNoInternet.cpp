#include "shell/CheckNoInternet.h"

#include <algorithm>

#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/screens/ScreenManager.h"
#include "engine/time/Time.h"
#include "shell/CheckNoInternetController.h"
#include "shell/GameEvent.h"

namespace shell {

bool CheckNoInternet::rmcfRequireInternet = false;

namespace {
engine::Ref<CheckNoInternet> instance;
}  // namespace

FACEDROP_ON_RESET(CheckNoInternet) {
  CheckNoInternet::rmcfRequireInternet = false;
  instance.Reset();
  engine::Time::ReleaseFreeze(std::string(CheckNoInternet::FREEZE_OWNER));
}

CheckNoInternet* CheckNoInternet::Instance() {
  CheckNoInternet* live = instance.get();
  return live && !live->IsDestroyed() ? live : nullptr;
}

CheckNoInternet* CheckNoInternet::Create() {
  if (CheckNoInternet* live = Instance()) return live;
  if (!engine::World::Current()) return nullptr;
  auto* go = engine::GameObject::Create("CheckNoInternet");
  return go->AddComponent<CheckNoInternet>();
}

void CheckNoInternet::ApplyRequireInternet(bool requireInternet) {
  rmcfRequireInternet = requireInternet;
  CheckNoInternet* w = Create();
  // A watchdog that started before the flag was set has ended; a new one starts on its own.
  if (w && requireInternet && w->_started && !w->_checking) w->StartWatchdog();
}

void CheckNoInternet::Awake() {
  CheckNoInternet* live = Instance();
  if (live && live != this) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  instance = this;
  engine::GameObject::DontDestroyOnLoad(gameObject());
  // A load replaces the whole stack, the offline screen with it, while time stays frozen for it: the
  // player would face a frozen screen with nothing to say why.
  _topChanged = engine::ScreenManager::onTopChanged().Add([this](const std::string&) { KeepScreenUp(); });
}

void CheckNoInternet::KeepScreenUp() {
  if (!isShowing || Instance() != this) return;
  const std::string name = CheckNoInternetController::CHECKNOINTERNET_SCENE_NAME;
  // An add still waiting behind a load in progress is not asked for twice.
  if (engine::ScreenManager::OpenCount(name) < _openCountAsked) return;
  const auto stack = engine::ScreenManager::StackNames();
  if (std::find(stack.begin(), stack.end(), name) != stack.end()) return;
  engine::Log::Info("CheckNoInternet: a screen load replaced the offline screen; showing it again");
  AddScreen();
}

void CheckNoInternet::AddScreen() {
  const std::string name = CheckNoInternetController::CHECKNOINTERNET_SCENE_NAME;
  _openCountAsked = engine::ScreenManager::OpenCount(name) + 1;
  engine::ScreenManager::Add(name);
}

void CheckNoInternet::Start() {
  _started = true;
  if (Instance() == this) StartWatchdog();
}

void CheckNoInternet::OnDestroy() {
  _topChanged.Remove();
  // A watchdog destroyed while the offline screen is up must not leave the game frozen.
  if (isShowing) engine::Time::ReleaseFreeze(std::string(FREEZE_OWNER));
}

void CheckNoInternet::StartWatchdog() {
  _checking = true;
  StartCoroutine(Co_CheckInternet());
}

engine::Routine CheckNoInternet::Co_CheckInternet() {
  while (rmcfRequireInternet) {
    co_await engine::WaitForSecondsRealtime(CHECK_INTERVAL_SECONDS);
    const bool reachable =
        engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
    if (!reachable && isShowing) {
      KeepScreenUp();
    } else if (!reachable && !isShowing) {
      AddScreen();
      isShowing = true;
      engine::Time::HoldFreeze(std::string(FREEZE_OWNER));
    } else if (reachable && isShowing) {
      GameEvent::Trigger(ReConnectInternet);
      isShowing = false;
      engine::Time::ReleaseFreeze(std::string(FREEZE_OWNER));
    }
  }
  // Internet no longer required while the offline screen is up: let the player back in rather than
  // leave the game frozen under a screen nothing would close.
  if (isShowing) {
    GameEvent::Trigger(ReConnectInternet);
    isShowing = false;
    engine::Time::ReleaseFreeze(std::string(FREEZE_OWNER));
  }
  _checking = false;
}

}  // namespace shell
