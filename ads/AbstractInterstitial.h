// The single interstitial slot of the app: loads one interstitial ahead of need, keeps it until shown or
// stale (1 hour), paces interstitials (TIME_BETWEEN_INTER_SEC of game time), waits a bounded real time
// for an ad still loading, retries failed loads after 2^min(cap, attempt) s, and calls the game's
// continuation exactly once per ShowInterstitial. A network adapter derives from it and supplies the
// three network steps.
//
// Network callbacks may come from any thread; each queues its handler for the main thread. Requests
// run on the main thread.
// Depends on: ads/api, ads/NetworkFactory, ads/AdsRemoteConfigManager, ads/TavroAdsManager.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ads/api/AdTypes.h"
#include "engine/core/GameObject.h"

namespace TavroGames::TavroAdsManager {

class AbstractInterstitial : public engine::Component {
 public:
  struct InterstitialAdData {
    API::AdData AdData{API::AdFormat::Interstitial};
    API::AdStatus Status = API::AdStatus::NotLoaded;
    int LoadRetryAttempts = 0;                 // failed loads since the last success
    std::function<void()> OnAdClosedCallBack;  // the game's continuation of the current request
  };

  static constexpr const char* DEFAULT_PLACEMENT = "300";  // when a load names no placement
  static constexpr double EXPIRY_SECONDS = 3600;           // a loaded ad goes stale after 1 hour
  static constexpr float WAIT_STEP = 0.05f;                // s between readiness checks while waiting
  static constexpr float SHORT_WAIT = 0.5f;                // s waited when waiting for loads is off

  AbstractInterstitial();

  // A fresh slot record, then LoadInterstitial("").
  void PreloadInterstitial();
  // Requests a load unless one is pending or a fresh ad is held. "" means the default placement "300".
  void LoadInterstitial(const std::string& placementID);
  // Shows the interstitial or, failing that, calls onAdClosed; onAdClosed is called exactly once.
  void ShowInterstitial(const std::string& placementID, std::function<void()> onAdClosed);
  // A loaded, unexpired ad is available ("" looks at the first Interstitial ad unit).
  bool IsInterstitialReadyToShow(const std::string& placementID);
  [[nodiscard]] bool HasEnoughTimePassedSinceLastInter() const;
  void ResetTimeBetweenInterCountDown() { interShownTimeCD = 0; }
  [[nodiscard]] bool IsShowingInter() const { return isShowingInter; }
  // Ends the overlay and hands control back to the game (the adapter calls it at the displayed report).
  void TriggerOnAdClosedEvent();
  // Retry delay in seconds: 2^min(LoadFailedRetryAttempts, attempt).
  [[nodiscard]] float GetReloadTimeInterval(int attempt) const;

  // Network callbacks (any thread): each queues its handler for the main thread.
  void OnAdLoadedSuccessed();
  void OnAdLoadedFail();
  void OnAdOpenedSuccessed();
  void OnAdOpenedFail();
  void OnAdClicked();
  void OnAdPaid();
  void OnAdClosed();
  void OnAdImpressionRecorded() {}

  float interShownTimeCD = 999;  // s of game time since the last interstitial was shown
  bool isShowingInter = false;   // a show request is in progress
  std::shared_ptr<InterstitialAdData> interstitialAdData;

 protected:
  // Base steps do the bookkeeping; an adapter extends them with its SDK call.
  virtual void LoadNetworkInterstitial();
  virtual void ShowNetworkInterstitial();
  virtual bool IsInterstitialFromNetworkReady() = 0;
  void Update() override;

 private:
  engine::Routine Co_WaitToShowInterstitial();
  engine::Routine Co_RetryLoad(float delay);
  void HandleLoaded();
  void HandleLoadFailed();
  void HandleOpenFailed();
  void HandleClosed();
};

}  // namespace TavroGames::TavroAdsManager
