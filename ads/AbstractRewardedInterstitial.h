// A rewarded-interstitial slot: referenced by the network manager's components, with no behaviour yet.
#pragma once
#include "engine/core/GameObject.h"

namespace TavroGames::TavroAdsManager {

class AbstractRewardedInterstitial : public engine::Component {
 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace TavroGames::TavroAdsManager
