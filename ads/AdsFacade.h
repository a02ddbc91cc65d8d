// What the game side asks of the ads manager facade, in one place: its gated requests, its ad-removal
// switch and the mediation debugger. When the facade is built into the program the calls go to the live
// facade (never creating one: start-up does that); while there is none, every request is refused exactly
// as a facade that has not been initialised refuses it: banners do nothing, an interstitial's
// continuation runs at once, a rewarded callback gets false at once.
// Depends on: the facade when present, engine (log, prefs).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#if __has_include("ads/api/AdTypes.h")
#include "ads/api/AdTypes.h"
#else
namespace TavroGames::TavroAdsManager::API {
enum class BannerSize : int32_t {
  Adaptive = 0,
  Banner = 1,
  Large_Banner = 2,
  Medium_Rectangle = 3,
  FullBanner = 4,
  LeaderBoard = 5
};
enum class BannerPosition : int32_t {
  Bottom = 0,
  Top = 1,
  Center = 2,
  BottomLeft = 3,
  BottomRight = 4,
  TopLeft = 5,
  TopRight = 6
};
}  // namespace TavroGames::TavroAdsManager::API
#endif

namespace ads_facade {

using TavroGames::TavroAdsManager::API::BannerPosition;
using TavroGames::TavroAdsManager::API::BannerSize;

// Whether a live facade exists and has been initialised.
bool IsInitialized();
void ShowBanner(const std::string& placementID, bool isCollapsible, BannerSize size, BannerPosition position);
void HideBanner();
// onAdClosed runs once: when the ad hands control back, or at once when none is shown.
void ShowInterstitial(const std::string& placementID, std::function<void()> onAdClosed);
// rewardCallback runs once with whether the reward was earned (false at once when refused).
void ShowReward(const std::string& placementID, std::function<void(bool)> rewardCallback);
// Logs "SET REMOVE AD:True|False" and keeps the switch in "REMOVE_AD" (1 or 0).
void SetRemoveAd(bool removeAd);
void OpenDebuggerMenu();

}  // namespace ads_facade
