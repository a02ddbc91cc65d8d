// The single app-open slot: the full-screen ad shown at launch (the splash) and when the app returns to
// the foreground (the resume ad). Loads ahead of need, keeps the ad 4 hours, retries failed loads after
// 2^min(cap, attempt) s, hides the banner while the ad is up and brings it back, and calls every
// waiting continuation when the ad ends or cannot be shown. The resume check runs on every resume.
//
// Network callbacks may come from any thread; each queues its handler for the main thread (the paid
// report too: its analytics listeners are main-thread only).
// Depends on: ads/api, ads/NetworkFactory, ads/AdsRemoteConfigManager, ads/TavroAdsManager.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/api/AdTypes.h"
#include "engine/core/GameObject.h"

namespace TavroGames::TavroAdsManager {

class AbstractOpenAd : public engine::Component {
 public:
  struct OpenAdData {
    API::AdData AdData{API::AdFormat::OpenAd};
    API::AdStatus Status = API::AdStatus::NotLoaded;
    int LoadedRetryAttempts = 0;
    std::vector<std::function<void()>> OnAdClosedCallback;  // continuations waiting for the ad to end
  };

  static constexpr const char* DEFAULT_PLACEMENT = "400";
  static constexpr const char* FALLBACK_PLACEMENT = "NotSet";  // resume only
  static constexpr double EXPIRY_SECONDS = 4 * 3600;

  AbstractOpenAd();

  // The first OpenAd unit and the resume placement, then LoadOpenAd("").
  void PreloadOpenAd();
  // Requests a load unless one is pending or a fresh ad is held ("" means "400").
  void LoadOpenAd(const std::string& placementID);
  // Shows the ad or calls the waiting continuations; continuations accumulate, none is lost.
  void ShowOpenAd(const std::string& placementID, std::function<void()> onAdClosed);
  bool IsOpenAdReadyToShow();
  [[nodiscard]] bool IsShowingOpenAd() const { return openAdData->Status == API::AdStatus::Showed; }
  // Retry delay in seconds.
  [[nodiscard]] float GetReloadTimeInterval(int attempt) const;

  // Network callbacks (any thread): each queues its handler.
  void OnOpenAdLoaded();
  void OnOpenAdLoadedFailed();
  void OnAdOpened();
  void OnAdOpenedFail();
  void OnAdClicked();
  void OnAdClosed();
  void OnAdPaid();
  void OnAdImpressionRecorded() {}

  std::shared_ptr<OpenAdData> openAdData;
  float openAdCountTime = 0;  // s of game time since the component began; nothing resets it

 protected:
  virtual void LoadNetworkOpenAd();
  virtual void ShowNetworkOpenAd();
  virtual bool IsOpenAdFromNetworkReady() = 0;
  // Reloads a held ad whose expiry has passed; true when it did.
  bool ReloadIfExpired();
  void Update() override;
  // The resume check: acts only on resume.
  void OnApplicationPause(bool paused) override;

 private:
  engine::Routine Co_RetryLoad(float delay);
  void RunContinuations();
  void HandleLoaded();
  void HandleLoadFailed();
  void HandleEnded(bool failed);
};

}  // namespace TavroGames::TavroAdsManager
