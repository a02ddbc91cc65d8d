/*
 * Turns the ad callbacks into analytics events and revenue reports. Initialize connects the
 * listeners, and each listener builds its parameters from the ad's record and hands them to
 * FirebaseManager. A paid ad takes a longer path: LogAdPaidEvent sends the detailed event,
 * LogRevenuePaidEventToFirebase filters out negative revenue and adds an impression event for the
 * "Max" source, and a copy of the record then goes through the main-thread dispatcher to
 * AppsFlyer. Interstitial and rewarded ads also advance a stored counter that yields milestone
 * events.
 */
#include "analytics/HandleTavroAdsManagerTrackingEvent.h"

#include <fmt/format.h>

#include <climits>
#include <vector>

#include "ads/api/TavroAdsManagerCallbacks.h"
#include "ads/api/ThreadDispatcher.h"
#include "analytics/AppsFlyerWrapper.h"
#include "analytics/Console.h"
#include "analytics/FirebaseManager.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"

namespace TavroGames::TavroAdsManager::Tracking {

using API::AdData;
using API::AdFormat;
using API::TavroAdsManagerCallbacks;
using Brevant::FirebaseManagerNS::AppsFlyerWrapper;
using Brevant::FirebaseManagerNS::FirebaseManager;
using Brevant::FirebaseManagerNS::Parameter;
using Brevant::FirebaseManagerNS::StringDictionary;
using Name = HandleTavroAdsManagerTrackingEvent::AdsTrackingName;
using Param = HandleTavroAdsManagerTrackingEvent::AdsTrackingParam;

namespace {

constexpr size_t kReasonCutFrom = 101;  // a reason this long or longer is cut ...
constexpr size_t kReasonKept = 99;      // ... to this many characters

// The records keep "" where a value was never set; those go out as parameters without a value.
Parameter Text(const char* name, const std::string& value) {
  // Keeps "never set" apart from "set to an empty text": the first goes out as nullptr. Use
  // Parameter directly where an empty text is itself the answer.
  if (value.empty()) return Parameter(name, nullptr);
  return Parameter(name, value);
}

}  // namespace

// The formats share the load-error, show-error and click listeners, which read what differs from
// the record. Paid events have a listener per format because the event name depends on it, and
// only rewarded ads have a completion event.
void HandleTavroAdsManagerTrackingEvent::Initialize() {
  using C = TavroAdsManagerCallbacks;
  // Subscription handles are not kept: the listeners last for the process.
  C::Banner::OnBannerLoadedFailedEvent.Add(&OnAdErrorLoadEvent);
  C::Banner::OnBannerFailedToDisplayEvent.Add(&OnAdErrorShowEvent);
  C::Banner::OnBannerClickedEvent.Add(&OnAdClickCustomEvent);
  C::Banner::OnBannerPaidEvent.Add(&OnBannerAdPaidEvent);

  C::OpenAd::OnOpenAdLoadedFailedEvent.Add(&OnAdErrorLoadEvent);
  C::OpenAd::OnOpenAdFailedToDisplayEvent.Add(&OnAdErrorShowEvent);
  C::OpenAd::OnOpenAdClickedEvent.Add(&OnAdClickCustomEvent);
  C::OpenAd::OnOpenAdPaidEvent.Add(&OnOpenAdPaidEvent);

  C::Interstitial::OnInterstitialLoadedFailedEvent.Add(&OnAdErrorLoadEvent);
  C::Interstitial::OnInterstitialFailedToDisplayEvent.Add(&OnAdErrorShowEvent);
  C::Interstitial::OnInterstitialClickedEvent.Add(&OnAdClickCustomEvent);
  C::Interstitial::OnInterstitialPaidEvent.Add(&OnInterstitialAdPaidEvent);

  C::Rewarded::OnRewardedLoadedFailedEvent.Add(&OnAdErrorLoadEvent);
  C::Rewarded::OnRewardedFailedToDisplayEvent.Add(&OnAdErrorShowEvent);
  C::Rewarded::OnRewardedClickedEvent.Add(&OnAdClickCustomEvent);
  C::Rewarded::OnRewardedPaidEvent.Add(&OnRewardedAdPaidEvent);
  C::Rewarded::OnRewardedCompleteEvent.Add(&OnAdRewardCompletionEvent);
}

// Both banner kinds give "banner". A format outside the list gives nullopt, which
// OnAdClickCustomEvent passes on to Parameter instead of a made-up name.
std::optional<std::string> HandleTavroAdsManagerTrackingEvent::ConverAdFormatToParamValue(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
    case AdFormat::CollasibleBanner:
      return "banner";
    case AdFormat::OpenAd:
      return "open_ad";
    case AdFormat::Native:
      return "native";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::InterstitialReward:
      return "interstitial_rewarded";
    default:
      return std::nullopt;
  }
}

