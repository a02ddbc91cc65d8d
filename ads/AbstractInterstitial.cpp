#include "ads/AbstractInterstitial.h"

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
using Events = API::TavroAdsManagerCallbacks::Interstitial;

engine::WallTime InOneHour() {
  return engine::Time::Now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   std::chrono::duration<double>(AbstractInterstitial::EXPIRY_SECONDS));
}

InterstitialSettingData Setting() {
  auto* m = TavroAdsManager::Existing();
  return m ? m->InterstitialSetting() : InterstitialSettingData{};
}
}  // namespace

AbstractInterstitial::AbstractInterstitial() : interstitialAdData(std::make_shared<InterstitialAdData>()) {}

void AbstractInterstitial::Update() { interShownTimeCD += engine::Time::deltaTime(); }

void AbstractInterstitial::PreloadInterstitial() {
  // A show request waiting for its ad keeps its continuation across the fresh record; dropping it would
  // leave the game waiting for a hand-back that never comes. Its placement stays too, so the impression
  // is reported where the game asked for it.
  auto pending = std::move(interstitialAdData->OnAdClosedCallBack);
  const std::string placement = interstitialAdData->AdData.PlacementID;
  interstitialAdData = std::make_shared<InterstitialAdData>();
  LoadInterstitial("");
  if (pending) {
    interstitialAdData->OnAdClosedCallBack = std::move(pending);
    interstitialAdData->AdData.PlacementID = placement;
  }
}

void AbstractInterstitial::LoadInterstitial(const std::string& placementID) {
  const std::string placement = placementID.empty() ? DEFAULT_PLACEMENT : placementID;
  engine::Log::Info("Request_Load_Interstitial_" + placement);
  auto rec = interstitialAdData;
  rec->AdData.PlacementID = placement;
  std::string id = NetworkFactory::GetNetWorkAdID(placement);
  if (id.empty()) id = NetworkFactory::GetInterstitialID();
  if (!id.empty() && id != rec->AdData.AdID) {
    // A new ad unit invalidates the held ad.
    rec->AdData.AdID = id;
    rec->Status = AdStatus::NotLoaded;
  }
  if (rec->Status != AdStatus::NotLoaded && engine::Time::Now() < rec->AdData.ExpiredTime) {
    engine::Log::Info("InterstitialAd_" + placement + "_Is_Already_In_Load_Process");
    return;
  }
  LoadNetworkInterstitial();
}

void AbstractInterstitial::LoadNetworkInterstitial() {
  auto rec = interstitialAdData;
  rec->AdData.RequestTime = engine::Time::Now();
  rec->AdData.ExpiredTime = InOneHour();
  rec->Status = AdStatus::IsLoading;
  if (rec->AdData.AdID.empty()) rec->AdData.AdID = NetworkFactory::GetInterstitialID();
}

void AbstractInterstitial::ShowNetworkInterstitial() {
  interShownTimeCD = 0;
  interstitialAdData->Status = AdStatus::Showed;
}

bool AbstractInterstitial::IsInterstitialReadyToShow(const std::string& placementID) {
  const std::string id = !placementID.empty() ? NetworkFactory::GetNetWorkAdID(placementID)
                                              : NetworkFactory::GetInterstitialID();
  if (interstitialAdData->AdData.AdID.empty()) interstitialAdData->AdData.AdID = id;
  return IsInterstitialFromNetworkReady();
}

bool AbstractInterstitial::HasEnoughTimePassedSinceLastInter() const {
  return interShownTimeCD >= static_cast<float>(AdsRemoteConfigManager::TIME_BETWEEN_INTER_SEC);
}

void AbstractInterstitial::ShowInterstitial(const std::string& placementID,
                                            std::function<void()> onAdClosed) {
  engine::Log::Info("Request_Show_Interstitial_" + placementID);
  if (isShowingInter || !HasEnoughTimePassedSinceLastInter()) {
    // Refused: the game goes on at once, with no overlay and no load.
    if (onAdClosed) onAdClosed();
    return;
  }
  isShowingInter = true;
  auto* mgr = TavroAdsManager::Existing();
  const bool online = TavroAdsManager::CanConnectToInternet();
  if (online && mgr) mgr->ToggleLoading(true);
  auto rec = interstitialAdData;
  rec->AdData.PlacementID = placementID;
  rec->OnAdClosedCallBack = std::move(onAdClosed);
  if (rec->Status == AdStatus::Showed) {
    // An ad is still on screen: hand back now; the showing flag stays until that ad ends.
    TriggerOnAdClosedEvent();
    return;
  }
  if (IsInterstitialReadyToShow("")) {
    ShowNetworkInterstitial();
    return;
  }
  LoadInterstitial(placementID);
  if (online) {
    StartCoroutine(Co_WaitToShowInterstitial());
  } else {
    isShowingInter = false;
    TriggerOnAdClosedEvent();
  }
}

