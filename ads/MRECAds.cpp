/*
 * Runs one medium-rectangle ad view directly against the mediation SDK. A preload subscribes to
 * the SDK's reports and creates the view; the reports then update the atomic flags that later
 * preload and show requests test. Analytics and revenue work is queued from the report handlers to
 * the main thread, while the flags change at once on the reporting thread. A preload has to come
 * before a show, since showing needs a load report first.
 */
#include "ads/MRECAds.h"

#include <vector>

#include "ads/AdsRemoteConfigManager.h"
#include "ads/TavroAdsManager.h"
#include "ads/api/ThreadDispatcher.h"
#include "analytics/AppsFlyerWrapper.h"
#include "analytics/Console.h"
#include "analytics/FirebaseManager.h"
#include "analytics/HandleTavroAdsManagerTrackingEvent.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "sandbox/mediation/Mediation.h"

namespace TavroGames::TavroAdsManager {

std::string MRECAds::adsId = "9d4b7e21c0a83f56";
std::atomic<bool> MRECAds::adReady = false;
std::atomic<bool> MRECAds::isAdLoading = false;
std::atomic<bool> MRECAds::isInitialized = false;

namespace {

using Brevant::FirebaseManagerNS::AppsFlyerWrapper;
using Brevant::FirebaseManagerNS::FirebaseManager;
using Brevant::FirebaseManagerNS::Parameter;
using Brevant::FirebaseManagerNS::StringDictionary;
using sandbox::mediation::AdInfo;
using sandbox::mediation::AdKind;
using sandbox::mediation::ErrorInfo;
using sandbox::mediation::Mediation;
using TavroGames::TavroAdsManager::ThreadDispatcher;

// The stand-in forgets its listeners at a reset, so these only need forgetting too.
std::vector<engine::Subscription> reportSubscriptions;

// Clearing isInitialized makes the next preload subscribe again, so the old subscriptions have to
// be dropped together with it.
FACEDROP_ON_RESET(MRECAds) {
  MRECAds::adReady = false;
  MRECAds::isAdLoading = false;
  MRECAds::isInitialized = false;
  reportSubscriptions.clear();
}

// Analytics and attribution are main-thread services; the reports come from the SDK's thread.
void OnMainThread(std::function<void()> action) { ThreadDispatcher::ExecuteOnMainThread(std::move(action)); }

void SubscribeReports() {
  auto& r = Mediation::ReportsOf(AdKind::MRec);
  reportSubscriptions.push_back(
      r.onLoaded.Add([](const std::string& unit, const AdInfo&) { MRECAds::OnMRecAdLoadedEvent(unit); }));
  // Only the message text of the error is passed on; the handler derives its analytics reason from
  // that.
  reportSubscriptions.push_back(r.onLoadFailed.Add([](const std::string& unit, const ErrorInfo& err) {
    MRECAds::OnMRecAdLoadFailedEvent(unit, err.message);
  }));
  reportSubscriptions.push_back(
      r.onClicked.Add([](const std::string& unit, const AdInfo&) { MRECAds::OnMRecAdClickedEvent(unit); }));
  reportSubscriptions.push_back(r.onRevenuePaid.Add([](const std::string& unit, const AdInfo& info) {
    MRECAds::OnMRecAdRevenuePaidEvent(unit, info.adUnitIdentifier, info.networkName, info.revenue,
                                      info.revenuePrecision);
  }));
}

}  // namespace

// The tests run left to right, so a missing manager ends the check before it is dereferenced. The
// remote test passes when the table has no entry for the placement, so ads are available before
// any configuration arrives.
bool MRECAds::IsAvailable() {
  auto* ads = TavroGames::TavroAdsManager::TavroAdsManager::Existing();
  return ads && ads->IsItitialized() && ads->CanShowAds() &&
         TavroGames::TavroAdsManager::AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig(Common_MREC);
}

void MRECAds::PreloadMRecAds() {
  if (!IsAvailable() || isAdLoading) return;
  // Set before the view is created, because the report may arrive on another thread during that
  // call. Set afterwards, it could overwrite the handler's false and block later preloads.
  isAdLoading = true;
  // Subscribed before the view exists, so its first report cannot be missed.
  if (!isInitialized) {
    SubscribeReports();
    isInitialized = true;
  }
  Mediation::CreateView(AdKind::MRec, adsId, sandbox::mediation::ViewPosition::BottomCenter);
}

// A request made too early is dropped, not remembered: nothing shows by itself once the load
// finishes, so the caller has to ask again.
void MRECAds::ShowAd() {
  if (!IsAvailable() || !adReady) return;
  engine::Log::Info("Show MREC");
  Mediation::ShowView(AdKind::MRec, adsId);
}

// Has no availability test, so a view already on screen can still be hidden after ads are removed
// or the placement is switched off.
void MRECAds::HideAd() { Mediation::HideView(AdKind::MRec, adsId); }

void MRECAds::DestroyAd() {
  Mediation::DestroyView(AdKind::MRec, adsId);
  // A destroyed view's pending load never reports; left set, the flag would refuse every later preload.
  isAdLoading = false;
}

// Readiness is published before the pending flag drops, so a thread that sees this load finished
// also sees the ad as ready.
void MRECAds::OnMRecAdLoadedEvent(const std::string&) {
  adReady = true;
  isAdLoading = false;
}

// Reports the failure and reopens the way for a preload. There is no retry here; the next attempt
// comes from another PreloadMRecAds call.
void MRECAds::OnMRecAdLoadFailedEvent(const std::string& adUnitId, const std::string& errorMessage) {
  const std::string reason =
      TavroGames::TavroAdsManager::Tracking::HandleTavroAdsManagerTrackingEvent::LoadErrorReason(
          errorMessage);
  // The strings are captured by value, since the action may run after this handler has returned
  // and its reference parameters are gone.
  OnMainThread([reason, adUnitId] {
    FirebaseManager::LogEvent("ad_error_load", std::vector<Parameter>{
                                                   Parameter("error_reason", reason),
                                                   Parameter("ad_unit_id", adUnitId),
                                                   Parameter("placement_id", Common_MREC),
                                               });
  });
  // Cleared right away, without waiting for the queued event, so a new preload is possible before
  // the analytics have run.
  isAdLoading = false;
}

// Touches none of the flags: a click changes neither readiness nor loading.
void MRECAds::OnMRecAdClickedEvent(const std::string& adUnitId) {
  OnMainThread([adUnitId] {
    FirebaseManager::LogEvent("ad_click_custom", std::vector<Parameter>{
                                                     Parameter("ad_format", "MREC"),
                                                     Parameter("ad_unit_id", adUnitId),
                                                     Parameter("placement_id", Common_MREC),
                                                 });
  });
}

void MRECAds::OnMRecAdRevenuePaidEvent(const std::string& adUnitId, const std::string& adUnitIdentifier,
                                       const std::string& networkName, double revenue,
                                       const std::string& revenuePrecision) {
  // Copies every parameter used, for the same lifetime reason as in the failure handler. All
  // reports of one payment share this single action, so they keep their order. A revenue of 0.002
  // sends both events and the attribution report; -1 sends only "paid_ad_MREC" and then logs the
  // error.
  OnMainThread([=] {
    // Sent before the sign of the revenue is tested and carries no amount, so it also records
    // payments reported with an error.
    FirebaseManager::LogEvent("paid_ad_MREC", std::vector<Parameter>{
                                                  Parameter("placement_id", Common_MREC),
                                                  Parameter("ad_unit_id", adUnitId),
                                                  Parameter("precision_type", revenuePrecision),
                                                  Parameter("ad_source_id", adUnitIdentifier),
                                                  Parameter("ad_source_name", networkName),
                                                  Parameter("revenue_source", "Max"),
                                              });
    // A negative revenue is the SDK's error mark, not money: it must not reach the revenue reports.
    if (revenue < 0) {
      engine::Log::Error(fmt::format("MAX Ad revenue for placement {0} returned {1} due to an error.",
                                     Common_MREC, Brevant::FirebaseManagerNS::DefaultText(revenue)));
      return;
    }
    // From here on the amount itself is reported, first to analytics and then to attribution, both
    // times in US dollars. Zero counts as a valid amount and is sent.
    FirebaseManager::LogEvent("ad_impression", std::vector<Parameter>{
                                                   Parameter("ad_platform", "Max"),
                                                   Parameter("ad_source", networkName),
                                                   Parameter("ad_unit_name", adUnitIdentifier),
                                                   Parameter("ad_format", "MREC"),
                                                   Parameter("value", revenue),
                                                   Parameter("currency", "USD"),
                                               });
    StringDictionary extra;
    extra.Add("ad_unit_id", Common_MREC);
    extra.Add("precision_type", revenuePrecision);
    AppsFlyerWrapper::TrackRevenueMAX(revenue, "USD", "", extra);
  });
}

}  // namespace TavroGames::TavroAdsManager
