// Placeholder component of the ads-manager resource: its per-frame and start hooks are empty.
#pragma once
#include "engine/core/GameObject.h"

namespace TavroGames::TavroAdsManager {

class PreloadAdsManager : public engine::Component {
 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace TavroGames::TavroAdsManager
