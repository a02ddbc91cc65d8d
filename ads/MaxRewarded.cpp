/*
 * Loads and shows rewarded slots, several of which may share one ad unit. The SDK's reports carry
 * only the unit, so LoadSlotOf picks a slot by its loading status and ShowSlotOf by the entry
 * ShowNetworkAd left in _showing. That map is shared between threads and guarded by _showingMutex.
 */
#include "ads/MaxRewarded.h"

#include <utility>

#include "ads/MaxReports.h"

namespace TavroGames::TavroAdsManager {
namespace {
using sandbox::mediation::AdInfo;
using sandbox::mediation::AdKind;
using sandbox::mediation::Mediation;
using sandbox::mediation::Reward;
}  // namespace

// With two slots of one unit, the first Loaded and the second IsLoading, the second is returned. A
// null result makes the report wiring skip the report.
AbstractRewarded::Slot MaxRewarded::LoadSlotOf(const std::string& adUnit) const {
  const auto* slots = SlotsOf(adUnit);
  if (!slots || slots->empty()) return nullptr;
  for (auto& s : *slots)
    if (s->Status == API::AdStatus::IsLoading) return s;
  return slots->front();
}

AbstractRewarded::Slot MaxRewarded::ShowSlotOf(const std::string& adUnit) const {
  {
    // The reward handler calls this off the main thread while ShowNetworkAd may be writing the
    // map. An entry stays after its ad closes, until the unit's next show replaces it, so a late
    // revenue report still finds its slot.
    std::lock_guard lock(_showingMutex);
    if (auto it = _showing.find(adUnit); it != _showing.end()) return it->second;
  }
  // The slot list and the slots' ad units are fixed once the cache is built, before the first load.
  for (auto& s : rewardedAds)
    if (s->AdData.AdID == adUnit) return s;
  return nullptr;
}

void MaxRewarded::RegisterHandlers() {
  // A report for an ad unit without a slot is ignored.
  MaxReportActions<Slot> a;
  a.loadSlot = [this](const std::string& unit) { return LoadSlotOf(unit); };
  a.showSlot = [this](const std::string& unit) { return ShowSlotOf(unit); };
  a.data = [](const Slot& slot) -> API::AdData& { return slot->AdData; };
  a.loaded = [this](const Slot& slot) { OnAdLoadedSuccessed(slot); };
  a.loadFailed = [this](const Slot& slot) { OnAdLoadedFail(slot); };
  a.displayed = [this](const Slot& slot) { OnAdOpenedSuccessed(slot); };
  a.displayFailed = [this](const Slot& slot) { OnAdOpenedFail(slot); };
  a.clicked = [this](const Slot& slot) { OnAdClicked(slot); };
  a.hidden = [this](const Slot& slot) { OnAdClosed(slot); };
  a.paid = [this](const Slot& slot) { OnAdPaid(slot); };
  SubscribeMaxReports(this, AdKind::Rewarded, std::move(a), _subscriptions);
  // The reward flag is set here, on the reporting thread; the closed handler polls it.
  _subscriptions.emplace_back(
      Mediation::ReportsOf(AdKind::Rewarded)
          .onRewardReceived.Add([this](const std::string& unit, const Reward&, const AdInfo&) {
            if (auto slot = ShowSlotOf(unit)) slot->CanClaimReward = true;
          }));
}

void MaxRewarded::LoadNetworkAd(const Slot& slot) {
  AbstractRewarded::LoadNetworkAd(slot);
  if (!std::exchange(isInitialized, true)) RegisterHandlers();
  Mediation::Load(AdKind::Rewarded, slot->AdData.AdID);
}

void MaxRewarded::ShowNetworkAd(const Slot& slot) {
  AbstractRewarded::ShowNetworkAd(slot);
  {
    std::lock_guard lock(_showingMutex);
    // The slot is recorded before Show, so reports raised by that call find it. The lock ends
    // first, because a reward report arriving inside Show would lock the same non-recursive mutex
    // again.
    _showing[slot->AdData.AdID] = slot;
  }
  Mediation::Show(AdKind::Rewarded, slot->AdData.AdID);
}

bool MaxRewarded::IsRewardedReadyToShow(const Slot& slot) {
  // Slots of one unit get the same SDK answer and differ here only by their ExpiredTime.
  return MaxFullscreenReady(AdKind::Rewarded, slot->AdData);
}

}  // namespace TavroGames::TavroAdsManager
