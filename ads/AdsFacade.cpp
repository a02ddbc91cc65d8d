/*
 * Forwards the game's ad requests to the live manager and answers them itself when there is none.
 * Interstitial and reward continuations first pass through an optional hook that may wrap them;
 * the hooks are held in function-local statics, apart from the manager's lifetime.
 */
#include "ads/AdsFacade.h"

#include "ads/TavroAdsManager.h"

namespace TavroGames::TavroAdsManager::ads_facade {
namespace {
using TavroGames::TavroAdsManager::TavroAdsManager;
// Looked up anew for each call, so no pointer to a destroyed manager is kept here.
TavroAdsManager* Live() { return TavroAdsManager::Existing(); }
InterstitialHook& interstitialHook() {
  static InterstitialHook h;
  return h;
}
RewardHook& rewardHook() {
  static RewardHook h;
  return h;
}
BannerRequestHook& bannerHook() {
  static BannerRequestHook h;
  return h;
}
}  // namespace

void SetBannerRequestHook(BannerRequestHook hook) { bannerHook() = std::move(hook); }

void NotifyBannerRequest(const std::string& placementID) {
  if (bannerHook()) bannerHook()(placementID);
}

void SetContinuationHooks(InterstitialHook interstitial, RewardHook reward) {
  interstitialHook() = std::move(interstitial);
  rewardHook() = std::move(reward);
}

bool IsInitialized() {
  TavroAdsManager* m = Live();
  return m && m->IsItitialized();
}

void ShowBanner(const std::string& placementID, bool isCollapsible, BannerSize size,
                BannerPosition position) {
  if (TavroAdsManager* m = Live()) m->ShowBanner(placementID, isCollapsible, size, position);
}

void HideBanner() {
  if (TavroAdsManager* m = Live()) m->HideBanner();
}

void ShowInterstitial(const std::string& placementID, std::function<void()> onAdClosed) {
  // The hook wraps the continuation before the manager is looked up, so a request refused for want
  // of a manager runs the wrapped one too.
  if (interstitialHook()) onAdClosed = interstitialHook()(placementID, std::move(onAdClosed));
  // Returning here hands the continuation over for good; falling through would run it a second
  // time.
  if (TavroAdsManager* m = Live()) return m->ShowInterstitial(placementID, std::move(onAdClosed));
  if (onAdClosed) onAdClosed();
}

void ShowReward(const std::string& placementID, std::function<void(bool)> rewardCallback) {
  if (rewardHook()) rewardCallback = rewardHook()(placementID, std::move(rewardCallback));
  if (TavroAdsManager* m = Live()) return m->ShowReward(placementID, std::move(rewardCallback));
  // Reached only without a manager; an empty callback is allowed.
  if (rewardCallback) rewardCallback(false);
}

void SetRemoveAd(bool removeAd) {
  // Not gated: the switch is kept even before start-up has run.
  if (TavroAdsManager* m = TavroAdsManager::Instance()) m->SetRemoveAd(removeAd);
}

void OpenDebuggerMenu() {
  if (TavroAdsManager* m = Live()) m->OpenDebuggerMenu();
}

}  // namespace TavroGames::TavroAdsManager::ads_facade
