// Stand-in of the attribution service, written from what the game's attribution code expects of it:
// start-up with a developer key and an app id, conversion-data notifications (an organic install), events
// with string dictionaries, a purchase connector (its start-up throws on the profile's demand), the
// ad-revenue module and the uninstall token. Notifications reach their receiver on the main thread, as
// the vendor's engine messages do; a receiver that has gone is skipped. Everything received is recorded
// (attribution table, kind / name: start / app id, event / event name, revenue / monetization network,
// conversion / callback, uninstall_token / ""), keys and tokens masked.
// Depends on: sandbox (Dispatcher, Sandbox, DeviceState, record), engine (MainThread, log).
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sandbox {

// A dictionary of strings that keeps the order of insertion; Add refuses a key it already holds.
class StringDictionary {
 public:
  using Entry = std::pair<std::string, std::string>;
  StringDictionary() = default;
  // Adds each entry in order; throws std::invalid_argument on a repeated key.
  StringDictionary(std::initializer_list<Entry> entries);

  // Throws std::invalid_argument("An item with the same key has already been added. Key: ...").
  void Add(const std::string& key, const std::string& value);
  // Adds or replaces.
  void Set(const std::string& key, const std::string& value);
  [[nodiscard]] bool ContainsKey(const std::string& key) const;
  // The value of `key`, or nullptr.
  [[nodiscard]] const std::string* Find(const std::string& key) const;
  [[nodiscard]] size_t size() const { return _entries.size(); }
  [[nodiscard]] bool empty() const { return _entries.empty(); }
  [[nodiscard]] auto begin() const { return _entries.begin(); }
  [[nodiscard]] auto end() const { return _entries.end(); }
  // As a JSON object in insertion order.
  [[nodiscard]] std::string ToJson() const;
  friend bool operator==(const StringDictionary&, const StringDictionary&) = default;

 private:
  std::vector<Entry> _entries;
};

// Receives the SDK's conversion notifications (JSON texts).
class ConversionDataReceiver {
 public:
  virtual ~ConversionDataReceiver() = default;
  virtual void onConversionDataSuccess(const std::string& conversionData) = 0;
  virtual void onConversionDataFail(const std::string& error) = 0;
  virtual void onAppOpenAttribution(const std::string& attributionData) = 0;
  virtual void onAppOpenAttributionFailure(const std::string& error) = 0;
};

// Receives the purchase connector's validation results.
class PurchaseRevenueValidationReceiver {
 public:
  virtual ~PurchaseRevenueValidationReceiver() = default;
  virtual void didReceivePurchaseRevenueValidationInfo(const std::string& validationInfo) = 0;
};

class Attribution {
 public:
  static void SetIsDebug(bool debug);
  // Keeps the key, the app id and the receiver (none: no conversion notifications).
  static void InitSDK(const std::string& devKey, const std::string& appId,
                      std::weak_ptr<ConversionDataReceiver> receiver);
  // Starts the SDK: records the start and sends the conversion data after the profile's latency.
  static void StartSDK();
  [[nodiscard]] static bool IsStarted();
  static void SendEvent(const std::string& name, const StringDictionary& values);
  static void UpdateServerUninstallToken(const std::string& token);
  // The SDK's log line (shown while the SDK's debug switch is on).
  static void AFLog(const std::string& tag, const std::string& text);
};

enum class Store { Google };
enum class AutoLogPurchaseRevenueOption { AutoRenewableSubscriptions, InAppPurchases };

class PurchaseConnector {
 public:
  // Throws std::runtime_error when the profile says the in-app purchase package is missing.
  static void Init(std::weak_ptr<PurchaseRevenueValidationReceiver> receiver, Store store);
  static void SetIsSandbox(bool sandboxMode);
  static void SetAutoLogPurchaseRevenue(std::vector<AutoLogPurchaseRevenueOption> options);
  static void SetPurchaseRevenueValidationListeners(bool enabled);
  static void Build();
  static void StartObservingTransactions();
  [[nodiscard]] static bool IsObserving();
};

enum class MediationNetwork { GoogleAdMob, ApplovinMax, IronSource, Custom };
const char* ToString(MediationNetwork network);

class AdRevenue {
 public:
  static void SetIsDebug(bool debug);
  static void Start();
  [[nodiscard]] static bool IsStarted();
  // One revenue report: the monetization network, the mediation network, the revenue in currency units,
  // the currency code and the parameters.
  static void LogAdRevenue(const std::string& monetizationNetwork, MediationNetwork mediationNetwork,
                           double revenue, const std::string& currencyCode,
                           const StringDictionary& parameters);
};

}  // namespace sandbox