// Load errors are grouped by format: a rewarded ad reports "200" whatever its own PlacementID is.
// Formats without a fixed number, such as Native and InterstitialReward, report the record's
// PlacementID.
std::string HandleTavroAdsManagerTrackingEvent::LoadErrorPlacement(const AdData& adData) {
  switch (adData.AdFormat) {
    case AdFormat::Banner:
    case AdFormat::CollasibleBanner:
      return "100";
    case AdFormat::Rewarded:
      return "200";
    case AdFormat::Interstitial:
      return "300";
    case AdFormat::OpenAd:
      return "400";
    default:
      return adData.PlacementID;
  }
}

// Never returns an empty text, so the caller can use Parameter without the Text helper. A reason
// of 100 units passes whole, while one of 101 is cut to 99.
std::string HandleTavroAdsManagerTrackingEvent::LoadErrorReason(const std::string& errorReason) {
  if (errorReason.empty()) return "unknown";
  // Lengths count 16-bit text units, as the analytics limits do.
  if (Brevant::FirebaseManagerNS::Utf16Length(errorReason) >= kReasonCutFrom)
    return Brevant::FirebaseManagerNS::Utf16Prefix(errorReason, kReasonKept);
  return errorReason;
}

void HandleTavroAdsManagerTrackingEvent::OnAdErrorLoadEvent(AdData& adData) {
  // Both values are worked out once because the event and the warning below have to show the same
  // text.
  const std::string reason = LoadErrorReason(adData.ErrorReason);
  const std::string placement = LoadErrorPlacement(adData);
  FirebaseManager::LogEvent(Name::ad_error_load, std::vector<Parameter>{
                                                     Parameter(Param::error_reason, reason),
                                                     Text(Param::ad_unit_id, adData.AdID),
                                                     Parameter(Param::placement_id, placement),
                                                 });
  engine::Log::Warning("Load Reward error " + placement + " " + reason);
}

// Unlike the load error, this sends the record's own PlacementID and does not shorten the reason.
void HandleTavroAdsManagerTrackingEvent::OnAdErrorShowEvent(AdData& adData) {
  FirebaseManager::LogEvent(Name::ad_error_show, std::vector<Parameter>{
                                                     // The SDK's message as it is: an empty one
                                                     // is an empty text, not a missing value.
                                                     Parameter(Param::error_reason, adData.ErrorReason),
                                                     Text(Param::ad_unit_id, adData.AdID),
                                                     Text(Param::placement_id, adData.PlacementID),
                                                 });
}

void HandleTavroAdsManagerTrackingEvent::OnAdRewardCompletionEvent(AdData& adData) {
  FirebaseManager::LogEvent(Name::ad_reward_completion, std::vector<Parameter>{
                                                            Text(Param::ad_unit_id, adData.AdID),
                                                            Text(Param::placement_id, adData.PlacementID),
                                                        });
}

void HandleTavroAdsManagerTrackingEvent::OnAdClickCustomEvent(AdData& adData) {
  FirebaseManager::LogEvent(Name::ad_click_custom,
                            std::vector<Parameter>{
                                Text(Param::ad_unit_id, adData.AdID),
                                Text(Param::placement_id, adData.PlacementID),
                                Parameter(Param::ad_format, ConverAdFormatToParamValue(adData.AdFormat)),
                            });
}

void HandleTavroAdsManagerTrackingEvent::OnBannerAdPaidEvent(AdData& adData) {
  LogAdPaidEvent(adData, Name::paid_ad_banner);
}

void HandleTavroAdsManagerTrackingEvent::OnOpenAdPaidEvent(AdData& adData) {
  LogAdPaidEvent(adData, Name::paid_ad_open_ads);
}

void HandleTavroAdsManagerTrackingEvent::OnNativeAdPaidEvent(AdData& adData) {
  LogAdPaidEvent(adData, Name::paid_ad_native);
}

void HandleTavroAdsManagerTrackingEvent::OnInterstitialAdPaidEvent(AdData& adData) {
  LogAdPaidEvent(adData, Name::paid_ad_interstitial);
  // The counter moves with the paid event, not with the closing of the ad. It also moves when the
  // revenue is negative, since that only ends the revenue report inside the call above.
  CountPaidImpression(InterAdClosedTotal, "Camp_InterClose_{0}", "InterClose");
}

void HandleTavroAdsManagerTrackingEvent::OnRewardedAdPaidEvent(AdData& adData) {
  LogAdPaidEvent(adData, Name::paid_ad_rewarded);
  CountPaidImpression(RewardAdClosedTotal, "Camp_RewardedComplete_{0}", "RewardedComplete");
}

