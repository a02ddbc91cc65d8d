// The mediation adapter's rewarded ads: the SDK steps of AbstractRewarded. Reports name an ad unit and
// are routed to a slot of that unit: load reports to the slot whose load is in flight, show reports
// (displayed, failed, clicked, hidden, revenue, reward) to the slot being shown; the first slot of the
// unit otherwise. So a cache of several slots per unit loads every slot. The reward report sets the
// slot's reward flag on the reporting thread; every other report acts on the main thread.
#pragma once
#include <map>
#include <mutex>
#include <vector>

#include "ads/AbstractRewarded.h"
#include "engine/core/Event.h"

namespace TavroGames::TavroAdsManager {

class MaxRewarded : public AbstractRewarded {
 public:
  using AbstractRewarded::IsRewardedReadyToShow;
  bool isInitialized = false;

 protected:
  void SetUpNetworkRewardAds() override {}
  void LoadNetworkAd(const Slot& slot) override;
  void ShowNetworkAd(const Slot& slot) override;
  bool IsRewardedReadyToShow(const Slot& slot) override;

 private:
  void RegisterHandlers();
  Slot LoadSlotOf(const std::string& adUnit) const;  // main thread
  Slot ShowSlotOf(const std::string& adUnit) const;  // any thread
  std::vector<engine::ScopedSubscription> _subscriptions;
  mutable std::mutex _showingMutex;
  std::map<std::string, Slot> _showing;  // ad unit → the slot last shown
};

}  // namespace TavroGames::TavroAdsManager
