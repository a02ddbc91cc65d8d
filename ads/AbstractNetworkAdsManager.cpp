/*
 * Passes each ad and consent call to the component of its kind, referenced in adComponents. The
 * pointer is fetched with get() on every call and tested first, so a format that was not set up is
 * tolerated. Queries then answer false, commands do nothing, and the Show calls for app-open,
 * interstitial and rewarded ads run the caller's callback at once, so a game flow waiting on it
 * continues. No ad state is kept here; it lives in the components.
 */
#include "ads/AbstractNetworkAdsManager.h"

#include "ads/AbstractBanner.h"
#include "ads/AbstractInterstitial.h"
#include "ads/AbstractOpenAd.h"
#include "ads/AbstractPolicyFlow.h"
#include "ads/AbstractRewarded.h"

namespace TavroGames::TavroAdsManager {

void AbstractNetworkAdsManager::ShowConsentForm(std::function<void(bool)> onShown) {
  if (auto* p = adComponents.privacyFlow.get()) p->ShowConsentForm(std::move(onShown));
}
bool AbstractNetworkAdsManager::IsUserInGDPRGeography() {
  auto* p = adComponents.privacyFlow.get();
  return p && p->IsUserInGDPRGeography();
}
void AbstractNetworkAdsManager::ResetConsentFormValue() {
  if (auto* p = adComponents.privacyFlow.get()) p->ResetForm();
}

void AbstractNetworkAdsManager::ShowBanner(const std::string& placementID, bool isCollapsible,
                                           API::BannerSize size, API::BannerPosition position) {
  if (auto* b = adComponents.bannerAd.get()) b->ShowBanner(placementID, isCollapsible, size, position);
}
void AbstractNetworkAdsManager::HideBanner() {
  if (auto* b = adComponents.bannerAd.get()) b->HideBanner();
}
// Reports that the banner is wanted, not that it is visible: isBannerOpened turns true at the
// request, while the ad may still be loading.
bool AbstractNetworkAdsManager::IsBannerOn() const {
  auto* b = adComponents.bannerAd.get();
  return b && b->isBannerOpened;
}

void AbstractNetworkAdsManager::PreloadOpenAd() {
  if (auto* o = adComponents.openAd.get()) o->PreloadOpenAd();
}
void AbstractNetworkAdsManager::LoadOpenAd(const std::string& placementID) {
  if (auto* o = adComponents.openAd.get()) o->LoadOpenAd(placementID);
}
// onAdClosed is moved only in the branch that has a component, so it is still intact when the
// other branch calls it.
void AbstractNetworkAdsManager::ShowOpenAd(const std::string& placementID, std::function<void()> onAdClosed) {
  if (auto* o = adComponents.openAd.get())
    o->ShowOpenAd(placementID, std::move(onAdClosed));
  else if (onAdClosed)
    onAdClosed();
}
// The placement plays no part in the answer: the component holds one app-open ad and is asked
// whether that one is ready.
bool AbstractNetworkAdsManager::IsOpenAdAvailable(const std::string& /*placementID*/) {
  auto* o = adComponents.openAd.get();
  return o && o->IsOpenAdReadyToShow();
}
bool AbstractNetworkAdsManager::IsShowingOpenAd() const {
  auto* o = adComponents.openAd.get();
  return o && o->IsShowingOpenAd();
}

void AbstractNetworkAdsManager::PreloadInterstitial() {
  if (auto* i = adComponents.interstitialAd.get()) i->PreloadInterstitial();
}
void AbstractNetworkAdsManager::LoadInterstitial(const std::string& placementID) {
  if (auto* i = adComponents.interstitialAd.get()) i->LoadInterstitial(placementID);
}
void AbstractNetworkAdsManager::ShowInterstitial(const std::string& placementID,
                                                 std::function<void()> onAdClosed) {
  if (auto* i = adComponents.interstitialAd.get())
    i->ShowInterstitial(placementID, std::move(onAdClosed));
  else if (onAdClosed)
    onAdClosed();
}
// Tells only whether an ad is ready. ShowInterstitial can still refuse when too little time has
// passed or another request is in progress; HasEnoughTimePassedSinceLastInter and
// IsShowingInterstitial answer those two questions.
bool AbstractNetworkAdsManager::CanShowInterstitial(const std::string& placementID) {
  auto* i = adComponents.interstitialAd.get();
  return i && i->IsInterstitialReadyToShow(placementID);
}
bool AbstractNetworkAdsManager::HasEnoughTimePassedSinceLastInter() const {
  auto* i = adComponents.interstitialAd.get();
  return i && i->HasEnoughTimePassedSinceLastInter();
}
bool AbstractNetworkAdsManager::IsShowingInterstitial() const {
  auto* i = adComponents.interstitialAd.get();
  return i && i->IsShowingInter();
}
// Puts the elapsed time back to 0, so the full TIME_BETWEEN_INTER_SEC must pass before the next
// interstitial.
void AbstractNetworkAdsManager::ResetTimeBetweenInterCountDown() {
  if (auto* i = adComponents.interstitialAd.get()) i->ResetTimeBetweenInterCountDown();
}

void AbstractNetworkAdsManager::PreloadRewardedAd() {
  if (auto* r = adComponents.rewardedAd.get()) r->PreloadRewardedAds();
}
void AbstractNetworkAdsManager::LoadRewarded(const std::string& placementID) {
  if (auto* r = adComponents.rewardedAd.get()) r->LoadReward(placementID);
}
// Without a component no ad can run, so the callback gets false at once.
void AbstractNetworkAdsManager::ShowRewarded(const std::string& placementID,
                                             std::function<void(bool)> rewardCallback) {
  if (auto* r = adComponents.rewardedAd.get())
    r->ShowRewarded(placementID, std::move(rewardCallback));
  else if (rewardCallback)
    rewardCallback(false);
}
bool AbstractNetworkAdsManager::CanShowRewardedAd(const std::string& placementID) {
  auto* r = adComponents.rewardedAd.get();
  return r && r->IsRewardedReadyToShow(placementID);
}
bool AbstractNetworkAdsManager::IsShowingRewarded() const {
  auto* r = adComponents.rewardedAd.get();
  return r && r->IsShowingRewarded();
}

}  // namespace TavroGames::TavroAdsManager
