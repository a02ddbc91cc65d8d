// Stand-in of the remote-configuration service. Values are "served" from a JSON document (the asset
// "config/remote_config.json", or --remote-config FILE): one member per key; a string is served as it
// stands, true/false as "true"/"false", a number as its JSON text, an object or array as its compact JSON
// text; a null member is not served.
//
//   FetchAsync(cacheExpiration): a fetch younger than the expiration is answered from the last fetched
//     values (kept on the device across launches, DeviceState) after a short latency, network or not;
//     otherwise it goes to the "server": after the profile's latency it succeeds with the served values,
//     or fails with a FirebaseException (error code and message) when the network is unreachable or the
//     profile asks for a failure (or with a plain std::runtime_error for the profile's "exception").
//   ActivateAsync(): makes the fetched values the active ones (true when that changed anything).
//   GetValue(key): the active value with its source (remote); else an in-app default (default); else the
//     static value "" (static), which converts to 0, 0.0 and false.
// Conversions as the vendor's: a boolean is true for 1, true, t, yes, y, on and false for 0, false, f,
// no, n, off or empty (case-insensitive); integers and doubles parse in the C locale; anything else throws
// FormatException. Answers come on the worker thread (Dispatcher). Thread-safe.
//
// Experiments: the document's member "experiments" (not served as a key) is a list of
//   {"name": "inter_pacing", "arms": [{"name": "pacing_20", "share": 0.5, "values": {}},
//                                     {"name": "pacing_40", "share": 0.5, "values":
//                                     {"time_between_inter_sec": 40}}]}
// A player's arm follows from the installation id and the experiment's name (a hash to [0, 1) against the
// arms' cumulative shares, as percentage conditions do): the same on every launch of an installation, and
// independent between experiments. A fetch from the server serves the document's values with the
// arms' values over them, and records each arm as the user property "exp_" + experiment name. Players
// beyond the shares' sum are in no arm. The first arm is the control.
// Depends on: sandbox (Dispatcher, Sandbox, DeviceState, Task), engine (Time, resources, log).
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/Task.h"

namespace sandbox {

// The service's own failure, with its error code.
class FirebaseException : public std::runtime_error {
 public:
  FirebaseException(int errorCode, const std::string& message)
      : std::runtime_error(message), _code(errorCode) {}
  [[nodiscard]] int ErrorCode() const { return _code; }

 private:
  int _code;
};

// A value that does not convert to the type asked for.
class FormatException : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

enum class ValueSource { StaticValue, RemoteValue, DefaultValue };

struct ConfigValue {
  std::string text;
  ValueSource source = ValueSource::StaticValue;

  [[nodiscard]] std::string StringValue() const { return text; }
  [[nodiscard]] int64_t LongValue() const;
  [[nodiscard]] double DoubleValue() const;
  [[nodiscard]] bool BooleanValue() const;
};

using ConfigEntries = std::vector<std::pair<std::string, std::string>>;

class RemoteConfig {
 public:
  static RemoteConfig& DefaultInstance();

  // In-app default values (replacing earlier ones).
  TaskPtr<Unit> SetDefaultsAsync(ConfigEntries defaults);
  TaskPtr<Unit> FetchAsync(double cacheExpirationSeconds);
  TaskPtr<bool> ActivateAsync();
  [[nodiscard]] ConfigValue GetValue(const std::string& key) const;
  // Every key with a value: the in-app defaults, then the active remote keys (a key appears once, with
  // its active value when it has one), in document order.
  [[nodiscard]] std::vector<std::pair<std::string, ConfigValue>> AllValues() const;

  // ---- the sandbox's side
  // Loads the served document from a file (empty: the asset); an unreadable or broken one is logged and
  // serves nothing. Returns whether a document was loaded.
  static bool LoadServedDocument(const std::string& file);
  // Serves this document from now on (tests).
  static void SetServedDocument(const nlohmann::ordered_json& document);
  // This installation's arm of each experiment of the served document (experiment, arm), in document order.
  [[nodiscard]] static std::vector<std::pair<std::string, std::string>> Arms();
  // The served document's experiments with their arms' names, control first.
  [[nodiscard]] static std::vector<std::pair<std::string, std::vector<std::string>>> Experiments();
  // How many of the served document's experiments were malformed and do not run.
  [[nodiscard]] static int RejectedExperiments();
  // Where `installationId` falls in an experiment: uniform in [0, 1), stable, independent per name.
  [[nodiscard]] static double Bucket(const std::string& installationId, const std::string& experiment);
  // The texts a document serves, in its order.
  [[nodiscard]] static ConfigEntries ServedValues(const nlohmann::ordered_json& document);
  // The parse of a vendor boolean text; nullopt when it is not one.
  [[nodiscard]] static std::optional<bool> ParseBoolean(const std::string& text);
};

}  // namespace sandbox
