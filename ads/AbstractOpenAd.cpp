/*
 * Keeps one app-open ad in openAdData and shows it on request or when the app returns from the
 * background. ShowOpenAd queues the caller's continuation in the record; it runs at once if no ad
 * is ready, otherwise when the ad ends. Network callbacks queue their work for the main thread,
 * where the handlers update the record, raise events and schedule retries. When an ad ends,
 * HandleEnded replaces the whole record, so state that must outlive one ad cannot be kept in it.
 */
#include "ads/AbstractOpenAd.h"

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
using Events = API::TavroAdsManagerCallbacks::OpenAd;

OpenAdSettingData Setting() {
  auto* m = TavroAdsManager::Existing();
  return m ? m->OpenAdSetting() : OpenAdSettingData{};
}

// The cast is needed because a duration in floating-point seconds does not convert implicitly to
// the system clock's integer ticks.
engine::WallTime InFourHours() {
  return engine::Time::Now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   std::chrono::duration<double>(AbstractOpenAd::EXPIRY_SECONDS));
}
}  // namespace

AbstractOpenAd::AbstractOpenAd() : openAdData(std::make_shared<OpenAdData>()) {}

void AbstractOpenAd::Update() {
  openAdCountTime += engine::Time::deltaTime();
  ReloadIfExpired();
}

// Only a Loaded ad counts as expired; one that is loading, on screen or waiting for a retry is
// left alone. LoadNetworkOpenAd sets IsLoading, so the next Update does not request again.
bool AbstractOpenAd::ReloadIfExpired() {
  // A held ad past its four hours can never be shown; without a reload every later return from the
  // background would find it not ready.
  if (openAdData->Status != AdStatus::Loaded || engine::Time::Now() < openAdData->AdData.ExpiredTime)
    return false;
  engine::Log::Info("OpenAd_" + openAdData->AdData.PlacementID + "_Expired_Reload");
  LoadNetworkOpenAd();
  return true;
}

void AbstractOpenAd::PreloadOpenAd() {
  openAdData->AdData.AdID = NetworkFactory::GetOpenAdID();
  openAdData->AdData.PlacementID = Setting().PlacementIdSplashResume;
  LoadOpenAd("");
}

void AbstractOpenAd::LoadOpenAd(const std::string& placementID) {
  const std::string placement = placementID.empty() ? DEFAULT_PLACEMENT : placementID;
  engine::Log::Info("Request Load OpenAd " + placement);
  auto rec = openAdData;
  rec->AdData.PlacementID = placement;
  std::string id = NetworkFactory::GetNetWorkAdID(placement);
  if (id.empty()) id = NetworkFactory::GetOpenAdID();
  // A different ad unit makes the held ad useless, and NotLoaded lets the request pass the check
  // below. If no unit was found, the record keeps the one it has.
  if (id != rec->AdData.AdID && !id.empty()) {
    rec->AdData.AdID = id;
    rec->Status = AdStatus::NotLoaded;
  }
  // Covers a load under way, a pending retry, a held ad and one on screen. Once ExpiredTime has
  // passed, none of them blocks a new load.
  if (rec->Status != AdStatus::NotLoaded && engine::Time::Now() < rec->AdData.ExpiredTime) {
    engine::Log::Info("OpenAd_" + placement + "_Is_Already_In_Load_Process");
    return;
  }
  LoadNetworkOpenAd();
}

void AbstractOpenAd::LoadNetworkOpenAd() {
  auto rec = openAdData;
  rec->Status = AdStatus::IsLoading;
  rec->AdData.RequestTime = engine::Time::Now();
  // Set at the request as well as in HandleLoaded, so a load that is never answered holds up
  // LoadOpenAd only until this time.
  rec->AdData.ExpiredTime = InFourHours();
  engine::Log::Info("Start Load Open Ad " + rec->AdData.PlacementID);
  if (rec->AdData.AdID.empty()) rec->AdData.AdID = NetworkFactory::GetOpenAdID();
}

void AbstractOpenAd::ShowNetworkOpenAd() {
  openAdData->Status = AdStatus::Showed;
  engine::Log::Info("Start Show Open Ad " + openAdData->AdData.PlacementID);
}

