/*
 * Loads, shows and pays out rewarded ads, with the state of each ad held in a shared slot. A load
 * moves a slot from NotLoaded to IsLoading and, on the network's report, to Loaded, to a timed
 * retry or back to NotLoaded. A show request takes a Loaded slot, or starts a load and polls for
 * one, and leaves its callback in the slot. The closed or open-failed report picks that callback
 * up, resets the slot and asks for the next load. isShowingRewarded spans a request from
 * acceptance to its end; isLoadingAds keeps a second load routine from starting.
 */
#include "ads/AbstractRewarded.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ads/AdsRemoteConfigManager.h"
#include "ads/AdsThreading.h"
#include "ads/NetworkFactory.h"
#include "ads/TavroAdsManager.h"
#include "ads/api/TavroAdsManagerCallbacks.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace TavroGames::TavroAdsManager {
namespace {
using API::AdStatus;
using Events = API::TavroAdsManagerCallbacks::Rewarded;

// Falls back to default settings while no manager exists, so callers need no null check.
RewardedSettingData Setting() {
  auto* m = TavroAdsManager::Existing();
  return m ? m->RewardedSetting() : RewardedSettingData{};
}

void Overlay(bool on) {
  if (auto* m = TavroAdsManager::Existing()) m->ToggleLoading(on);
}
}  // namespace

// Returns a pointer into rewardedAdsDictionary, so it must not be kept across SetUpRewardedCaches,
// whose emplace_back may move the entries.
const std::vector<AbstractRewarded::Slot>* AbstractRewarded::SlotsOf(const std::string& adUnit) const {
  for (auto& [unit, slots] : rewardedAdsDictionary)
    if (unit == adUnit) return &slots;
  return nullptr;
}

bool AbstractRewarded::AnyLoading() const {
  for (auto& s : rewardedAds)
    if (s->Status == AdStatus::IsLoading) return true;
  return false;
}

void AbstractRewarded::SetUpRewardedCaches() {
  isSetuped = true;
  const auto units = NetworkFactory::GetRewardedAdIDs();
  if (units.empty()) return;
  const int count = Setting().RewardedCacheAds();
  for (const auto& unit : units) {
    // A unit listed twice in the setting still gets one set of slots.
    if (SlotsOf(unit)) continue;
    std::vector<Slot> slots;
    for (int i = 0; i < count; ++i) {
      auto slot = std::make_shared<RewardedAdData>();
      // The slot's index stands in as placement until a show writes the real one: with a count of
      // 2 the slots start as "0" and "1".
      slot->AdData.PlacementID = std::to_string(i);
      slot->AdData.AdID = unit;
      slots.push_back(slot);
      rewardedAds.push_back(slot);
    }
    rewardedAdsDictionary.emplace_back(unit, std::move(slots));
  }
}

void AbstractRewarded::PreloadRewardedAds() {
  if (isLoadingAds) return;
  if (!isSetuped) SetUpRewardedCaches();
  SetUpNetworkRewardAds();
  StartCoroutine(Co_LoadRewardedAds());
}

void AbstractRewarded::LoadReward(const std::string& placementID) {
  engine::Log::Info("Is Currenty Loading Reward ad_" + placementID + ":" + (isLoadingAds ? "True" : "False"));
  if (isLoadingAds) return;
  // The first request goes through PreloadRewardedAds, because the slots and the network's own
  // set-up must exist before anything can load.
  if (isSetuped)
    StartCoroutine(Co_LoadRewardedAds());
  else
    PreloadRewardedAds();
}

engine::Routine AbstractRewarded::Co_LoadRewardedAds() {
  isLoadingAds = true;
  for (auto& [unit, slots] : rewardedAdsDictionary) StartCoroutine(Co_LoadRewardedAdsOnId(slots));
  // A unit's loader still running counts as loading: with several slots per unit, the moment between one
  // slot's load and the next must not end the routine.
  do {
    co_await engine::WaitForSeconds(LOAD_POLL);
  } while (AnyLoading() || _unitLoaders > 0);
  isLoadingAds = false;
}

