/*
 * Connects the game to the AppsFlyer SDK: start-up, custom events, ad revenue and the uninstall
 * token. The template builds the object from its configuration and a separate keys asset; Start
 * then registers a single instance and, if configured, calls Initialize. Events depend on a
 * process-wide flag that Initialize sets last, so those logged earlier are dropped, not queued. Ad
 * revenue goes to the SDK's revenue interface and, when enabled, a second time as an ordinary
 * event.
 */
#include "analytics/AppsFlyerWrapper.h"

#include <fmt/format.h>

#include <stdexcept>
#include <vector>

#include "analytics/Configure.h"
#include "analytics/Console.h"
#include "analytics/FirebaseManager.h"
#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Templates.h"
#include "sandbox/analytics/Analytics.h"

namespace Brevant::FirebaseManagerNS {
namespace {

// Belongs to the process, not to the instance: only a statics reset clears it, so destroying the
// wrapper does not stop events from being sent.
bool initializedFlag = false;
engine::Ref<AppsFlyerWrapper> registered;
std::vector<engine::Subscription> tokenSubscriptions;  // the uninstall measurement's, for the process

// Needs at least two characters, an ASCII letter first, then letters, digits or underscores.
// "show_ad" passes; "a", "1st_open" and "show-ad" do not.
bool MatchesNameRule(const std::string& s) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (s.size() < 2 || !letter(s[0])) return false;
  for (size_t i = 1; i < s.size(); ++i)
    if (!letter(s[i]) && !(s[i] >= '0' && s[i] <= '9') && s[i] != '_') return false;
  return true;
}

// Registers the template during static initialisation, so no start-up code has to call
// RegisterTemplate; the constant exists only to run the lambda.
const bool templateRegistered = [] {
  AppsFlyerWrapper::RegisterTemplate();
  return true;
}();

}  // namespace

// Configuration and keys are read inside the builder, so registration at static initialisation
// does not itself load an asset.
void AppsFlyerWrapper::RegisterTemplate() {
  engine::Templates::Register(AppsFlyerWrapper::TEMPLATE_NAME, [](const nlohmann::ordered_json* config) {
    auto* go = engine::GameObject::Create(AppsFlyerWrapper::TEMPLATE_NAME);
    AddConfigured<AppsFlyerWrapper>(go, [config](AppsFlyerWrapper& w) {
      ConfigReader r(config, AppsFlyerWrapper::TEMPLATE_NAME);
      r.Bool("initializeAutomatically", w.initializeAutomatically);
      r.Bool("getConversionData", w.getConversionData);
      r.String("eventLogOnAppLoseFocus", w.eventLogOnAppLoseFocus);
      r.Bool("_initPurchaseConnector", w._initPurchaseConnector);
      // The keys are deployment settings, kept in their own asset and never in the source.
      auto keys = engine::Resources::Load<nlohmann::ordered_json>(AppsFlyerWrapper::KEYS_ASSET);
      // A missing asset is not fatal: the return leaves only this callback, devKey and appID keep
      // their defaults, and the object is still handed back.
      if (!keys) {
        engine::Log::Errorf("AppsFlyerWrapper: the keys asset '{}' is missing; the SDK starts without a key",
                            AppsFlyerWrapper::KEYS_ASSET);
        return;
      }
      ConfigReader k(keys.get(), AppsFlyerWrapper::KEYS_ASSET);
      k.String("devKey", w.devKey);
      k.String("appID", w.appID);
    });
    return go;
  });
}

// Controls the second report in TrackRevenue; a statics reset turns it back on.
bool AppsFlyerWrapper::logAdRevenueAsEvent = true;

// Token subscriptions are removed explicitly before the list is cleared, so a later Initialize
// does not add a second handler beside an old one.
FACEDROP_ON_RESET(AppsFlyerWrapper) {
  initializedFlag = false;
  registered.Reset();
  AppsFlyerWrapper::logAdRevenueAsEvent = true;
  for (auto& s : tokenSubscriptions) s.Remove();
  tokenSubscriptions.clear();
}

bool AppsFlyerWrapper::Initialized() { return initializedFlag; }
// Null until Start has run, so a freshly instantiated wrapper is not visible here at once, and
// null again after the registered one is destroyed.
AppsFlyerWrapper* AppsFlyerWrapper::Instance() { return registered.get(); }

// The first instance to start wins. A later one destroys its own object and returns before
// Initialize, so it does not start the SDK a second time.
void AppsFlyerWrapper::Start() {
  if (auto* other = registered.get(); other && other != this) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  registered = engine::Ref<AppsFlyerWrapper>(this);
  engine::GameObject::DontDestroyOnLoad(gameObject());
  if (initializeAutomatically) Initialize();
}

