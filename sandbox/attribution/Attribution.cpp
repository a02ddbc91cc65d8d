/*
 * Records what attribution code sends and plays the service's answer, an organic install. One
 * process-wide state, guarded by a mutex, holds the SDK switches, the receiver, and the flags of
 * the purchase connector and the ad-revenue module. InitSDK has to come before StartSDK for a
 * receiver to hear anything: the start writes its row and schedules the conversion answer through
 * the Dispatcher, and that step posts the receiver's call to the main thread. The connector checks
 * its order, Init, then Build, then StartObservingTransactions, and throws std::logic_error when a
 * step is skipped.
 */
#include "sandbox/attribution/Attribution.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/MainThread.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "sandbox/DeviceState.h"
#include "sandbox/Dispatcher.h"
#include "sandbox/Sandbox.h"
#include "sandbox/record/Record.h"

namespace sandbox {
namespace {

using Json = nlohmann::ordered_json;

// The replace handler turns invalid UTF-8 into the replacement character; the strict default would
// throw on a bad byte in a caller's string.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

struct State {
  std::mutex mutex;
  bool debug = false;
  std::string devKey, appId;
  // Weak, so that the state does not keep a receiver alive past its owner.
  std::weak_ptr<ConversionDataReceiver> receiver;
  // Whether the receiver was alive at InitSDK; StartSDK decides by this whether to send conversion
  // data.
  bool hasReceiver = false;
  bool started = false;
  bool adRevenueDebug = false;
  bool adRevenueStarted = false;
  bool connectorInit = false, connectorBuilt = false, connectorObserving = false;
  bool connectorSandbox = false;
};
State& state() {
  // Allocated and not freed, so late calls during process exit still find a live mutex.
  static State* s = new State;
  return *s;
}

std::string IsoUtc(engine::WallTime t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  // Fractions of a second are dropped: the .000 is literal text. The result is 23 characters,
  // within the 32 of the buffer.
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S.000", &tm);
  return buf;
}

}  // namespace

// Leaves the install time alone, as that is kept in DeviceState. A conversion answer still under
// way looks up the receiver on delivery and so finds none, unless InitSDK has set another.
FACEDROP_ON_RESET(SandboxAttribution) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.debug = false;
  s.devKey.clear();
  s.appId.clear();
  s.receiver.reset();
  s.hasReceiver = false;
  s.started = false;
  s.adRevenueDebug = false;
  s.adRevenueStarted = false;
  s.connectorInit = s.connectorBuilt = s.connectorObserving = s.connectorSandbox = false;
}

// ---- dictionary

StringDictionary::StringDictionary(std::initializer_list<Entry> entries) {
  for (auto& [k, v] : entries) Add(k, v);
}

void StringDictionary::Add(const std::string& key, const std::string& value) {
  // Checked before the insertion, so a refused key leaves the dictionary as it was.
  if (ContainsKey(key))
    throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
  _entries.emplace_back(key, value);
}

void StringDictionary::Set(const std::string& key, const std::string& value) {
  // A replaced key keeps its place: a=1, b=2 after Set(a, 3) reads a=3, b=2.
  for (auto& [k, v] : _entries)
    if (k == key) {
      v = value;
      return;
    }
  _entries.emplace_back(key, value);
}

bool StringDictionary::ContainsKey(const std::string& key) const { return Find(key) != nullptr; }

// The pointer leads into the vector, so a later Add or Set of a new key may leave it dangling.
const std::string* StringDictionary::Find(const std::string& key) const {
  for (auto& [k, v] : _entries)
    if (k == key) return &v;
  return nullptr;
}

std::string StringDictionary::ToJson() const {
  Json j = Json::object();
  for (auto& [k, v] : _entries) j[k] = v;
  return Dump(j);
}

// ---- SDK

void Attribution::SetIsDebug(bool debug) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.debug = debug;
}

void Attribution::InitSDK(const std::string& devKey, const std::string& appId,
                          std::weak_ptr<ConversionDataReceiver> receiver) {
  if (devKey.empty()) engine::Log::Warning("sandbox attribution: initialised without a developer key");
  if (appId.empty()) engine::Log::Warning("sandbox attribution: initialised without an app id");
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.devKey = devKey;
  s.appId = appId;
  // Read before the move below, which empties the argument and would make it look expired.
  s.hasReceiver = !receiver.expired();
  s.receiver = std::move(receiver);
}

