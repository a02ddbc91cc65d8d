#include "shell/CheckNoInternetController.h"

#include "engine/core/EventBus.h"
#include "shell/CheckNoInternet.h"
#include "shell/GameEvent.h"

void CheckNoInternetController::Awake() {
  _listener = engine::EventBus<GameEvent>::Subscribe([](const GameEvent& e) {
    if (e.name == CheckNoInternet::ReConnectInternet) engine::ScreenManager::Close();
  });
}

void CheckNoInternetController::OnDestroy() { _listener.Remove(); }
