#include "ads/MaxRewarded.h"

#include "ads/AdsThreading.h"
#include "ads/MaxRevenue.h"
#include "engine/time/Time.h"
#include "sandbox/mediation/Mediation.h"

namespace TavroGames::TavroAdsManager {
namespace {
using sandbox::mediation::AdInfo;
using sandbox::mediation::AdKind;
using sandbox::mediation::ErrorInfo;
using sandbox::mediation::Mediation;
using sandbox::mediation::Reward;
}  // namespace

AbstractRewarded::Slot MaxRewarded::LoadSlotOf(const std::string& adUnit) const {
  const auto* slots = SlotsOf(adUnit);
  if (!slots || slots->empty()) return nullptr;
  for (auto& s : *slots)
    if (s->Status == API::AdStatus::IsLoading) return s;
  return slots->front();
}

AbstractRewarded::Slot MaxRewarded::ShowSlotOf(const std::string& adUnit) const {
  {
    std::lock_guard lock(_showingMutex);
    if (auto it = _showing.find(adUnit); it != _showing.end()) return it->second;
  }
  // The slot list and the slots' ad units are fixed once the cache is built, before the first load.
  for (auto& s : rewardedAds)
    if (s->AdData.AdID == adUnit) return s;
  return nullptr;
}

void MaxRewarded::RegisterHandlers() {
  auto& r = Mediation::ReportsOf(AdKind::Rewarded);
  // A report for an ad unit without a slot is ignored.
  _subscriptions.emplace_back(r.onLoaded.Add([this](const std::string& unit, const AdInfo& info) {
    RunOnMainThread(this, [this, unit, info] {
      if (auto slot = LoadSlotOf(unit)) {
        FillRevenueAtLoad(slot->AdData, info);
        OnAdLoadedSuccessed(slot);
      }
    });
  }));
  _subscriptions.emplace_back(r.onLoadFailed.Add([this](const std::string& unit, const ErrorInfo& err) {
    RunOnMainThread(this, [this, unit, err] {
      if (auto slot = LoadSlotOf(unit)) {
        slot->AdData.ErrorReason = err.message;
        OnAdLoadedFail(slot);
      }
    });
  }));
  _subscriptions.emplace_back(r.onDisplayed.Add([this](const std::string& unit, const AdInfo&) {
    RunOnMainThread(this, [this, unit] {
      if (auto slot = ShowSlotOf(unit)) OnAdOpenedSuccessed(slot);
    });
  }));
  _subscriptions.emplace_back(r.onClicked.Add([this](const std::string& unit, const AdInfo&) {
    RunOnMainThread(this, [this, unit] {
      if (auto slot = ShowSlotOf(unit)) OnAdClicked(slot);
    });
  }));
  _subscriptions.emplace_back(r.onRevenuePaid.Add([this](const std::string& unit, const AdInfo& info) {
    RunOnMainThread(this, [this, unit, info] {
      if (auto slot = ShowSlotOf(unit)) {
        FillRevenueAtPaid(slot->AdData, info);
        OnAdPaid(slot);
      }
    });
  }));
  _subscriptions.emplace_back(r.onHidden.Add([this](const std::string& unit, const AdInfo&) {
    RunOnMainThread(this, [this, unit] {
      if (auto slot = ShowSlotOf(unit)) OnAdClosed(slot);
    });
  }));
  _subscriptions.emplace_back(
      r.onDisplayFailed.Add([this](const std::string& unit, const ErrorInfo& err, const AdInfo&) {
        RunOnMainThread(this, [this, unit, err] {
          if (auto slot = ShowSlotOf(unit)) {
            slot->AdData.ErrorReason = err.message;
            OnAdOpenedFail(slot);
          }
        });
      }));
  // The reward flag is set here, on the reporting thread; the closed handler polls it.
  _subscriptions.emplace_back(
      r.onRewardReceived.Add([this](const std::string& unit, const Reward&, const AdInfo&) {
        if (auto slot = ShowSlotOf(unit)) slot->CanClaimReward = true;
      }));
}

void MaxRewarded::LoadNetworkAd(const Slot& slot) {
  AbstractRewarded::LoadNetworkAd(slot);
  if (!isInitialized) {
    RegisterHandlers();
    isInitialized = true;
  }
  Mediation::Load(AdKind::Rewarded, slot->AdData.AdID);
}

void MaxRewarded::ShowNetworkAd(const Slot& slot) {
  AbstractRewarded::ShowNetworkAd(slot);
  {
    std::lock_guard lock(_showingMutex);
    _showing[slot->AdData.AdID] = slot;
  }
  Mediation::Show(AdKind::Rewarded, slot->AdData.AdID);
}

bool MaxRewarded::IsRewardedReadyToShow(const Slot& slot) {
  return Mediation::IsReady(AdKind::Rewarded, slot->AdData.AdID) &&
         engine::Time::Now() < slot->AdData.ExpiredTime;
}

}  // namespace TavroGames::TavroAdsManager
