// The screen the screen manager shows while it loads another one ("Loading"): the loading look of the
// start-up scene (background, logo, a full bar), with no behaviour of its own.
#pragma once
#include <string>

#include "engine/screens/ScreenManager.h"

namespace shell {

class LoadingController : public engine::Controller {
 public:
  static constexpr const char* LOADING_SCENE_NAME = "Loading";
  [[nodiscard]] std::string SceneName() const override { return LOADING_SCENE_NAME; }

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace shell
