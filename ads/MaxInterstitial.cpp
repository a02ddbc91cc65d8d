#include "ads/MaxInterstitial.h"

#include <utility>

#include "ads/MaxReports.h"

namespace TavroGames::TavroAdsManager {
namespace {
using sandbox::mediation::AdKind;
using sandbox::mediation::Mediation;
}  // namespace

void MaxInterstitial::RegisterHandlers() {
  // Every interstitial report lands on the one slot (the ad unit of the report is not compared).
  MaxReportActions<API::AdData*> a;
  a.loadSlot = a.showSlot = [this](const std::string&) { return &interstitialAdData->AdData; };
  a.data = [](API::AdData* const& d) -> API::AdData& { return *d; };
  a.loaded = [this](API::AdData*) { OnAdLoadedSuccessed(); };
  a.loadFailed = [this](API::AdData*) { OnAdLoadedFail(); };
  // The hand-back switches the overlay off and runs the game's continuation while the ad covers the screen.
  a.displayed = [this](API::AdData*) {
    OnAdOpenedSuccessed();
    TriggerOnAdClosedEvent();
  };
  a.displayFailed = [this](API::AdData*) { OnAdOpenedFail(); };
  a.clicked = [this](API::AdData*) { OnAdClicked(); };
  a.hidden = [this](API::AdData*) { OnAdClosed(); };
  a.paid = [this](API::AdData*) { OnAdPaid(); };
  SubscribeMaxReports(this, AdKind::Interstitial, std::move(a), _subscriptions);
}

void MaxInterstitial::LoadNetworkInterstitial() {
  AbstractInterstitial::LoadNetworkInterstitial();
  if (!std::exchange(isInitialized, true)) RegisterHandlers();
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
         MaxFullscreenReady(AdKind::Interstitial, interstitialAdData->AdData);
}

}  // namespace TavroGames::TavroAdsManager