// A duplicate is destroyed as well, and its end must not unregister the real instance.
void AppsFlyerWrapper::OnDestroy() {
  if (registered.get() == this) registered.Reset();
}

// The order matters: the debug setting and InitSDK come first, StartSDK follows the purchase and
// ad revenue set-up, and the flag is set last so that LogEvent stays silent until then.
// shared_from_this needs a component that is already owned by a shared_ptr.
void AppsFlyerWrapper::Initialize() {
  const bool debug = engine::Application::isDebugBuild();
  sandbox::Attribution::SetIsDebug(debug);
  auto self = std::static_pointer_cast<AppsFlyerWrapper>(shared_from_this());
  // Stays empty when conversion data is not wanted. A weak pointer also means that the receiver
  // handed to the SDK does not keep this component alive.
  std::weak_ptr<sandbox::ConversionDataReceiver> receiver;
  if (getConversionData) receiver = self;
  sandbox::Attribution::InitSDK(devKey, appID, receiver);
  if (_initPurchaseConnector) {
    // Purchase tracking is optional: a standard exception from any of these steps is logged, and
    // ad revenue, attribution and the uninstall token are still set up.
    try {
      sandbox::PurchaseConnector::Init(std::weak_ptr<sandbox::PurchaseRevenueValidationReceiver>(self),
                                       sandbox::Store::Google);
      sandbox::PurchaseConnector::SetIsSandbox(debug);
      sandbox::PurchaseConnector::SetAutoLogPurchaseRevenue(
          {sandbox::AutoLogPurchaseRevenueOption::AutoRenewableSubscriptions,
           sandbox::AutoLogPurchaseRevenueOption::InAppPurchases});
      sandbox::PurchaseConnector::SetPurchaseRevenueValidationListeners(true);
      sandbox::PurchaseConnector::Build();
      sandbox::PurchaseConnector::StartObservingTransactions();
    } catch (const std::exception& e) {
      LogExceptionToConsole(e);
      engine::Log::Info(
          "AppsFlyer purchase connector failed to start. The in-app purchase package may be missing.");
    }
  }
  sandbox::AdRevenue::SetIsDebug(debug);
  sandbox::AdRevenue::Start();
  sandbox::Attribution::StartSDK();
  UninstallMeasurement::Init();
  initializedFlag = true;
}

// Fires only when focus is lost, and an empty event name switches it off. Before initialisation
// LogEvent drops the event.
void AppsFlyerWrapper::OnApplicationFocus(bool focused) {
  if (!focused && !eventLogOnAppLoseFocus.empty()) LogEvent(eventLogOnAppLoseFocus);
}

// ---- notifications

void AppsFlyerWrapper::onConversionDataSuccess(const std::string& conversionData) {
  // This and the notifications below only pass their text to the SDK's log; they change no state
  // here.
  sandbox::Attribution::AFLog("didReceiveConversionData", conversionData);
}
void AppsFlyerWrapper::onConversionDataFail(const std::string& error) {
  sandbox::Attribution::AFLog("didReceiveConversionDataWithError", error);
}
void AppsFlyerWrapper::onAppOpenAttribution(const std::string& attributionData) {
  sandbox::Attribution::AFLog("onAppOpenAttribution", attributionData);
}
void AppsFlyerWrapper::onAppOpenAttributionFailure(const std::string& error) {
  sandbox::Attribution::AFLog("onAppOpenAttributionFailure", error);
}
void AppsFlyerWrapper::didReceivePurchaseRevenueValidationInfo(const std::string& validationInfo) {
  sandbox::Attribution::AFLog("didReceivePurchaseRevenueValidationInfo", validationInfo);
}

// ---- events

bool AppsFlyerWrapper::CheckEventNameValid(const std::string& eventName, const std::string& paramName) {
  // Release builds skip the checks and call every name valid. In a debug build a length failure
  // does not return early, so a name that is both too long and malformed is reported twice.
  if (!engine::Application::isDebugBuild()) return true;
  bool result = true;
  // A length of exactly 40 passes; 41 is reported.
  if (Utf16Length(eventName) > 40 || Utf16Length(paramName) > 40) {
    LogExceptionToConsole(std::invalid_argument("Event '" + eventName + "' with param '" + paramName +
                                                "' exceeds 40 characters"));
    result = false;
  }
  // An empty paramName stands for no parameter and skips the rule, while an empty eventName fails
  // it.
  if (!MatchesNameRule(eventName) || (!paramName.empty() && !MatchesNameRule(paramName))) {
    LogExceptionToConsole(std::invalid_argument("Event '" + eventName + "' with param '" + paramName +
                                                "' contains invalid characters"));
    return false;
  }
  return result;
}

