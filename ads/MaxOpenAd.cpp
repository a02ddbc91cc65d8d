/*
 * Loads and shows one app-open ad through the SDK, using the ad unit in openAdData for both. Load
 * and show each run the AbstractOpenAd step before the SDK call, and the outcome arrives later as
 * reports that end in the inherited callbacks.
 */
#include "ads/MaxOpenAd.h"

#include <utility>

#include "ads/MaxReports.h"
#include "engine/log/Log.h"

namespace TavroGames::TavroAdsManager {
namespace {
using sandbox::mediation::AdKind;
using sandbox::mediation::Mediation;
}  // namespace

void MaxOpenAd::RegisterHandlers() {
  MaxReportActions<API::AdData*> a;
  // Load and show reports share one slot, so the reported ad unit is not checked.
  a.loadSlot = a.showSlot = [this](const std::string&) { return &openAdData->AdData; };
  a.data = [](API::AdData* const& d) -> API::AdData& { return *d; };
  a.loaded = [this](API::AdData*) { OnOpenAdLoaded(); };
  a.loadFailed = [this](API::AdData*) {
    engine::Log::Info("OPEN LOAD FAIL");
    OnOpenAdLoadedFailed();
  };
  a.displayed = [this](API::AdData*) { OnAdOpened(); };
  a.displayFailed = [this](API::AdData*) { OnAdOpenedFail(); };
  a.clicked = [this](API::AdData*) { OnAdClicked(); };
  a.hidden = [this](API::AdData*) { OnAdClosed(); };
  a.paid = [this](API::AdData*) { OnAdPaid(); };
  SubscribeMaxReports(this, AdKind::AppOpen, std::move(a), _subscriptions);
}

void MaxOpenAd::LoadNetworkOpenAd() {
  AbstractOpenAd::LoadNetworkOpenAd();
  // Handlers go in before Load, so the first load's report already finds a listener.
  if (!std::exchange(isInitialized, true)) RegisterHandlers();
  Mediation::Load(AdKind::AppOpen, openAdData->AdData.AdID);
}

void MaxOpenAd::ShowNetworkOpenAd() {
  AbstractOpenAd::ShowNetworkOpenAd();
  Mediation::Show(AdKind::AppOpen, openAdData->AdData.AdID);
}

// An ad whose ExpiredTime equals the current time already counts as expired.
bool MaxOpenAd::IsOpenAdFromNetworkReady() { return MaxFullscreenReady(AdKind::AppOpen, openAdData->AdData); }

}  // namespace TavroGames::TavroAdsManager
