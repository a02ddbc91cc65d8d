/*
 * Puts the game's own conditions in front of the ads facade. Full-screen requests either answer at
 * once, without an ad, or raise the loading indicator, pass the request on and lower the indicator
 * in the facade's callback. The caller's callback runs on both paths, so game flow can continue
 * from it.
 */
#include "ads/AdsUtils.h"

#include "analytics/FirebaseRemoteConfigHelper.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/screens/ScreenManager.h"

namespace TavroGames::TavroAdsManager {

bool AdsUtils::removeRewardAds = false;
int AdsUtils::currentLevel = 0;
std::function<void(const std::string&)> AdsUtils::showMessagePopup;

FACEDROP_ON_RESET(AdsUtils) {
  AdsUtils::removeRewardAds = false;
  AdsUtils::currentLevel = 0;
}

namespace {
constexpr const char* SHOW_AD_STAGE_PLAYED = "show_ad_stage_played";
constexpr int SHOW_AD_STAGE_PLAYED_DEFAULT = 1;
}  // namespace

void AdsUtils::ShowBanner(const std::string& adPlacement, BannerSize size, BannerPosition position) {
  ads_facade::ShowBanner(adPlacement, false, size, position);
}

void AdsUtils::HideBanner() {
  engine::Log::Info("Hide Banner");
  ads_facade::HideBanner();
}

bool AdsUtils::CheckStageCanShowInterstitial() {
  // The comparison is strict: with the default threshold of 1, level 1 gets no interstitial and
  // level 2 does.
  return currentLevel > Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper::GetInt(
                            SHOW_AD_STAGE_PLAYED, SHOW_AD_STAGE_PLAYED_DEFAULT);
}

void AdsUtils::ShowInterstitial(const std::string& adPlacement, std::function<void()> action) {
  if (!CheckStageCanShowInterstitial()) {
    if (action) action();
    return;
  }
  // Raised before the request, so that an answer arriving during the call still finds the
  // indicator up and can lower it.
  engine::ScreenManager::ShowLoading();
  ads_facade::ShowInterstitial(adPlacement, [action = std::move(action)] {
    // The caller's action runs first, so the indicator is still up during it.
    if (action) action();
    engine::ScreenManager::HideLoading();
  });
}

void AdsUtils::ShowRewardedAd(const std::string& adPlacement, std::function<void(bool)> rewardCallback) {
  if (removeRewardAds) {
    if (rewardCallback) rewardCallback(true);
    return;
  }
  engine::ScreenManager::ShowLoading();
  ads_facade::ShowReward(adPlacement, [rewardCallback = std::move(rewardCallback)](bool success) {
    if (rewardCallback) rewardCallback(success);
    engine::ScreenManager::HideLoading();
    // The caller has already been told of the failure when the message appears.
    if (!success) {
      if (showMessagePopup)
        showMessagePopup(NO_AD_MESSAGE);
      else
        engine::Log::Warning(std::string("AdsUtils: no popup is wired; message: ") + NO_AD_MESSAGE);
    }
  });
}

}  // namespace TavroGames::TavroAdsManager