void AppsFlyerWrapper::LogEvent(const std::string& name, const std::string& paramName,
                                const std::string& value) {
  // Dropped without a log line or a queue when the SDK has not been started.
  if (!initializedFlag) return;
  // Serves to report only: the result is not used, so a name that fails is logged in a debug build
  // and still sent.
  CheckEventNameValid(name, "");
  StringDictionary values;
  values.Add(paramName, value);
  sandbox::Attribution::SendEvent(name, values);
}

void AppsFlyerWrapper::LogEvent(const std::string& name, const std::string& paramName, int value) {
  LogEvent(name, paramName, std::to_string(value));
}

void AppsFlyerWrapper::LogEvent(const std::string& name, const std::string& paramName, double value) {
  LogEvent(name, paramName, DefaultText(value));
}

void AppsFlyerWrapper::LogEvent(const std::string& name) { LogEvent(name, std::string(), std::string()); }

void AppsFlyerWrapper::LogEvent(const std::string& name, const StringDictionary& values) {
  if (!initializedFlag) return;
  CheckEventNameValid(name, "");
  sandbox::Attribution::SendEvent(name, values);
}

// ---- revenue

std::string AppsFlyerWrapper::RevenueText(double revenue) { return fmt::format("{:.7f}", revenue); }

void AppsFlyerWrapper::TrackRevenueAdmob(double value, const std::string& currencyCode,
                                         const std::string& eventName,
                                         const std::optional<StringDictionary>& additionalData) {
  // The value is in millionths of the currency unit; the true flag makes TrackRevenue divide it.
  TrackRevenue(true, value, currencyCode, eventName, additionalData);
}

void AppsFlyerWrapper::TrackRevenueMAX(double value, const std::string& currencyCode,
                                       const std::string& eventName,
                                       const std::optional<StringDictionary>& additionalData) {
  // The value is already in whole currency units and is passed on unscaled.
  TrackRevenue(false, value, currencyCode, eventName, additionalData);
}

void AppsFlyerWrapper::TrackRevenue(bool admob, double value, const std::string& currencyCode,
                                    const std::string& eventName,
                                    const std::optional<StringDictionary>& additionalData) {
  // An AdMob value of 2500 becomes 0.0025, and RevenueText writes it as "0.0025000". Seven fixed
  // decimals keep tiny per-impression amounts from being rounded to zero or written with an
  // exponent.
  const double revenue = admob ? value / 1000000.0 : value;
  const std::string revenueText = RevenueText(revenue);
  StringDictionary parameters;
  parameters.Add("af_quantity", "1");
  parameters.Add("af_content_type", admob ? "admob_revenue" : "max_revenue");
  // The caller's extra entries reach both the revenue report and the event, because the same
  // dictionary is used for both.
  if (additionalData)
    for (auto& [k, v] : *additionalData) parameters.Add(k, v);
  sandbox::AdRevenue::LogAdRevenue(
      admob ? "admob" : "max",
      admob ? sandbox::MediationNetwork::GoogleAdMob : sandbox::MediationNetwork::ApplovinMax, revenue,
      currencyCode, parameters);
  // Currency and amount are added only now: LogAdRevenue took them as arguments, while an event
  // can carry them only as parameters. An empty eventName becomes "show_ad". Unlike the report
  // above, this event is dropped until Initialize has finished.
  if (logAdRevenueAsEvent) {
    parameters.Add("af_currency", currencyCode);
    parameters.Add(REVENUE_PARAM_NAME, revenueText);
    LogEvent(eventName.empty() ? std::string("show_ad") : eventName, parameters);
  }
  if (admob)
    engine::Log::Info("AppsFlyer tracked " + revenueText + " " + currencyCode);
  else
    engine::Log::Info(fmt::format("AppsFlyer tracked {0} {1}", DefaultText(revenue), currencyCode));
}

// ---- uninstall measurement

void UninstallMeasurement::Init() {
  // Subscribes only once Firebase reports ready; if it reports failure, no token is forwarded. The
  // subscription goes into the process-wide list so that the statics reset can remove it.
  FirebaseManager::CheckWaitForReady([](const void*, bool ready) {
    if (ready)
      tokenSubscriptions.push_back(
          sandbox::Messaging::AddTokenReceived(&UninstallMeasurement::OnTokenReceived));
  });
}

// Forwards each token as it arrives, so a renewed one is passed on as well.
void UninstallMeasurement::OnTokenReceived(const void* /*sender*/, const std::string& token) {
  sandbox::Attribution::UpdateServerUninstallToken(token);
}

}  // namespace Brevant::FirebaseManagerNS
