// The network ads manager: owns one component per format (set when its resource object is built) and
// is the only path from the facade to them; every operation forwards to one component. Operations on a
// missing component answer safely (false, nothing, or the continuation at once).
// Depends on: the format components, the policy flow.
#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "ads/api/AdTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace TavroGames::TavroAdsManager {

class AbstractPolicyFlow;
class AbstractBanner;
class AbstractOpenAd;
class AbstractInterstitial;
class AbstractRewarded;
class AbstractRewardedInterstitial;

class AbstractNetworkAdsManager : public engine::Component {
 public:
  struct ComponentData {
    engine::Ref<AbstractPolicyFlow> privacyFlow;
    engine::Ref<AbstractBanner> bannerAd;
    engine::Ref<AbstractOpenAd> openAd;
    engine::Ref<AbstractInterstitial> interstitialAd;
    engine::Ref<AbstractRewarded> rewardedAd;
    engine::Ref<AbstractRewardedInterstitial> rewardedInterstitialAd;
  };

  ComponentData adComponents;

  // The SDK reported its initialisation.
  [[nodiscard]] bool IsInitialized() const { return InitCompleted.load(); }
  virtual void Initialize() = 0;
  virtual void OpenDebuggerMenu() = 0;
  void OnInitializeCompleted() { InitCompleted = true; }

  void ShowConsentForm(std::function<void(bool)> onShown);
  bool IsUserInGDPRGeography();
  void ResetConsentFormValue();

  void ShowBanner(const std::string& placementID, bool isCollapsible, API::BannerSize size,
                  API::BannerPosition position);
  void HideBanner();
  [[nodiscard]] bool IsBannerOn() const;

  void PreloadOpenAd();
  void LoadOpenAd(const std::string& placementID);
  void ShowOpenAd(const std::string& placementID, std::function<void()> onAdClosed);
  bool IsOpenAdAvailable(const std::string& placementID);
  [[nodiscard]] bool IsShowingOpenAd() const;

  void PreloadInterstitial();
  void LoadInterstitial(const std::string& placementID);
  void ShowInterstitial(const std::string& placementID, std::function<void()> onAdClosed);
  bool CanShowInterstitial(const std::string& placementID);
  [[nodiscard]] bool HasEnoughTimePassedSinceLastInter() const;
  [[nodiscard]] bool IsShowingInterstitial() const;
  void ResetTimeBetweenInterCountDown();

  void PreloadRewardedAd();
  void LoadRewarded(const std::string& placementID);
  void ShowRewarded(const std::string& placementID, std::function<void(bool)> rewardCallback);
  bool CanShowRewardedAd(const std::string& placementID);
  [[nodiscard]] bool IsShowingRewarded() const;

 protected:
  // Written by the SDK's initialisation report, possibly on its thread.
  std::atomic<bool> InitCompleted{false};
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace TavroGames::TavroAdsManager