void Attribution::StartSDK() {
  State& s = state();
  Json payload;
  bool hasReceiver;
  std::string appId;
  {
    std::lock_guard lock(s.mutex);
    // Test and set share one lock, so of two racing starts one goes on and the other leaves no
    // row.
    if (s.started) return;
    appId = s.appId;
    s.started = true;
    // purchaseConnector tells whether observing had begun by now; a connector started later does
    // not change this row.
    payload = Json{{"devKey", Record::Mask(s.devKey)},
                   {"appId", s.appId},
                   {"debug", s.debug},
                   {"conversionListener", s.hasReceiver},
                   {"purchaseConnector", s.connectorObserving}};
    hasReceiver = s.hasReceiver;
  }
  Record::Attribution(Dispatcher::Now(), "start", appId, Dump(payload));

  // The install time is the first launch's, kept on the device like the SDK's own file.
  Json install = DeviceState::Get("attributionInstall");
  const bool firstLaunch = !install.is_string();
  if (firstLaunch) {
    install = IsoUtc(engine::Time::Now());
    DeviceState::Set("attributionInstall", install);
  }
  // By now the install time is stored, so a launch without a receiver still uses up
  // is_first_launch.
  if (!hasReceiver) return;
  const auto profile = Sandbox::profile();
  const bool fails = profile->attribution.conversionFails;
  Json data = Json{{"af_status", "Organic"},
                   {"af_message", "organic install"},
                   {"is_first_launch", firstLaunch},
                   {"install_time", install}};
  Dispatcher::Schedule(profile->attribution.conversionLatency, [fails, text = Dump(data)] {
    const char* call = fails ? "onConversionDataFail" : "onConversionDataSuccess";
    const std::string body = fails ? std::string("conversion data unavailable (sandbox profile)") : text;
    // The row wraps a failure as a JSON object, while the receiver gets the bare text.
    Record::Attribution(Dispatcher::Now(), "conversion", call, fails ? Dump(Json{{"error", body}}) : body);
    engine::MainThread::Post([fails, body] {
      std::shared_ptr<ConversionDataReceiver> r;
      {
        State& st = state();
        std::lock_guard lock(st.mutex);
        // The lock covers the lookup alone: a receiver may call back into Attribution, and this
        // mutex is not recursive. The shared_ptr keeps the receiver alive through the call.
        r = st.receiver.lock();
      }
      if (!r) return;
      if (fails)
        r->onConversionDataFail(body);
      else
        r->onConversionDataSuccess(body);
    });
  });
}

bool Attribution::IsStarted() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.started;
}

// Recorded whether or not the SDK was started.
void Attribution::SendEvent(const std::string& name, const StringDictionary& values) {
  Record::Attribution(Dispatcher::Now(), "event", name, values.ToJson());
}

void Attribution::UpdateServerUninstallToken(const std::string& token) {
  Record::Attribution(Dispatcher::Now(), "uninstall_token", "", Dump(Json{{"token", Record::Mask(token)}}));
}

void Attribution::AFLog(const std::string& tag, const std::string& text) {
  bool debug;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    debug = s.debug;
  }
  if (debug) engine::Log::Info("AppsFlyer: " + tag + ": " + text);
}

// ---- purchase connector

void PurchaseConnector::Init(std::weak_ptr<PurchaseRevenueValidationReceiver> /*receiver*/, Store /*store*/) {
  // Thrown before the flag is set, so a Build after a failed first Init is refused too.
  if (Sandbox::profile()->attribution.purchaseConnectorThrows)
    throw std::runtime_error("purchase connector: the in-app purchase package is not installed");
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.connectorInit = true;
}

void PurchaseConnector::SetIsSandbox(bool sandboxMode) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.connectorSandbox = sandboxMode;
}

void PurchaseConnector::SetAutoLogPurchaseRevenue(std::vector<AutoLogPurchaseRevenueOption> /*options*/) {}
void PurchaseConnector::SetPurchaseRevenueValidationListeners(bool /*enabled*/) {}

void PurchaseConnector::Build() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.connectorInit) throw std::logic_error("purchase connector: Build before Init");
  s.connectorBuilt = true;
}

void PurchaseConnector::StartObservingTransactions() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.connectorBuilt) throw std::logic_error("purchase connector: observing before Build");
  s.connectorObserving = true;
}

bool PurchaseConnector::IsObserving() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.connectorObserving;
}

// ---- ad revenue

const char* ToString(MediationNetwork network) {
  switch (network) {
    case MediationNetwork::GoogleAdMob:
      return "GoogleAdMob";
    case MediationNetwork::ApplovinMax:
      return "ApplovinMax";
    case MediationNetwork::IronSource:
      return "IronSource";
    case MediationNetwork::Custom:
      return "Custom";
  }
  return "Custom";
}

void AdRevenue::SetIsDebug(bool debug) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.adRevenueDebug = debug;
}

void AdRevenue::Start() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.adRevenueStarted = true;
}

bool AdRevenue::IsStarted() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.adRevenueStarted;
}

void AdRevenue::LogAdRevenue(const std::string& monetizationNetwork, MediationNetwork mediationNetwork,
                             double revenue, const std::string& currencyCode,
                             const StringDictionary& parameters) {
  // The parameters are parsed back from their text so that they nest as an object, not as a quoted
  // string.
  Json payload = Json{{"mediationNetwork", ToString(mediationNetwork)},
                      {"revenue", revenue},
                      {"currency", currencyCode},
                      {"params", Json::parse(parameters.ToJson())}};
  // The module drops reports it gets before its start; the record keeps them, marked.
  if (!IsStarted()) payload["moduleStarted"] = false;
  Record::Attribution(Dispatcher::Now(), "revenue", monetizationNetwork, Dump(payload));
}

}  // namespace sandbox
