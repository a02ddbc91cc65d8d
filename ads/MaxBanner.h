// The mediation adapter's banner: the SDK steps of AbstractBanner. A load destroys the unit's SDK banner
// and creates it anew at the mapped position, marked adaptive or not; its report handlers are
// registered at the first load, and every report acts on the main thread.
#pragma once
#include <vector>

#include "ads/AbstractBanner.h"
#include "engine/core/Event.h"
#include "sandbox/mediation/Mediation.h"

namespace TavroGames::TavroAdsManager {

class MaxBanner : public AbstractBanner {
 public:
  bool isInitialized = false;

  // The SDK position of a BannerPosition value: [7, 1, 1, 6, 8, 0, 2], TopCenter (1) outside 0..6.
  static sandbox::mediation::ViewPosition GetBannerPosition(int position);

 protected:
  void LoadNetworkBanner() override;
  void ShowNetworkBanner() override;
  void HideNetworkBanner() override;
  bool CanShowBanner() override { return isInitialized; }
  // A development aid: the B key logs the banner's layout size.
  void Update() override;

 private:
  void RegisterHandlers();
  std::vector<engine::ScopedSubscription> _subscriptions;
};

}  // namespace TavroGames::TavroAdsManager
