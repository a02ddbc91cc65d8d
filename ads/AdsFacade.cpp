#include "ads/AdsFacade.h"

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"

#if __has_include("ads/TavroAdsManager.h")
#include "ads/TavroAdsManager.h"
#define FACEDROP_ADS_FACADE 1
#endif

namespace ads_facade {

#ifdef FACEDROP_ADS_FACADE
namespace {
using TavroGames::TavroAdsManager::TavroAdsManager;
TavroAdsManager* Live() { return TavroAdsManager::Existing(); }
}  // namespace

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
  if (TavroAdsManager* m = Live()) return m->ShowInterstitial(placementID, std::move(onAdClosed));
  if (onAdClosed) onAdClosed();
}
void ShowReward(const std::string& placementID, std::function<void(bool)> rewardCallback) {
  if (TavroAdsManager* m = Live()) return m->ShowReward(placementID, std::move(rewardCallback));
  if (rewardCallback) rewardCallback(false);
}
void SetRemoveAd(bool removeAd) {
  if (TavroAdsManager* m = TavroAdsManager::Instance()) m->SetRemoveAd(removeAd);
}
void OpenDebuggerMenu() {
  if (TavroAdsManager* m = Live()) m->OpenDebuggerMenu();
}
#else
// No facade in this build: an uninitialised facade's answers.
bool IsInitialized() { return false; }
void ShowBanner(const std::string&, bool, BannerSize, BannerPosition) {}
void HideBanner() {}
void ShowInterstitial(const std::string&, std::function<void()> onAdClosed) {
  if (onAdClosed) onAdClosed();
}
void ShowReward(const std::string&, std::function<void(bool)> rewardCallback) {
  if (rewardCallback) rewardCallback(false);
}
void SetRemoveAd(bool removeAd) {
  engine::Log::Info(std::string("SET REMOVE AD:") + (removeAd ? "True" : "False"));
  engine::Prefs::SetInt("REMOVE_AD", removeAd ? 1 : 0);
}
void OpenDebuggerMenu() {}
#endif

}  // namespace ads_facade
