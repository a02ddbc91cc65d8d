// The rewarded ads: a cache of slots per rewarded ad unit of the network setting, a routine that keeps
// every slot loaded (the slots of one unit one after another, the units in parallel), and the show path
// that finds a ready slot or waits a bounded real time for one, shows it and afterwards tells the game
// whether the player earned the reward. Every accepted ShowRewarded gets its callback exactly once; a
// request made while another is in progress is ignored.
//
// Network callbacks may come from any thread and queue their handlers for the main thread; the reward
// flag is set by the adapter on the reporting thread (an atomic).
// Depends on: ads/api, ads/NetworkFactory, ads/AdsRemoteConfigManager, ads/TavroAdsManager.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/api/AdTypes.h"
#include "engine/core/GameObject.h"

namespace TavroGames::TavroAdsManager {

class AbstractRewarded : public engine::Component {
 public:
  struct RewardedAdData {
    API::AdData AdData{API::AdFormat::Rewarded};
    API::AdStatus Status = API::AdStatus::NotLoaded;
    int LoadRetryAttempts = 0;
    std::atomic<bool> CanClaimReward{false};  // the network reported the reward for the ad on screen
    std::vector<std::function<void(bool)>> OnRewardedAdFinishedCallback;
  };
  using Slot = std::shared_ptr<RewardedAdData>;

  static constexpr double EXPIRY_SECONDS = 3600;
  static constexpr float LOAD_POLL = 0.1f;    // s between looks while loading or waiting
  static constexpr float REWARD_WAIT = 0.5f;  // s the closed handler waits for a late reward report
  static constexpr float REWARD_WAIT_STEP = 0.05f;

  // Ignored while the load routine runs; else builds the cache once and starts the load routine.
  void PreloadRewardedAds();
  // Logs the request; (re)loads every slot of every unit unless the load routine runs.
  void LoadReward(const std::string& placementID);
  // Shows a ready rewarded ad or waits up to AD_LOAD_TIME_OUT for one; ignored while a request is in
  // progress (that callback is never called).
  void ShowRewarded(const std::string& placementID, std::function<void(bool)> rewardCallback);
  // A ready slot exists for the placement ("" looks at the first rewarded ad unit).
  bool IsRewardedReadyToShow(const std::string& placementID);
  [[nodiscard]] bool IsShowingRewarded() const { return isShowingRewarded; }

  // Network callbacks (any thread), for the slot concerned: each queues its handler.
  void OnAdLoadedSuccessed(const Slot& slot);
  void OnAdLoadedFail(const Slot& slot);
  void OnAdOpenedSuccessed(const Slot& slot);
  void OnAdOpenedFail(const Slot& slot);
  void OnAdClicked(const Slot& slot);
  void OnAdPaid(const Slot& slot);
  void OnAdClosed(const Slot& slot);
  void OnAdImpressionRecorded(const Slot&) {}

  // The first ready slot of the placement's unit in cache order, or nullptr.
  Slot GetReadyRewardedAdData(const std::string& placementID);

  std::vector<Slot> rewardedAds;  // every slot of every unit, in creation order
  std::vector<std::pair<std::string, std::vector<Slot>>> rewardedAdsDictionary;  // unit → slots, in order
  bool isSetuped = false;
  bool isShowingRewarded = false;
  bool isLoadingAds = false;

 protected:
  virtual void SetUpNetworkRewardAds() = 0;
  virtual void LoadNetworkAd(const Slot& slot);
  virtual void ShowNetworkAd(const Slot& slot);
  virtual bool IsRewardedReadyToShow(const Slot& slot) = 0;
  [[nodiscard]] const std::vector<Slot>* SlotsOf(const std::string& adUnit) const;

 private:
  void SetUpRewardedCaches();
  engine::Routine Co_LoadRewardedAds();
  engine::Routine Co_LoadRewardedAdsOnId(std::vector<Slot> slots);
  engine::Routine Co_ShowRewardedAdWithTimeout(std::string placementID,
                                               std::function<void(bool)> rewardCallback);
  engine::Routine Co_WaitToFireRewardCallback(Slot slot);
  engine::Routine Co_WaitToLoadRewardedAdAfterLoadFail(Slot slot, float delay);
  void ResetSlot(const Slot& slot);
  void HandleLoaded(const Slot& slot);
  void HandleLoadFailed(const Slot& slot);
  void HandleOpenFailed(const Slot& slot);
  [[nodiscard]] bool AnyLoading() const;
  int _unitLoaders = 0;  // per-unit loaders running
};

}  // namespace TavroGames::TavroAdsManager
