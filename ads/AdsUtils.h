// The game's own ad facade: every screen asks for banners, interstitials and rewarded ads through it.
// It adds the game's rules to the ads manager facade (AdsFacade.h): no interstitial until the player has
// gone past the remote stage threshold, the screen manager's loading indicator around every full-screen
// request, and a "no ad" message when a rewarded request fails. Main thread.
//
//   AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level, [] { ScreenManager::Load("SelectFace"); });
//
// Depends on: ads/AdsFacade, analytics (remote configuration), engine (screen manager, log).
#pragma once
#include <functional>
#include <string>

#include "ads/AdsFacade.h"

namespace TavroGames::TavroAdsManager {

class AdsUtils {
 public:
  using BannerSize = TavroGames::TavroAdsManager::API::BannerSize;
  using BannerPosition = TavroGames::TavroAdsManager::API::BannerPosition;

  static constexpr const char* NO_AD_MESSAGE = "No ad to show. Please try again later";

  // Rewarded requests grant their reward without an ad (the debug remove-ads tool sets it). Default false.
  static bool removeRewardAds;
  // Faces won at least once + 1 (start-up and every win set it). Default 0.
  static int currentLevel;
  // Opens the OK message popup with a text. Wiring, set by the game at start-up (the popup screen belongs
  // to the app shell); unset, the message is only logged. Survives state resets.
  static std::function<void(const std::string& message)> showMessagePopup;

  // The ads facade's banner request, never collapsible.
  static void ShowBanner(const std::string& adPlacement, BannerSize size, BannerPosition position);
  // Logs "Hide Banner" and hides the banner.
  static void HideBanner();
  // currentLevel > the remote integer "show_ad_stage_played" (default 1).
  static bool CheckStageCanShowInterstitial();
  // Runs action after the interstitial hands control back, or at once below the stage threshold.
  static void ShowInterstitial(const std::string& adPlacement, std::function<void()> action);
  // rewardCallback(true) at once when removeRewardAds; otherwise the facade's answer, followed by the
  // "no ad" popup when it is false.
  static void ShowRewardedAd(const std::string& adPlacement, std::function<void(bool)> rewardCallback);
};

}  // namespace TavroGames::TavroAdsManager
