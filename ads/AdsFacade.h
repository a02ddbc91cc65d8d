// What the game side asks of the ads manager facade, in one place: its gated requests, its ad-removal
// switch and the mediation debugger. The calls go to the live facade, never creating one (start-up does
// that); without one every request is refused the way a facade that has not been initialised refuses it:
// banners do nothing, an interstitial's continuation runs at once, a rewarded callback gets false at once.
// Depends on: ads/TavroAdsManager.
#pragma once
#include <functional>
#include <string>

#include "ads/api/AdTypes.h"

namespace TavroGames::TavroAdsManager::ads_facade {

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
// The facade's switch: logs "SET REMOVE AD:True|False" and keeps it in "REMOVE_AD" (1 or 0).
void SetRemoveAd(bool removeAd);
void OpenDebuggerMenu();

// Wrappers around the continuations handed to ShowInterstitial and ShowReward, applied before the request
// goes on (the simulator counts their calls to check that each runs exactly once). nullptr: none. Kept
// across Statics resets; the installer removes them.
using InterstitialHook =
    std::function<std::function<void()>(const std::string& placementID, std::function<void()>)>;
using RewardHook =
    std::function<std::function<void(bool)>(const std::string& placementID, std::function<void(bool)>)>;
void SetContinuationHooks(InterstitialHook interstitial, RewardHook reward);

// Told of every banner show request the banner component receives, with its placement (the simulator
// counts them: a banner sends no display report). nullptr: none. Kept across Statics resets.
using BannerRequestHook = std::function<void(const std::string& placementID)>;
void SetBannerRequestHook(BannerRequestHook hook);
void NotifyBannerRequest(const std::string& placementID);

}  // namespace TavroGames::TavroAdsManager::ads_facade
