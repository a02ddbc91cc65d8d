// Ad event tracking: turns the ads manager's callbacks into analytics. Every failed load, failed show,
// click, completed reward and paid impression of a banner, app-open, interstitial or rewarded ad becomes
// an analytics event with a fixed list of parameters; every paid impression is also reported to
// attribution as ad revenue (queued on the ads manager's main-thread dispatcher); paid interstitial and
// rewarded impressions are counted in the settings store ("InterAdClosedTotal", "RewardAdClosedTotal")
// with milestone events at 5, 10, 15 and 20.
//
// The ads manager's start-up calls Initialize() once when its UseDefaultTracking setting is on; the
// listeners stay subscribed for the process (a Statics reset clears the callback events).
// Main thread: the callbacks are raised there.
// Depends on: ads/api (AdData, callbacks, ThreadDispatcher), analytics (FirebaseManager, AppsFlyerWrapper),
// engine/prefs.
#pragma once
#include <optional>
#include <string>

#include "ads/api/AdTypes.h"

namespace TavroGames::TavroAdsManager::Tracking {

class HandleTavroAdsManagerTrackingEvent {
 public:
  // Settings-store keys of the two counters (32-bit integers, absent = 0).
  static constexpr const char* InterAdClosedTotal = "InterAdClosedTotal";
  static constexpr const char* RewardAdClosedTotal = "RewardAdClosedTotal";

  // Event names; each value is its own name.
  struct AdsTrackingName {
    static constexpr const char* ad_error_load = "ad_error_load";
    static constexpr const char* ad_error_show = "ad_error_show";
    static constexpr const char* ad_reward_completion = "ad_reward_completion";
    static constexpr const char* ad_click_custom = "ad_click_custom";
    static constexpr const char* paid_ad_interstitial = "paid_ad_interstitial";
    static constexpr const char* paid_ad_native = "paid_ad_native";
    static constexpr const char* paid_ad_banner = "paid_ad_banner";
    static constexpr const char* paid_ad_open_ads = "paid_ad_open_ads";
    static constexpr const char* paid_ad_rewarded = "paid_ad_rewarded";
    static constexpr const char* ad_impression = "ad_impression";
  };

  // Parameter names; each value is its own name.
  struct AdsTrackingParam {
    static constexpr const char* error_reason = "error_reason";
    static constexpr const char* ad_unit_id = "ad_unit_id";
    static constexpr const char* placement_id = "placement_id";
    static constexpr const char* ad_format = "ad_format";
    static constexpr const char* precision_type = "precision_type";
    static constexpr const char* revenue_micros = "revenue_micros";
    static constexpr const char* ad_source_id = "ad_source_id";
    static constexpr const char* ad_source_name = "ad_source_name";
    static constexpr const char* loading_time = "loading_time";
    static constexpr const char* revenue_init = "revenue_init";
    static constexpr const char* revenue_booster_check = "revenue_booster_check";
    static constexpr const char* revenue_source = "revenue_source";
    static constexpr const char* sdk_type = "sdk_type";
  };

  // Subscribes the listeners to the callback events, in the documented order. Every call subscribes
  // them again (twice = every event logged twice).
  static void Initialize();

  // "paid_ad_rewarded" with the paid parameters, the revenue reports, then the rewarded counter.
  static void OnRewardedAdPaidEvent(API::AdData& adData);

  // The load-error reason as sent: "unknown" when empty; 101 characters or more are cut to 99.
  [[nodiscard]] static std::string LoadErrorReason(const std::string& errorReason);

 private:
  static void OnAdErrorLoadEvent(API::AdData& adData);
  static void OnAdErrorShowEvent(API::AdData& adData);
  static void OnAdRewardCompletionEvent(API::AdData& adData);
  static void OnAdClickCustomEvent(API::AdData& adData);
  static void OnBannerAdPaidEvent(API::AdData& adData);
  static void OnOpenAdPaidEvent(API::AdData& adData);
  // Not subscribed: nothing raises a native paid event.
  static void OnNativeAdPaidEvent(API::AdData& adData);
  static void OnInterstitialAdPaidEvent(API::AdData& adData);

  // The ad_format text of a format; nullopt (a parameter without a value) for InterstitialSplash and
  // values outside the enum.
  static std::optional<std::string> ConverAdFormatToParamValue(API::AdFormat format);
  // The placement_id of a load error: a fixed code per format, else the record's placement.
  static std::string LoadErrorPlacement(const API::AdData& adData);
  static void LogAdPaidEvent(API::AdData& adData, const std::string& trackingName);
  static void LogRevenuePaidEventToFirebase(const API::AdData& adData);
  static void LogRevenuePaidEventToAppsFlyer(const API::AdData& adData);
  static void CountPaidImpression(const char* key, const char* milestoneFormat, const char* countEvent);
};

}  // namespace TavroGames::TavroAdsManager::Tracking