// Fills in a missing ad unit first, then leaves the verdict to the network adapter.
bool AbstractOpenAd::IsOpenAdReadyToShow() {
  if (openAdData->AdData.AdID.empty()) openAdData->AdData.AdID = NetworkFactory::GetOpenAdID();
  return IsOpenAdFromNetworkReady();
}

void AbstractOpenAd::RunContinuations() {
  // Taken out first: a continuation may ask for another app-open ad.
  auto continuations = std::move(openAdData->OnAdClosedCallback);
  // Continuations added while the loop runs go into this emptied list and wait for a later run, so
  // they cannot disturb the iteration.
  openAdData->OnAdClosedCallback.clear();
  for (auto& c : continuations)
    if (c) engine::World::Guard("the app-open ad's onAdClosed", c);
}

void AbstractOpenAd::ShowOpenAd(const std::string& placementID, std::function<void()> onAdClosed) {
  engine::Log::Info("Request Show OpenAd " + placementID);
  openAdData->AdData.PlacementID = placementID;
  // Several requests can wait on the same ad, so continuations are collected rather than
  // overwritten. An empty one is not stored.
  if (onAdClosed) openAdData->OnAdClosedCallback.push_back(std::move(onAdClosed));
  if (openAdData->Status == AdStatus::Showed) return;  // runs when the ad on screen ends
  if (IsOpenAdReadyToShow()) {
    auto* mgr = TavroAdsManager::Existing();
    // A banner that is on gives way to the app-open ad. Its return is queued behind this caller's
    // continuation, and the empty placement brings back the banner already set up. The manager is
    // looked up again inside the lambda because it may be gone by the time the ad ends.
    if (mgr && mgr->IsBannerOn()) {
      mgr->HideBanner();
      openAdData->OnAdClosedCallback.push_back([] {
        if (auto* m = TavroAdsManager::Existing())
          m->ShowBanner("", false, API::BannerSize::Adaptive, API::BannerPosition::Bottom);
      });
    }
    ShowNetworkOpenAd();
    return;
  }
  engine::Log::Error("OpenAd_" + placementID + "_Is_Not_Ready_To_Show");
  ReloadIfExpired();  // this request shows nothing; a later one can
  RunContinuations();
}

// With a cap of 5, attempt 3 gives 2^3 = 8 s, and attempt 9 is held at 2^5 = 32 s.
float AbstractOpenAd::GetReloadTimeInterval(int attempt) const {
  return std::pow(2.f, static_cast<float>(std::min(Setting().LoadFailedRetryAttempts, attempt)));
}

engine::Routine AbstractOpenAd::Co_RetryLoad(float delay) {
  co_await engine::WaitForSecondsRealtime(delay);
  // Calls the network step directly: the status is still WaitedToBeloaded and the expiry lies
  // ahead, so LoadOpenAd would return without loading.
  LoadNetworkOpenAd();
}

// Acts only on the return to the foreground. Each check ends the attempt quietly: manager not
// ready, an interstitial or rewarded ad in progress, ads not allowed, placement switched off
// remotely, resume ads off, or interval not reached. With an interval of 30 and a count of 12, for
// instance, nothing is shown.
void AbstractOpenAd::OnApplicationPause(bool paused) {
  if (paused) return;
  auto* mgr = TavroAdsManager::Existing();
  if (!mgr || !mgr->IsItitialized()) return;
  if (mgr->IsShowingInterstitial() || mgr->IsShowingRewarded()) return;
  if (!mgr->CanShowAds()) return;
  const auto setting = Setting();
  if (!AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig(setting.PlacementIdSplashResume)) return;
  if (!setting.ShowAdResume) return;
  if (openAdCountTime < setting.TimeIntervalBetweenAds) return;
  std::string placement = setting.PlacementIdSplashResume;
  // With neither a configured placement nor an ad unit for the empty one, the general app-open
  // unit is used under the fallback placement.
  if (placement.empty() && NetworkFactory::GetNetWorkAdID("").empty()) {
    openAdData->AdData.AdID = NetworkFactory::GetOpenAdID();
    placement = FALLBACK_PLACEMENT;
  }
  // Nobody waits for this ad, so there is no continuation to pass.
  ShowOpenAd(placement, nullptr);
}