// Takes its own copy of the slot list, since the routine is suspended between loads. The wait ends
// on any status but IsLoading, so a slot that failed and waits for its retry does not hold up the
// next one.
engine::Routine AbstractRewarded::Co_LoadRewardedAdsOnId(std::vector<Slot> slots) {
  ++_unitLoaders;
  for (auto& slot : slots) {
    // A slot that is loading or waiting for its retry already has its one load under way; loading it again
    // would start a second retry chain on its next failure.
    const bool expired = slot->Status == AdStatus::Loaded && engine::Time::Now() > slot->AdData.ExpiredTime;
    if (slot->Status == AdStatus::NotLoaded || expired) {
      LoadNetworkAd(slot);
      while (slot->Status == AdStatus::IsLoading) co_await engine::WaitForSecondsRealtime(LOAD_POLL);
    }
  }
  --_unitLoaders;
}

// The base part sends no request, it only records one: IsLoading is what the unit's loader waits
// on, and RequestTime is the start from which HandleLoaded measures LoadTime.
void AbstractRewarded::LoadNetworkAd(const Slot& slot) {
  engine::Log::Info("Request_Load_RewardedAd_" + slot->AdData.PlacementID);
  slot->Status = AdStatus::IsLoading;
  slot->AdData.RequestTime = engine::Time::Now();
}

void AbstractRewarded::ShowNetworkAd(const Slot& slot) {
  engine::Log::Info("Show_RewardedAd_" + slot->AdData.PlacementID);
  // Only a reward for the ad about to show counts: a reward report that came too late for the previous
  // ad of this slot must not pay out for this one.
  slot->CanClaimReward = false;
}

// Resolves the placement to an ad unit, then searches that unit's slots. A slot must pass both
// tests, our own Loaded status and the network's readiness check. An unresolved placement or a
// unit without slots gives nullptr, the same as no ready ad.
AbstractRewarded::Slot AbstractRewarded::GetReadyRewardedAdData(const std::string& placementID) {
  std::string unit;
  if (!placementID.empty()) {
    unit = NetworkFactory::GetNetWorkAdID(placementID);
  } else {
    const auto units = NetworkFactory::GetRewardedAdIDs();
    if (!units.empty()) unit = units.front();
  }
  if (unit.empty()) return nullptr;
  const auto* slots = SlotsOf(unit);
  if (!slots) return nullptr;
  for (auto& slot : *slots)
    if (slot->Status == AdStatus::Loaded && IsRewardedReadyToShow(slot)) return slot;
  return nullptr;
}

bool AbstractRewarded::IsRewardedReadyToShow(const std::string& placementID) {
  return GetReadyRewardedAdData(placementID) != nullptr;
}

void AbstractRewarded::ShowRewarded(const std::string& placementID,
                                    std::function<void(bool)> rewardCallback) {
  engine::Log::Info("Request_Show_Reward_" + placementID);
  if (isShowingRewarded) return;
  // Set before the routine starts, so a second request is refused during the wait for a load too.
  // It is cleared when no ad could be found, after the ad closes, or when it fails to open.
  isShowingRewarded = true;
  StartCoroutine(Co_ShowRewardedAdWithTimeout(placementID, std::move(rewardCallback)));
}

