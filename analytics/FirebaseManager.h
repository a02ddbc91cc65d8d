// The one doorway to the analytics and crash-report services: starts them once per process, publishes
// whether they are usable, and offers the static operations the whole game logs through — events (five
// forms), the game event, screen views, user properties, crash-report keys, lines and non-fatals. In a
// development build it checks event and parameter names against the analytics naming rules (violations
// are reported as non-fatals and console exceptions, never blocking the event) and can echo each event to
// the console. Main thread; the readiness answer of the services arrives on their worker thread and is
// passed on to handleOnReady through the engine's main-thread queue.
//
//   FirebaseManager::CheckWaitForReady([](const void*, bool ready) { ... });
//   FirebaseManager::LogEvent("Gameplay_Start", "face", "s_3");
//   FirebaseManager::LogEvent("paid_ad_banner", {{"placement_id", "101"}, {"revenue_micros", 2500.0}});
//
// Depends on: engine (components, templates, main-thread queue, log), sandbox/analytics.
#pragma once
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analytics/ListenerEvent.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "sandbox/analytics/Analytics.h"

namespace Brevant::FirebaseManagerNS {

// An analytics parameter: a name with a string, integer or double value (or a string without a value).
using Parameter = sandbox::Parameter;

class FirebaseManager : public engine::Component {
 public:
  // (Re)registers the template TEMPLATE_NAME (done at start-up; tests restore it with this).
  static void RegisterTemplate();
  static constexpr const char* TEMPLATE_NAME = "FirebaseManager";
  static constexpr const char* GAME_EVENT_NAME = "game_event_release";

  using ReadyHandler = std::function<void(const void* sender, bool ready)>;

  bool logConsoleEditor = true;        // echo switch of the editor; no effect on a device
  bool logConsolePlayerDebug = false;  // in a development build, echo each logged event to the console

  // Subscribers notified on the main thread each time a dependency check has finished (sender: none).
  // One that throws is logged; the others still hear.
  static ListenerEvent<const void*, bool> handleOnReady;

  // ---- readiness
  // The registered manager; created from the template "FirebaseManager" when none is registered (a
  // warning and nullptr when the template is missing).
  static FirebaseManager* instance();
  // True once a dependency check has found the services usable; false before and after a failure.
  static bool FirebaseReady();
  // The tri-state behind FirebaseReady: nullopt until the first check has finished.
  static std::optional<bool> firebaseReady();
  // The app handle, set when a check succeeds (else nullptr).
  static sandbox::FirebaseApp* app();
  // The engine's development-build flag as captured when a manager was created (false before).
  static bool isDebugBuild();
  // Calls back at once when a check has finished, else when the next one finishes (and every later one).
  static void CheckWaitForReady(ReadyHandler callback);
  // Runs the dependency check again; handleOnReady is notified again when it ends.
  static void CheckGooglePlayService();

  // ---- events
  static void LogEvent(const std::string& name, const std::string& paramName, const std::string& value);
  static void LogEvent(const std::string& name, const std::string& paramName, const char* value);
  static void LogEvent(const std::string& name, const std::string& paramName, int value);
  static void LogEvent(const std::string& name, const std::string& paramName, double value);
  static void LogEvent(const std::string& name);
  static void LogEvent(const std::string& name, const std::vector<Parameter>& parameters);
  // The event "game_event_release" with one string parameter.
  static void LogGameEvent(const std::string& paramName, const std::string& value);
  static void LogScreenView(const std::string& screenName, const std::string& screenClass);

  // ---- user properties and crash reports (each does nothing until the services are ready)
  static void SetUserProperties(const std::string& name, const std::string& property);
  static void SetCustomKey(const std::string& key, const std::string& value);
  static void LogCrashlytics(const std::string& message);
  // A non-fatal report when ready; with logToConsole also a console exception (ready or not).
  static void LogException(const std::exception& exception, bool logToConsole);

 protected:
  void Awake() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  static void StartDependencyCheck();
  static bool CheckInit();
  // Development builds: reports names and values that break the analytics rules. The result is never
  // used to hold an event back. nullptr = absent.
  static bool CheckEventNameValid(const std::string& eventName, const std::string* paramName,
                                  const std::string* value);
  static void LogConsole(const std::string& name, const std::string& paramName, const std::string& value);
};

}  // namespace Brevant::FirebaseManagerNS