// ---- network callbacks

void AbstractOpenAd::OnOpenAdLoaded() {
  RunOnMainThread(this, [this] { HandleLoaded(); });
}
void AbstractOpenAd::OnOpenAdLoadedFailed() {
  RunOnMainThread(this, [this] { HandleLoadFailed(); });
}
void AbstractOpenAd::OnAdOpened() {
  RunOnMainThread(this, [this] { Events::OnOpenAdDisplayedEvent(openAdData->AdData); });
}
void AbstractOpenAd::OnAdOpenedFail() {
  RunOnMainThread(this, [this] { HandleEnded(true); });
}
void AbstractOpenAd::OnAdClicked() {
  RunOnMainThread(this, [this] { Events::OnOpenAdClickedEvent(openAdData->AdData); });
}
void AbstractOpenAd::OnAdClosed() {
  RunOnMainThread(this, [this] { HandleEnded(false); });
}
void AbstractOpenAd::OnAdPaid() {
  // Its listeners log analytics, which is main-thread only.
  RunOnMainThread(this, [this] { Events::OnOpenAdPaidEvent(openAdData->AdData); });
}

void AbstractOpenAd::HandleLoaded() {
  auto rec = openAdData;
  // Raised before the updates below, so LoadTime and the renewed expiry are not yet in the data at
  // this point.
  Events::OnOpenAdLoadedEvent(rec->AdData);
  rec->Status = AdStatus::Loaded;
  rec->LoadedRetryAttempts = 0;
  rec->AdData.LoadTime = API::MillisecondsBetween(rec->AdData.RequestTime, engine::Time::Now());
  // The lifetime starts again at arrival: an ad requested at 10:00 and loaded at 10:01 expires at
  // 14:01, not 14:00.
  rec->AdData.ExpiredTime = InFourHours();
  engine::Log::Info(
      fmt::format("Open Ad Loaded {} Successed_Load_Time_{}", rec->AdData.PlacementID, rec->AdData.LoadTime));
}

void AbstractOpenAd::HandleLoadFailed() {
  auto rec = openAdData;
  Events::OnOpenAdLoadedFailedEvent(rec->AdData);
  if (!Setting().ReloadIfLoadedFail) {
    // NotLoaded lets the next LoadOpenAd start a load at once; no retry is scheduled here.
    rec->Status = AdStatus::NotLoaded;
    rec->LoadedRetryAttempts = 0;
    engine::Log::Error("Open Ad Loaded " + rec->AdData.PlacementID + " Failed. Top Loading Ads");
    return;
  }
  rec->LoadedRetryAttempts += 1;
  rec->Status = AdStatus::WaitedToBeloaded;
  const float delay = GetReloadTimeInterval(rec->LoadedRetryAttempts);
  StartCoroutine(Co_RetryLoad(delay));
  engine::Log::Error(
      fmt::format("Open Ad Loaded {} Failed. Retry after{:.1f}Second", rec->AdData.PlacementID, delay));
}

// Shared ending for an ad that closed and one that failed to open; only the event differs. The
// event still gets the old record's data, so it must come before the swap.
void AbstractOpenAd::HandleEnded(bool failed) {
  if (failed)
    Events::OnOpenAdFailedToDisplayEvent(openAdData->AdData);
  else
    Events::OnOpenAdClosedEvent(openAdData->AdData);
  // The fresh record is in place before the continuations run, so one that asks for another app-open ad
  // is answered rather than parked on the record being dropped.
  auto ended = openAdData;
  openAdData = std::make_shared<OpenAdData>();
  auto continuations = std::move(ended->OnAdClosedCallback);
  for (auto& c : continuations)
    if (c) engine::World::Guard("the app-open ad's onAdClosed", c);
  // Comes after the continuations: if one of them already started a load for the same ad unit, the
  // check in LoadOpenAd prevents a second.
  if (Setting().ReloadAfterShow) LoadOpenAd(openAdData->AdData.PlacementID);
}

}  // namespace TavroGames::TavroAdsManager
