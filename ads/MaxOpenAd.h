// The mediation adapter's app-open ad: the SDK steps of AbstractOpenAd, with its report handlers
// registered once at the first load and every report acted on on the main thread.
#pragma once
#include <vector>

#include "ads/AbstractOpenAd.h"
#include "engine/core/Event.h"

namespace TavroGames::TavroAdsManager {

class MaxOpenAd : public AbstractOpenAd {
 public:
  bool isInitialized = false;

 protected:
  void LoadNetworkOpenAd() override;
  void ShowNetworkOpenAd() override;
  bool IsOpenAdFromNetworkReady() override;

 private:
  void RegisterHandlers();
  std::vector<engine::ScopedSubscription> _subscriptions;
};

}  // namespace TavroGames::TavroAdsManager
