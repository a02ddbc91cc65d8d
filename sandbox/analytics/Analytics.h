// Stand-ins of the analytics, crash-report, installations and messaging services, written from what the
// game's analytics code expects of them:
//   FirebaseApp::CheckAndFixDependenciesAsync() answers after the profile's latency, on the worker thread,
//     with the profile's status; FirebaseApp::DefaultInstance() is the app handle.
//   Analytics: events with string, integer or double parameters (a string parameter may carry no value),
//     screen views (the event "screen_view" with "screen_name" and "screen_class"), user properties.
//     Like the live service it validates what it receives and records each violation in the event's note
//     (the live service would drop or cut what breaks its rules), so analytics bugs show before release.
//   Crashlytics: custom keys, log lines, non-fatal exceptions (type and message).
//   Installations: the installations token, after a latency.
//   Messaging: the registration token notification, some time after the services start.
// Everything received goes to the record (sandbox/record). Safe to call from any thread.
// Depends on: sandbox (Dispatcher, Sandbox, Task, record), engine/core.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Event.h"
#include "sandbox/Task.h"

namespace sandbox {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
// "Available", "UnavailableMissing"...
const char* ToString(DependencyStatus status);
// From a profile's text, case-insensitive, underscores ignored ("unavailable_missing"); nullopt if unknown.
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view text);

class FirebaseApp {
 public:
  // The default app handle (lives for the process).
  static FirebaseApp* DefaultInstance();
  // Checks (and would fix) the services' dependencies; the answer comes after the profile's latency.
  static TaskPtr<DependencyStatus> CheckAndFixDependenciesAsync();
  [[nodiscard]] const std::string& Name() const { return _name; }

 private:
  std::string _name = "[DEFAULT]";
};

// One analytics parameter: a name with a string, integer or double value. A string parameter may carry no
// value at all (std::monostate; recorded as null).
struct Parameter {
  using Value = std::variant<std::monostate, std::string, int64_t, double>;
  std::string name;
  Value value;

  Parameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  Parameter(std::string n, const char* v) : name(std::move(n)) {
    if (v) value = std::string(v);
  }
  Parameter(std::string n, std::nullptr_t) : name(std::move(n)) {}
  Parameter(std::string n, std::optional<std::string> v) : name(std::move(n)) {
    if (v) value = std::move(*v);
  }
  Parameter(std::string n, int v) : name(std::move(n)), value(static_cast<int64_t>(v)) {}
  Parameter(std::string n, int64_t v) : name(std::move(n)), value(v) {}
  Parameter(std::string n, double v) : name(std::move(n)), value(v) {}
};

class Analytics {
 public:
  static constexpr const char* EventScreenView = "screen_view";
  static constexpr const char* ParameterScreenName = "screen_name";
  static constexpr const char* ParameterScreenClass = "screen_class";
  // The service's limits.
  static constexpr int MAX_NAME_LENGTH = 40;
  static constexpr int MAX_PARAMETERS = 25;
  static constexpr int MAX_STRING_VALUE_LENGTH = 100;

  static void LogEvent(const std::string& name, const std::vector<Parameter>& parameters = {});
  static void SetUserProperty(const std::string& name, const std::string& value);

  // The violations of the service's rules in one event, "; "-separated; "" when it passes.
  [[nodiscard]] static std::string Validate(const std::string& name,
                                            const std::vector<Parameter>& parameters);
  // The parameters as a JSON object in the order given (numbers as numbers, strings as strings).
  [[nodiscard]] static std::string ParametersJson(const std::vector<Parameter>& parameters);
};

class Crashlytics {
 public:
  static void SetCustomKey(const std::string& key, const std::string& value);
  static void Log(const std::string& message);
  // A non-fatal report: the exception's type name and message.
  static void LogException(const std::string& type, const std::string& message);
};

class Installations {
 public:
  // The installations token (stable for a seed), after the profile's latency; faults with the profile.
  static TaskPtr<std::string> GetTokenAsync(bool forceRefresh);
  // The installation id: made on the first launch in a data folder and kept there (DeviceState), so it is
  // the same on every later launch, as an installation's is.
  [[nodiscard]] static std::string Id();
};

class Messaging {
 public:
  using TokenHandler = std::function<void(const void* sender, const std::string& token)>;
  // Subscribes to the registration token notification. The token is issued the profile's tokenDelay
  // after the services start; a subscriber receives it then, or shortly after subscribing when it is
  // already out. Delivered on the worker thread.
  static engine::Subscription AddTokenReceived(TokenHandler handler);
  // The registration token of this run (stable for a seed).
  [[nodiscard]] static std::string RegistrationToken();
};

}  // namespace sandbox
