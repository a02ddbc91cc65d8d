#include "ads/MaxOpenAd.h"

#include "ads/AdsThreading.h"
#include "ads/MaxRevenue.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "sandbox/mediation/Mediation.h"

namespace TavroGames::TavroAdsManager {
namespace {
using sandbox::mediation::AdInfo;
using sandbox::mediation::AdKind;
using sandbox::mediation::ErrorInfo;
using sandbox::mediation::Mediation;
}  // namespace

void MaxOpenAd::RegisterHandlers() {
  auto& r = Mediation::ReportsOf(AdKind::AppOpen);
  _subscriptions.emplace_back(r.onLoaded.Add([this](const std::string&, const AdInfo& info) {
    RunOnMainThread(this, [this, info] {
      FillRevenueAtLoad(openAdData->AdData, info);
      OnOpenAdLoaded();
    });
  }));
  _subscriptions.emplace_back(r.onLoadFailed.Add([this](const std::string&, const ErrorInfo& err) {
    RunOnMainThread(this, [this, err] {
      openAdData->AdData.ErrorReason = err.message;
      engine::Log::Info("OPEN LOAD FAIL");
      OnOpenAdLoadedFailed();
    });
  }));
  _subscriptions.emplace_back(r.onDisplayed.Add(
      [this](const std::string&, const AdInfo&) { RunOnMainThread(this, [this] { OnAdOpened(); }); }));
  _subscriptions.emplace_back(
      r.onDisplayFailed.Add([this](const std::string&, const ErrorInfo& err, const AdInfo&) {
        RunOnMainThread(this, [this, err] {
          openAdData->AdData.ErrorReason = err.message;
          OnAdOpenedFail();
        });
      }));
  _subscriptions.emplace_back(r.onClicked.Add(
      [this](const std::string&, const AdInfo&) { RunOnMainThread(this, [this] { OnAdClicked(); }); }));
  _subscriptions.emplace_back(r.onHidden.Add(
      [this](const std::string&, const AdInfo&) { RunOnMainThread(this, [this] { OnAdClosed(); }); }));
  _subscriptions.emplace_back(r.onRevenuePaid.Add([this](const std::string&, const AdInfo& info) {
    RunOnMainThread(this, [this, info] {
      FillRevenueAtPaid(openAdData->AdData, info);
      OnAdPaid();
    });
  }));
}

void MaxOpenAd::LoadNetworkOpenAd() {
  AbstractOpenAd::LoadNetworkOpenAd();
  if (!isInitialized) {
    RegisterHandlers();
    isInitialized = true;
  }
  Mediation::Load(AdKind::AppOpen, openAdData->AdData.AdID);
}

void MaxOpenAd::ShowNetworkOpenAd() {
  AbstractOpenAd::ShowNetworkOpenAd();
  Mediation::Show(AdKind::AppOpen, openAdData->AdData.AdID);
}

bool MaxOpenAd::IsOpenAdFromNetworkReady() {
  return Mediation::IsReady(AdKind::AppOpen, openAdData->AdData.AdID) &&
         engine::Time::Now() < openAdData->AdData.ExpiredTime;
}

}  // namespace TavroGames::TavroAdsManager