// The parameters are taken by value because the routine outlives the call that started it.
engine::Routine AbstractRewarded::Co_ShowRewardedAdWithTimeout(std::string placementID,
                                                               std::function<void(bool)> rewardCallback) {
  Slot slot = GetReadyRewardedAdData(placementID);
  bool overlay = false;
  std::function<void(bool)> callback = rewardCallback;
  // The game's callback runs first, then the overlay goes off.
  auto withOverlay = [&] {
    Overlay(true);
    // The wrapper copies rewardCallback instead of referring to it: the slot keeps the wrapper
    // after this routine has ended.
    callback = [rewardCallback](bool ok) {
      // A throwing game callback must not keep the overlay up (and time paused).
      if (rewardCallback) engine::World::Guard("the rewarded callback", [&] { rewardCallback(ok); });
      Overlay(false);
    };
    overlay = true;
  };
  bool failed = false;
  if (!slot) {
    engine::Log::Warning("No Reward Ad Fround, Try Load new reward ad");
    if (!TavroAdsManager::CanConnectToInternet()) {
      failed = true;
    } else {
      withOverlay();
      LoadReward(placementID);
      float budget = static_cast<float>(AdsRemoteConfigManager::AD_LOAD_TIME_OUT);
      while (budget > 0) {
        const double start = RealNow();
        co_await engine::WaitForSecondsRealtime(LOAD_POLL);
        // Takes off the real time that passed, not the nominal step: if a slow frame stretches the
        // 0.1 s wait to 0.3 s, 0.3 s leaves the budget.
        budget -= static_cast<float>(RealSecondsSince(start));
        slot = GetReadyRewardedAdData(placementID);
        if (slot) break;
      }
      failed = !slot;
    }
  }
  if (failed) {
    // isShowingRewarded is still set here, so a ShowRewarded made from inside this callback is
    // ignored.
    if (callback) engine::World::Guard("the rewarded callback", [&] { callback(false); });
    isShowingRewarded = false;
    Overlay(false);
    engine::Log::Warning("Show rewarded ad " + placementID + " fails. No ad loaded yet.");
    co_return;
  }
  engine::Log::Warning("Loaded Reward Ad Fround, Show Reward Ad");
  if (!overlay) withOverlay();
  // The callback and the placement go into the slot before the show starts, because the handlers
  // of the network's reports read both from there.
  slot->OnRewardedAdFinishedCallback.push_back(callback);
  slot->AdData.PlacementID = placementID;
  ShowNetworkAd(slot);
}

// Leaves AdData alone, so the placement can still be read for the LoadReward that follows.
void AbstractRewarded::ResetSlot(const Slot& slot) {
  slot->OnRewardedAdFinishedCallback.clear();
  slot->Status = AdStatus::NotLoaded;
  slot->LoadRetryAttempts = 0;
  slot->CanClaimReward = false;
}

engine::Routine AbstractRewarded::Co_WaitToFireRewardCallback(Slot slot) {
  // The reward report may arrive after the closed report.
  float budget = REWARD_WAIT;
  // With 0.5 s in steps of 0.05 s this looks about ten times at most; a reward already reported
  // skips the wait.
  while (!slot->CanClaimReward && budget > 0) {
    const double start = RealNow();
    co_await engine::WaitForSecondsRealtime(REWARD_WAIT_STEP);
    budget -= static_cast<float>(RealSecondsSince(start));
  }
  isShowingRewarded = false;
  // Read once, so that every callback and the complete event agree even if a report comes in
  // between.
  const bool claim = slot->CanClaimReward;
  // Moved to a local list, so the loop does not run over a list that a callback could change.
  auto callbacks = std::move(slot->OnRewardedAdFinishedCallback);
  slot->OnRewardedAdFinishedCallback.clear();
  for (auto& cb : callbacks)
    if (cb) engine::World::Guard("the rewarded callback", [&] { cb(claim); });
  if (claim) Events::OnRewardedCompleteEvent(slot->AdData);
  // The reset must come before the load: the loader takes only NotLoaded or expired slots and
  // would pass over one still marked Loaded.
  ResetSlot(slot);
  LoadReward(slot->AdData.PlacementID);
}

engine::Routine AbstractRewarded::Co_WaitToLoadRewardedAdAfterLoadFail(Slot slot, float delay) {
  co_await engine::WaitForSecondsRealtime(delay);
  // The slot may have been reset and loaded by other means meanwhile; then this retry is not wanted.
  if (slot->Status == AdStatus::WaitedToBeloaded) LoadNetworkAd(slot);
}

// ---- network callbacks

