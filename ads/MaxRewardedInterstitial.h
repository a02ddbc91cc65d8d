// The mediation adapter's rewarded-interstitial slot: a placeholder without behaviour.
#pragma once
#include "ads/AbstractRewardedInterstitial.h"

namespace TavroGames::TavroAdsManager {

class MaxRewardedInterstitial : public AbstractRewardedInterstitial {};

}  // namespace TavroGames::TavroAdsManager
