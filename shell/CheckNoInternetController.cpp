#include "shell/CheckNoInternetController.h"

#include "engine/core/EventBus.h"
#include "shell/CheckNoInternet.h"
#include "shell/GameEvent.h"

namespace shell {

void CheckNoInternetController::Awake() {
  // Back online, this screen closes itself wherever it is: a popup raised over it while offline stays, and
  // must not be what closes in its place.
  _listener = engine::EventBus<GameEvent>::Subscribe([this](const GameEvent& e) {
    if (e.name == CheckNoInternet::ReConnectInternet) engine::ScreenManager::Close(this);
  });
}

void CheckNoInternetController::OnDestroy() { _listener.Remove(); }

}  // namespace shell