engine::Routine AbstractInterstitial::Co_WaitToShowInterstitial() {
  float budget = Setting().WaitForLoadingAdIfNotReady
                     ? static_cast<float>(AdsRemoteConfigManager::AD_LOAD_TIME_OUT)
                     : SHORT_WAIT;
  engine::Log::Info(fmt::format("Interstitial_is_not_Ready, Wait Loading For {}Seconds", budget));
  while (budget >= 0 && !IsInterstitialReadyToShow("")) {
    // The budget counts real elapsed time, so a slow frame rate cannot stretch the wait.
    const double start = RealNow();
    co_await engine::WaitForSecondsRealtime(WAIT_STEP);
    budget -= static_cast<float>(RealSecondsSince(start));
  }
  if (IsInterstitialReadyToShow("")) {
    ShowNetworkInterstitial();
  } else {
    isShowingInter = false;
    TriggerOnAdClosedEvent();
  }
}

void AbstractInterstitial::TriggerOnAdClosedEvent() {
  if (auto* mgr = TavroAdsManager::Existing()) mgr->ToggleLoading(false);
  // Taken out before the call: a continuation that starts a new request keeps its own callback.
  auto callback = std::move(interstitialAdData->OnAdClosedCallBack);
  interstitialAdData->OnAdClosedCallBack = nullptr;
  // A continuation that throws must not leave the slot half reset (the request would never end).
  if (callback) engine::World::Guard("the interstitial's onAdClosed", callback);
}

float AbstractInterstitial::GetReloadTimeInterval(int attempt) const {
  return std::pow(2.f, static_cast<float>(std::min(Setting().LoadFailedRetryAttempts, attempt)));
}

engine::Routine AbstractInterstitial::Co_RetryLoad(float delay) {
  co_await engine::WaitForSecondsRealtime(delay);
  LoadNetworkInterstitial();
}

// ---- network callbacks: queued for the main thread

void AbstractInterstitial::OnAdLoadedSuccessed() {
  RunOnMainThread(this, [this] { HandleLoaded(); });
}
void AbstractInterstitial::OnAdLoadedFail() {
  RunOnMainThread(this, [this] { HandleLoadFailed(); });
}
void AbstractInterstitial::OnAdOpenedSuccessed() {
  RunOnMainThread(this, [this] { Events::OnInterstitialDisplayedEvent(interstitialAdData->AdData); });
}
void AbstractInterstitial::OnAdOpenedFail() {
  RunOnMainThread(this, [this] { HandleOpenFailed(); });
}
void AbstractInterstitial::OnAdClicked() {
  RunOnMainThread(this, [this] {
    engine::Log::Error("On_Interstitial_Ad_Clicked" + interstitialAdData->AdData.PlacementID);
    Events::OnInterstitialClickedEvent(interstitialAdData->AdData);
  });
}
void AbstractInterstitial::OnAdPaid() {
  RunOnMainThread(this, [this] { Events::OnInterstitialPaidEvent(interstitialAdData->AdData); });
}
void AbstractInterstitial::OnAdClosed() {
  RunOnMainThread(this, [this] { HandleClosed(); });
}

void AbstractInterstitial::HandleLoaded() {
  auto rec = interstitialAdData;
  Events::OnInterstitialLoadedEvent(rec->AdData);  // listeners see the record before the updates below
  rec->Status = AdStatus::Loaded;
  rec->LoadRetryAttempts = 0;
  rec->AdData.ExpiredTime = InOneHour();
  rec->AdData.LoadTime = API::MillisecondsBetween(rec->AdData.RequestTime, engine::Time::Now());
  engine::Log::Info(fmt::format("Interstitial_Ad_Loaded_{}_Successed_Load_Time_{}", rec->AdData.PlacementID,
                                rec->AdData.LoadTime));
}

void AbstractInterstitial::HandleLoadFailed() {
  auto rec = interstitialAdData;
  Events::OnInterstitialLoadedFailedEvent(rec->AdData);
  if (!Setting().ReloadIfLoadedFail) {
    rec->Status = AdStatus::NotLoaded;
    rec->LoadRetryAttempts = 0;
    return;
  }
  rec->LoadRetryAttempts += 1;
  rec->Status = AdStatus::WaitedToBeloaded;
  const float delay = GetReloadTimeInterval(rec->LoadRetryAttempts);
  // The retry bypasses the checks of LoadInterstitial; it runs on real time so a paused game still
  // gets its ad.
  StartCoroutine(Co_RetryLoad(delay));
  engine::Log::Error(fmt::format("InterstitialAD_{}_Loaded_ Failed. Retry_after_{:.1f}_Second",
                                 rec->AdData.PlacementID, delay));
}

void AbstractInterstitial::HandleOpenFailed() {
  Events::OnInterstitialFailedToDisplayEvent(interstitialAdData->AdData);
  TriggerOnAdClosedEvent();
  interstitialAdData = std::make_shared<InterstitialAdData>();
  LoadInterstitial(interstitialAdData->AdData.PlacementID);  // reloads whatever ReloadAfterShow says
  isShowingInter = false;
}

void AbstractInterstitial::HandleClosed() {
  Events::OnInterstitialClosedEvent(interstitialAdData->AdData);
  TriggerOnAdClosedEvent();
  interstitialAdData = std::make_shared<InterstitialAdData>();
  if (Setting().ReloadAfterShow) LoadInterstitial("");
  isShowingInter = false;
}

}  // namespace TavroGames::TavroAdsManager
