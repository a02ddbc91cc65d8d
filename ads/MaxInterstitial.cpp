#include "ads/MaxInterstitial.h"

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
}  // namespace

void MaxInterstitial::RegisterHandlers() {
  auto& r = Mediation::ReportsOf(AdKind::Interstitial);
  // Every interstitial report lands on the one slot (the ad unit of the report is not compared). The
  // fields are filled on the main thread, just before the component's callback queues its handler.
  _subscriptions.emplace_back(r.onLoaded.Add([this](const std::string&, const AdInfo& info) {
    RunOnMainThread(this, [this, info] {
      FillRevenueAtLoad(interstitialAdData->AdData, info);
      OnAdLoadedSuccessed();
    });
  }));
  _subscriptions.emplace_back(r.onLoadFailed.Add([this](const std::string&, const ErrorInfo& err) {
    RunOnMainThread(this, [this, err] {
      interstitialAdData->AdData.ErrorReason = err.message;
      OnAdLoadedFail();
    });
  }));
  _subscriptions.emplace_back(r.onDisplayed.Add([this](const std::string&, const AdInfo&) {
    // The hand-back switches the overlay off and runs the game's continuation: main thread only.
    RunOnMainThread(this, [this] {
      OnAdOpenedSuccessed();
      TriggerOnAdClosedEvent();
    });
  }));
  _subscriptions.emplace_back(r.onClicked.Add(
      [this](const std::string&, const AdInfo&) { RunOnMainThread(this, [this] { OnAdClicked(); }); }));
  _subscriptions.emplace_back(r.onHidden.Add(
      [this](const std::string&, const AdInfo&) { RunOnMainThread(this, [this] { OnAdClosed(); }); }));
  _subscriptions.emplace_back(
      r.onDisplayFailed.Add([this](const std::string&, const ErrorInfo& err, const AdInfo&) {
        RunOnMainThread(this, [this, err] {
          interstitialAdData->AdData.ErrorReason = err.message;
          OnAdOpenedFail();
        });
      }));
  _subscriptions.emplace_back(r.onRevenuePaid.Add([this](const std::string&, const AdInfo& info) {
    RunOnMainThread(this, [this, info] {
      FillRevenueAtPaid(interstitialAdData->AdData, info);
      OnAdPaid();
    });
  }));
}

void MaxInterstitial::LoadNetworkInterstitial() {
  AbstractInterstitial::LoadNetworkInterstitial();
  if (!isInitialized) {
    RegisterHandlers();
    isInitialized = true;
  }
  Mediation::Load(AdKind::Interstitial, interstitialAdData->AdData.AdID);
}

void MaxInterstitial::ShowNetworkInterstitial() {
  AbstractInterstitial::ShowNetworkInterstitial();
  Mediation::Show(AdKind::Interstitial, interstitialAdData->AdData.AdID);
}

bool MaxInterstitial::IsInterstitialFromNetworkReady() {
  // The slot must hold a load of its own: while it reloads after its hour, the SDK may still report the
  // stale ad ready, and the reload's request time is no expiry for that ad.
  return interstitialAdData->Status == API::AdStatus::Loaded &&
         Mediation::IsReady(AdKind::Interstitial, interstitialAdData->AdData.AdID) &&
         engine::Time::Now() < interstitialAdData->AdData.ExpiredTime;
}

}  // namespace TavroGames::TavroAdsManager
