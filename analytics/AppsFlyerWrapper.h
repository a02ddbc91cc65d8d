// Attribution: starts the attribution SDK, its purchase connector and its ad-revenue module once per
// process, sends attribution events, and reports advertising revenue earned through AdMob or MAX (also as
// an ordinary event, "show_ad" unless named). The component is also the SDK's receiver of conversion-data
// and purchase-validation notifications, which only write SDK log lines. Main thread.
//
//   AppsFlyerWrapper::TrackRevenueMAX(0.0025, "USD", "", sandbox::StringDictionary{{"ad_unit_id", "301"},
//                                                                                   {"precision_type",
//                                                                                   "exact"}});
//
// The developer key and the app id come from the asset "config/attribution.json" ({"devKey", "appID"}),
// read by the template "AppsFlyerWrapper"; the other settings from the template's own asset.
// Depends on: analytics/FirebaseManager (readiness for the uninstall token), sandbox/attribution, engine.
#pragma once
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "sandbox/attribution/Attribution.h"

namespace Brevant::FirebaseManagerNS {

using StringDictionary = sandbox::StringDictionary;

class AppsFlyerWrapper : public engine::Component,
                         public sandbox::ConversionDataReceiver,
                         public sandbox::PurchaseRevenueValidationReceiver {
 public:
  // (Re)registers the template TEMPLATE_NAME (done at start-up; tests restore it with this).
  static void RegisterTemplate();
  static constexpr const char* TEMPLATE_NAME = "AppsFlyerWrapper";
  static constexpr const char* KEYS_ASSET = "config/attribution";
  static constexpr const char* REVENUE_PARAM_NAME = "revenue";

  bool initializeAutomatically = true;  // start the SDK when the object starts
  std::string devKey;                   // the app's developer key (a setting: the keys asset)
  std::string appID;                    // the app id registered with the service (a setting)
  bool getConversionData = true;        // register this object for conversion notifications
  std::string eventLogOnAppLoseFocus = "in_background";  // sent each time the app loses focus; "" = none
  bool _initPurchaseConnector = true;                    // also start the purchase connector

  static bool logAdRevenueAsEvent;  // default true: also send each revenue report as an event

  [[nodiscard]] static bool Initialized();
  [[nodiscard]] static AppsFlyerWrapper* Instance();

  // Starts the SDK (the object's start does it when initializeAutomatically).
  void Initialize();

  // ---- events (nothing is sent until the SDK has started)
  static void LogEvent(const std::string& name, const std::string& paramName, const std::string& value);
  static void LogEvent(const std::string& name, const std::string& paramName, int value);
  static void LogEvent(const std::string& name, const std::string& paramName, double value);
  // The single entry {"": ""}.
  static void LogEvent(const std::string& name);
  static void LogEvent(const std::string& name, const StringDictionary& values);

  // ---- revenue (reported to the ad-revenue module whether or not the SDK has started)
  // `value` in micro-units of the currency. Throws std::invalid_argument when additionalData holds a key
  // the report sets itself (af_quantity, af_content_type; with event logging af_currency, revenue).
  static void TrackRevenueAdmob(double value, const std::string& currencyCode, const std::string& eventName,
                                const std::optional<StringDictionary>& additionalData);
  // `value` in currency units; same failure.
  static void TrackRevenueMAX(double value, const std::string& currencyCode, const std::string& eventName,
                              const std::optional<StringDictionary>& additionalData);
  // The revenue text of the reports: seven decimals, point separator ("0.0012340").
  [[nodiscard]] static std::string RevenueText(double revenue);

  // ---- the SDK's notifications
  void onConversionDataSuccess(const std::string& conversionData) override;
  void onConversionDataFail(const std::string& error) override;
  void onAppOpenAttribution(const std::string& attributionData) override;
  void onAppOpenAttributionFailure(const std::string& error) override;
  void didReceivePurchaseRevenueValidationInfo(const std::string& validationInfo) override;

 protected:
  void Start() override;
  void OnApplicationFocus(bool focused) override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  static bool CheckEventNameValid(const std::string& eventName, const std::string& paramName);
  static void TrackRevenue(bool admob, double value, const std::string& currencyCode,
                           const std::string& eventName,
                           const std::optional<StringDictionary>& additionalData);
};

// Hands the messaging registration token to the attribution SDK, to measure uninstalls.
class UninstallMeasurement {
 public:
  // Once the analytics services report ready, subscribes OnTokenReceived to the token notification.
  static void Init();
  static void OnTokenReceived(const void* sender, const std::string& token);
};

}  // namespace Brevant::FirebaseManagerNS
