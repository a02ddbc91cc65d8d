// The offline screen ("CheckNoInternet"): covers the game while the watchdog finds no network, and
// closes itself on the GameEvent "ReConnectInternet". The back key does not dismiss it.
#pragma once
#include <string>

#include "engine/core/Event.h"
#include "engine/screens/ScreenManager.h"

namespace shell {

class CheckNoInternetController : public engine::Controller {
 public:
  static constexpr const char* CHECKNOINTERNET_SCENE_NAME = "CheckNoInternet";

  [[nodiscard]] std::string SceneName() const override { return CHECKNOINTERNET_SCENE_NAME; }
  void OnKeyBack() override {}

 protected:
  void Awake() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::ScopedSubscription _listener;
};

}  // namespace shell