void AbstractRewarded::OnAdLoadedSuccessed(const Slot& slot) {
  // The lambda holds a copy of the shared pointer, which keeps the slot alive until the handler
  // runs. The other callbacks rely on the same.
  RunOnMainThread(this, [this, slot] { HandleLoaded(slot); });
}
void AbstractRewarded::OnAdLoadedFail(const Slot& slot) {
  RunOnMainThread(this, [this, slot] { HandleLoadFailed(slot); });
}
void AbstractRewarded::OnAdOpenedSuccessed(const Slot& slot) {
  RunOnMainThread(this, [slot] { Events::OnRewardedDisplayedEvent(slot->AdData); });
}
void AbstractRewarded::OnAdOpenedFail(const Slot& slot) {
  RunOnMainThread(this, [this, slot] { HandleOpenFailed(slot); });
}
void AbstractRewarded::OnAdClicked(const Slot& slot) {
  RunOnMainThread(this, [slot] { Events::OnRewardedClickedEvent(slot->AdData); });
}
void AbstractRewarded::OnAdPaid(const Slot& slot) {
  RunOnMainThread(this, [slot] { Events::OnRewardedPaidEvent(slot->AdData); });
}
void AbstractRewarded::OnAdClosed(const Slot& slot) {
  RunOnMainThread(this, [this, slot] {
    Events::OnRewardedClosedEvent(slot->AdData);
    StartCoroutine(Co_WaitToFireRewardCallback(slot));
  });
}

void AbstractRewarded::HandleLoaded(const Slot& slot) {
  Events::OnRewardedLoadedEvent(slot->AdData);
  slot->Status = AdStatus::Loaded;
  slot->LoadRetryAttempts = 0;
  slot->AdData.LoadTime = API::MillisecondsBetween(slot->AdData.RequestTime, engine::Time::Now());
  slot->AdData.ExpiredTime =
      engine::Time::Now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                std::chrono::duration<double>(EXPIRY_SECONDS));
  engine::Log::Info(
      fmt::format("Rewarded_Ad_Loaded_{}_Successed_In: {}", slot->AdData.PlacementID, slot->AdData.LoadTime));
}

void AbstractRewarded::HandleLoadFailed(const Slot& slot) {
  Events::OnRewardedLoadedFailedEvent(slot->AdData);
  const auto setting = Setting();
  if (!setting.ReloadIfLoadedFail) {
    // NotLoaded, unlike WaitedToBeloaded, lets the next load routine pick the slot up again.
    slot->Status = AdStatus::NotLoaded;
    slot->LoadRetryAttempts = 0;
    engine::Log::Error("RewardAd" + slot->AdData.PlacementID + "_Loaded_ Failed. Stop retrying.");
    return;
  }
  slot->LoadRetryAttempts += 1;
  slot->Status = AdStatus::WaitedToBeloaded;
  // LoadFailedRetryAttempts caps the exponent, not the number of retries: with a cap of 3 the
  // delays run 2, 4, 8, 8 s and so on until a load succeeds.
  const float delay =
      std::pow(2.f, static_cast<float>(std::min(setting.LoadFailedRetryAttempts, slot->LoadRetryAttempts)));
  StartCoroutine(Co_WaitToLoadRewardedAdAfterLoadFail(slot, delay));
  engine::Log::Error(
      fmt::format("RewardAd{}_Loaded_ Failed. Retry_after_{:.1f}_Second", slot->AdData.PlacementID, delay));
}

// Ends the request as a closed ad does, but without the wait for a late reward. ShowNetworkAd
// cleared the flag, so the callbacks get false unless a reward was reported since.
void AbstractRewarded::HandleOpenFailed(const Slot& slot) {
  Events::OnRewardedFailedToDisplayEvent(slot->AdData);
  isShowingRewarded = false;
  const bool claim = slot->CanClaimReward;
  auto callbacks = std::move(slot->OnRewardedAdFinishedCallback);
  slot->OnRewardedAdFinishedCallback.clear();
  for (auto& cb : callbacks)
    if (cb) engine::World::Guard("the rewarded callback", [&] { cb(claim); });
  ResetSlot(slot);
  LoadReward(slot->AdData.PlacementID);
}

}  // namespace TavroGames::TavroAdsManager
