/*
 * Runs an asynchronous dependency check for the Firebase services, keeps its outcome, and passes
 * events, user properties and crash reports on only while that outcome is positive. Awake of the
 * one registered manager starts the check; the continuation stores the app handle and the ready
 * state, then has handleOnReady notified on the main thread. The logging calls are static and
 * share that state through CheckInit, which decides whether the service is called or the data
 * dropped. Nothing is queued, so an event logged before the check has succeeded is lost, and a
 * caller that cannot accept that has to wait through CheckWaitForReady.
 */
#include "analytics/FirebaseManager.h"

#include <fmt/format.h>

#include <stdexcept>

#include "analytics/Configure.h"
#include "analytics/Console.h"
#include "engine/app/Application.h"
#include "engine/core/MainThread.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/resources/Templates.h"

namespace Brevant::FirebaseManagerNS {
namespace {

// Written by the services' continuation (possibly on their worker thread), read on the main thread.
std::atomic<int> readyState{-1};  // -1 unknown, 0 false, 1 true
std::atomic<sandbox::FirebaseApp*> appHandle{nullptr};
// Limits CheckInit's error to one line until the next reset, however many calls arrive before the
// first answer.
bool hasReportedReadyError = false;
bool debugBuild = false;
engine::Ref<FirebaseManager> registered;

constexpr int MAX_NAME = 40;
constexpr int MAX_VALUE = 100;

// "^[a-zA-Z]\w+$": an ASCII letter, then at least one letter, digit or underscore.
bool MatchesNameRule(const std::string& s) {
  // The length test also protects s[0]. "a" is refused, "a1" and "Level_3" pass, and "3_level"
  // fails on its first character.
  if (s.size() < 2) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(s[0])) return false;
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

// The exception only carries the text and is not thrown, so the caller carries on. LogException
// does not run the name check itself, so one report cannot set off another.
void Report(const std::string& message) {
  FirebaseManager::LogException(std::invalid_argument(message), true);
}

const bool templateRegistered = [] {
  FirebaseManager::RegisterTemplate();
  return true;
}();

}  // namespace

void FirebaseManager::RegisterTemplate() {
  engine::Templates::Register(FirebaseManager::TEMPLATE_NAME, [](const nlohmann::ordered_json* config) {
    auto* go = engine::GameObject::Create(FirebaseManager::TEMPLATE_NAME);
    AddConfigured<FirebaseManager>(go, [config](FirebaseManager& m) {
      ConfigReader r(config, FirebaseManager::TEMPLATE_NAME);
      r.Bool("logConsoleEditor", m.logConsoleEditor);
      r.Bool("logConsolePlayerDebug", m.logConsolePlayerDebug);
    });
    return go;
  });
}

ListenerEvent<const void*, bool> FirebaseManager::handleOnReady{"the analytics readiness"};

FACEDROP_ON_RESET(FirebaseManager) {
  readyState = -1;
  appHandle = nullptr;
  hasReportedReadyError = false;
  debugBuild = false;
  registered.Reset();
  FirebaseManager::handleOnReady.Clear();
}

// ---- readiness

FirebaseManager* FirebaseManager::instance() {
  if (auto* m = registered.get()) return m;
  if (!engine::Templates::Has(TEMPLATE_NAME)) {
    engine::Log::Warning(
        "FirebaseManager not found in Resources. Please import Firebase Manager's extra files.");
    return nullptr;
  }
  // Reached only when nothing is registered, so a call to instance() can create the manager and
  // thereby start the dependency check.
  engine::Templates::Instantiate(TEMPLATE_NAME);  // its Awake registers it
  return registered.get();
}

bool FirebaseManager::FirebaseReady() { return readyState.load() == 1; }

std::optional<bool> FirebaseManager::firebaseReady() {
  const int s = readyState.load();
  if (s < 0) return std::nullopt;
  return s == 1;
}

sandbox::FirebaseApp* FirebaseManager::app() { return appHandle.load(); }

bool FirebaseManager::isDebugBuild() { return debugBuild; }

void FirebaseManager::CheckWaitForReady(ReadyHandler callback) {
  if (!callback) return;
  // Tests whether an answer exists, not whether it is yes: after a failed check the callback also
  // runs at once, with false. A caller served here is not subscribed and hears nothing of later
  // checks.
  if (firebaseReady()) {
    callback(nullptr, FirebaseReady());
    return;
  }
  handleOnReady.Add(std::move(callback));
}

void FirebaseManager::CheckGooglePlayService() { StartDependencyCheck(); }

void FirebaseManager::Awake() {
  // Taken before the duplicate test, so even a manager about to be destroyed refreshes the flag on
  // which the name check and the echo depend.
  debugBuild = engine::Application::isDebugBuild();
  // The first manager stays: a later one destroys its own object and returns before it can start
  // another check.
  if (auto* other = registered.get(); other && other != this) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  registered = engine::Ref<FirebaseManager>(this);
  engine::GameObject::DontDestroyOnLoad(gameObject());
  StartDependencyCheck();
}

// A repeated check does not set the state back to unknown, so FirebaseReady keeps giving the
// previous answer until the new one arrives.
void FirebaseManager::StartDependencyCheck() {
  auto task = sandbox::FirebaseApp::CheckAndFixDependenciesAsync();
  task->ContinueWith([](const sandbox::Task<sandbox::DependencyStatus>& t) {
    // The result is read only from a task that succeeded; a faulted or cancelled one counts as
    // UnavailableOther and takes the failure branch.
    const auto status =
        t.IsCompletedSuccessfully() ? t.Result() : sandbox::DependencyStatus::UnavailableOther;
    if (status == sandbox::DependencyStatus::Available) {
      // The handle is stored before the state, so a main-thread reader that sees 1 finds the
      // handle already stored. In the other order app() could lag behind FirebaseReady.
      appHandle = sandbox::FirebaseApp::DefaultInstance();
      readyState = 1;
    } else {
      engine::Log::Errorf("Could not resolve all Firebase dependencies: {}", sandbox::ToString(status));
      readyState = 0;
    }
    engine::MainThread::Post([] {
      if (!handleOnReady.Empty()) handleOnReady.Invoke(nullptr, FirebaseReady());
    });
  });
}

bool FirebaseManager::CheckInit() {
  // Complains only while no check has finished. After a failed check the answer is known, and this
  // just returns false.
  if (!firebaseReady() && !hasReportedReadyError) {
    engine::Log::Error("Firebase ready hasn't been set. Check if a firebase instance existed.");
    hasReportedReadyError = true;
  }
  return FirebaseReady();
}

// ---- checks and echo

bool FirebaseManager::CheckEventNameValid(const std::string& eventName, const std::string* paramName,
                                          const std::string* value) {
  if (!debugBuild) return true;
  bool result = true;
  const std::string param = paramName ? *paramName : std::string();
  // The limits are inclusive: a name of 40 units passes and one of 41 is reported. The tests do
  // not stop at the first violation, so one event can produce up to three reports.
  if (Utf16Length(eventName) > MAX_NAME || (!param.empty() && Utf16Length(param) > MAX_NAME)) {
    Report("Event '" + eventName + "', '" + param + "' name exceeds 40 characters");
    result = false;
  }
  if (value && !value->empty() && Utf16Length(*value) > MAX_VALUE) {
    Report("Event '" + eventName + "', '" + param + "', param value '" + *value + "' exceeds 100 characters");
    result = false;
  }
  // An empty parameter name counts as absent, but an empty event name fails the rule and is
  // reported.
  if (MatchesNameRule(eventName) && (param.empty() || MatchesNameRule(param))) return result;
  Report("Event '" + eventName + "' with param '" + param + "' contains invalid characters");
  return false;
}

void FirebaseManager::LogConsole(const std::string& name, const std::string& paramName,
                                 const std::string& value) {
  // Leaving first in a release build matters beyond speed: instance() below may create a manager
  // from the template.
  if (!debugBuild) return;
  FirebaseManager* m = instance();
  if (!m || !m->logConsolePlayerDebug) return;
  engine::Log::Info(fmt::format("<color=yellow>firebase log:</color> {0}, {1}, {2}", name, paramName, value));
}

// ---- events

void FirebaseManager::LogEvent(const std::string& name, const std::string& paramName,
                               const std::string& value) {
  CheckEventNameValid(name, &paramName, &value);
  LogConsole(name, paramName, value);
  if (CheckInit())
    sandbox::Analytics::LogEvent(name, {Parameter(paramName, value)});
  else
    engine::Log::Info("Firebase not ready");
}

void FirebaseManager::LogEvent(const std::string& name, const std::string& paramName, const char* value) {
  // A null pointer must not reach the std::string constructor. An empty text is not null and goes
  // out as an ordinary string value.
  if (value) return LogEvent(name, paramName, std::string(value));
  // A string parameter without a value.
  CheckEventNameValid(name, &paramName, nullptr);
  LogConsole(name, paramName, "");
  if (CheckInit())
    sandbox::Analytics::LogEvent(name, {Parameter(paramName, nullptr)});
  else
    engine::Log::Info("Firebase not ready");
}

void FirebaseManager::LogEvent(const std::string& name, const std::string& paramName, int value) {
  CheckEventNameValid(name, &paramName, nullptr);
  LogConsole(name, paramName, std::to_string(value));
  if (CheckInit()) sandbox::Analytics::LogEvent(name, {Parameter(paramName, value)});
}

void FirebaseManager::LogEvent(const std::string& name, const std::string& paramName, double value) {
  CheckEventNameValid(name, &paramName, nullptr);
  LogConsole(name, paramName, DefaultText(value));
  if (CheckInit()) sandbox::Analytics::LogEvent(name, {Parameter(paramName, value)});
}

void FirebaseManager::LogEvent(const std::string& name) {
  CheckEventNameValid(name, nullptr, nullptr);
  LogConsole(name, "", "");
  if (CheckInit())
    sandbox::Analytics::LogEvent(name);
  else
    engine::Log::Info("Firebase not ready");
}

void FirebaseManager::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
  CheckEventNameValid(name, nullptr, nullptr);
  if (CheckInit())
    sandbox::Analytics::LogEvent(name, parameters);
  else
    engine::Log::Info("Firebase not ready");
}

