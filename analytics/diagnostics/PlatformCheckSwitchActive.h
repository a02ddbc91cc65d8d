// Hides its object on the listed platforms ("Linux", "Android", "Windows", "macOS": the engine's
// Application::platform() names) when it starts.
// Depends on: engine (components, application).
#pragma once
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace Brevant::Utils {

class PlatformCheckSwitchActive : public engine::Component {
 public:
  std::vector<std::string> deactivePlatforms;  // set on the object
  bool active = true;                          // false once the object has been hidden

 protected:
  void Start() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace Brevant::Utils
