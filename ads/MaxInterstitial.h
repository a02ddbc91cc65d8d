// The mediation adapter's interstitial: the SDK steps of AbstractInterstitial. Its SDK report handlers
// are registered once, at its first load; each report is carried to the main thread, fills the slot's
// revenue and error fields there and calls the component's callback. The displayed report also hands
// control back to the game (the game goes on while the ad covers the screen).
#pragma once
#include <vector>

#include "ads/AbstractInterstitial.h"
#include "engine/core/Event.h"

namespace TavroGames::TavroAdsManager {

class MaxInterstitial : public AbstractInterstitial {
 public:
  bool isInitialized = false;  // SDK handlers registered

 protected:
  void LoadNetworkInterstitial() override;
  void ShowNetworkInterstitial() override;
  bool IsInterstitialFromNetworkReady() override;

 private:
  void RegisterHandlers();
  std::vector<engine::ScopedSubscription> _subscriptions;
};

}  // namespace TavroGames::TavroAdsManager