// Shared by the paid listeners; only the event name differs. The event goes out before the sign of
// the revenue is looked at, so a negative amount still appears in it.
void HandleTavroAdsManagerTrackingEvent::LogAdPaidEvent(AdData& adData, const std::string& trackingName) {
  // Must come before the parameters are built, or Text would send the field without a value. The
  // record is passed by reference, so the default stays in the caller's record and in the copy
  // made later for AppsFlyer.
  if (adData.RevenueBoosterCheck.empty()) adData.RevenueBoosterCheck = "false";
  FirebaseManager::LogEvent(trackingName, std::vector<Parameter>{
                                              Text(Param::placement_id, adData.PlacementID),
                                              Text(Param::ad_unit_id, adData.AdID),
                                              Text(Param::precision_type, adData.PrecisionType),
                                              Parameter(Param::revenue_micros, adData.RevenueMicros),
                                              Text(Param::ad_source_id, adData.AdSourceID),
                                              Text(Param::ad_source_name, adData.AdSourceName),
                                              Parameter(Param::loading_time, adData.LoadTime),
                                              Parameter(Param::revenue_init, adData.RevenueInitMicros),
                                              Text(Param::revenue_source, adData.RevenueSource),
                                              Text(Param::sdk_type, adData.SdkType),
                                              Text(Param::revenue_booster_check, adData.RevenueBoosterCheck),
                                          });
  LogRevenuePaidEventToFirebase(adData);
}

void HandleTavroAdsManagerTrackingEvent::LogRevenuePaidEventToFirebase(const AdData& adData) {
  // Stops both the impression event and the AppsFlyer report. Zero is not treated as an error and
  // goes through.
  if (adData.RevenueMicros < 0) {
    engine::Log::Error(fmt::format("MAX Ad revenue for placement {0} returned {1} due to an error.",
                                   adData.PlacementID,
                                   Brevant::FirebaseManagerNS::DefaultText(adData.RevenueMicros)));
    return;
  }
  // The match is exact and case-sensitive. Other sources skip this event but still reach the
  // AppsFlyer report. The amount is converted from millionths to whole dollars: 2500 becomes
  // 0.0025.
  if (adData.RevenueSource == "Max") {
    FirebaseManager::LogEvent(Name::ad_impression, std::vector<Parameter>{
                                                       Parameter("ad_platform", "AppLovin"),
                                                       Text("ad_source", adData.AdSourceName),
                                                       Text("ad_unit_name", adData.AdSourceID),
                                                       Parameter("ad_format", API::ToString(adData.AdFormat)),
                                                       Parameter("value", adData.RevenueMicros / 1000000.0),
                                                       Parameter("currency", "USD"),
                                                   });
  }
  // The slot's record may be replaced before the dispatcher runs: the report takes its own copy.
  ThreadDispatcher::ExecuteOnMainThread([data = adData] { LogRevenuePaidEventToAppsFlyer(data); });
}

void HandleTavroAdsManagerTrackingEvent::LogRevenuePaidEventToAppsFlyer(const AdData& adData) {
  // The placement travels under "ad_unit_id": that is what the attribution reports are read by.
  StringDictionary data;
  data.Add("ad_unit_id", adData.PlacementID);
  data.Add("precision_type", adData.PrecisionType);
  // The two calls are given different units: for 2500 micros the MAX one receives 0.0025 and the
  // AdMob one receives 2500. Keep the division on the first only.
  if (adData.RevenueSource == "Max")
    AppsFlyerWrapper::TrackRevenueMAX(adData.RevenueMicros / 1000000.0, "USD", "", data);
  else
    AppsFlyerWrapper::TrackRevenueAdmob(adData.RevenueMicros, "USD", "", data);
}

// Adds one to the counter stored under key, then sends the milestone event, if one is due, and the
// running count. With 4 stored, an interstitial saves 5, sends "Camp_InterClose_5" and then
// "InterClose" with count "5".
void HandleTavroAdsManagerTrackingEvent::CountPaidImpression(const char* key, const char* milestoneFormat,
                                                             const char* countEvent) {
  const int stored = engine::Prefs::GetInt(key, 0);
  // Stops at the largest value instead of wrapping round to a negative count.
  const int count = stored == INT_MAX ? stored : stored + 1;
  // Saved before the events are sent, and whether or not the services are ready, so the count goes
  // on even when its events are dropped.
  engine::Prefs::SetInt(key, count);
  // Milestones fall at 5, 10, 15 and 20 only; 25 sends just the running count. The test for a
  // positive count is needed because 0 and negative multiples of 5 also leave no remainder. The
  // format arrives as a plain pointer, hence fmt::runtime, which moves its checking to run time.
  if (count > 0 && count <= 20 && count % 5 == 0)
    FirebaseManager::LogEvent(fmt::format(fmt::runtime(milestoneFormat), count));
  // to_string selects the string form of LogEvent, so the count travels as text. Passing the int
  // itself would select the integer form and change the parameter's type.
  FirebaseManager::LogEvent(countEvent, "count", std::to_string(count));
}

}  // namespace TavroGames::TavroAdsManager::Tracking