void FirebaseManager::LogGameEvent(const std::string& paramName, const std::string& value) {
  LogEvent(GAME_EVENT_NAME, paramName, value);
}

void FirebaseManager::LogScreenView(const std::string& screenName, const std::string& screenClass) {
  if (!CheckInit()) {
    engine::Log::Info("Firebase not ready");
    return;
  }
  // Uses the service's own event and parameter names, so the name check is not run. The echo
  // follows the send and appears only when the services are ready.
  sandbox::Analytics::LogEvent(sandbox::Analytics::EventScreenView,
                               {Parameter(sandbox::Analytics::ParameterScreenName, screenName),
                                Parameter(sandbox::Analytics::ParameterScreenClass, screenClass)});
  LogConsole(sandbox::Analytics::EventScreenView, sandbox::Analytics::ParameterScreenName, screenName);
}

// ---- user properties and crash reports

void FirebaseManager::SetUserProperties(const std::string& name, const std::string& property) {
  if (CheckInit()) sandbox::Analytics::SetUserProperty(name, property);
}

void FirebaseManager::SetCustomKey(const std::string& key, const std::string& value) {
  if (CheckInit()) sandbox::Crashlytics::SetCustomKey(key, value);
}

void FirebaseManager::LogCrashlytics(const std::string& message) {
  if (CheckInit()) sandbox::Crashlytics::Log(message);
}

void FirebaseManager::LogException(const std::exception& exception, bool logToConsole) {
  // Only the remote report depends on readiness; the console line below is written either way, so
  // name violations show up even before the services answer.
  if (CheckInit()) sandbox::Crashlytics::LogException(ExceptionTypeName(exception), exception.what());
  if (logToConsole) LogExceptionToConsole(exception);
}

}  // namespace Brevant::FirebaseManagerNS
