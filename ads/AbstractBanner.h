// The app's single banner: created for a placement, size and position, shown whenever it is wanted and
// loaded, hidden on request, re-created when the request changes, failed loads retried after
// 2^min(cap, attempt) s, and the facade's coloured panel kept under it while it is on screen.
//
// Banner states: Showed (a load was requested or the banner is up), Loaded (loaded and hidden),
// WaitedToBeloaded (a failed load waits for its retry), NotLoaded (never loaded, or failed with
// reloading off). The adapter delivers the network callbacks on the main thread (they reach the panel
// and engine objects).
// Depends on: ads/api, ads/NetworkFactory, ads/TavroAdsManager.
#pragma once
#include <memory>
#include <string>

#include "ads/api/AdTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace TavroGames::TavroAdsManager {

class AbstractBanner : public engine::Component {
 public:
  struct BannerData {
    API::AdData AdData{API::AdFormat::Banner};
    API::BannerSize BannerSize = API::BannerSize::Adaptive;
    engine::Vector2 BannerSizeInPixels{0, 0};  // measured size on screen
    API::BannerPosition BannerPosition = API::BannerPosition::Bottom;
    API::AdStatus BannerStatus = API::AdStatus::NotLoaded;
    bool IsCollapsible = false;
    int LoadRetryAttempts = 0;
  };

  AbstractBanner();

  // Wants the banner on screen. An empty placement brings back the banner that was up (the other
  // arguments are then ignored).
  void ShowBanner(const std::string& placementID, bool isCollapsible, API::BannerSize size,
                  API::BannerPosition position);
  // No longer wants it.
  void HideBanner();
  [[nodiscard]] bool IsBannerOn() const { return isBannerOpened; }

  // Network callbacks, on the main thread.
  void OnBannerAdLoaded();
  void OnBannerAdLoadedFail();
  void OnAdPaid();
  void OnAdClicked();
  void OnAdOpened();
  void OnAdFailedToOpen();
  void OnAdClosed();
  void OnAdImpressionRecorded() {}

  std::shared_ptr<BannerData> bannerAdData;
  bool isBannerOpened = false;
  bool isCollapsibleOpened = false;

 protected:
  virtual void LoadNetworkBanner();
  virtual void ShowNetworkBanner();
  virtual void HideNetworkBanner();
  virtual bool CanShowBanner() = 0;

 private:
  bool CheckIfCanShowBanner(const std::string& placementID, bool isCollapsible, API::BannerSize size,
                            API::BannerPosition position);
  engine::Routine Co_RetryLoad(float delay);
};

}  // namespace TavroGames::TavroAdsManager
