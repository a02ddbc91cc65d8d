/*
 * Copies console messages into a daily text file and into toasts by observing the engine log.
 * Initialize stores the setting and attaches the observers; each of them then drops messages from
 * other threads, messages raised by its own work and types that are not listed. The type list is
 * read again for each message, while the two flags are read only in Initialize, so a changed flag
 * needs another Initialize call. Quitting or a statics reset detaches the hooks.
 */
#include "analytics/diagnostics/ErrorLogger.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "analytics/Console.h"
#include "analytics/diagnostics/DebugManager.h"
#include "analytics/diagnostics/ToastMessage.h"
#include "engine/app/Application.h"
#include "engine/core/MainThread.h"
#include "engine/core/Statics.h"
#include "engine/prefs/DataFolder.h"

namespace Brevant::Utils {
namespace {

struct Hooks {
  engine::Subscription file, toast, quit;
};
Hooks hooks;
// Re-entry guards: a message raised while a hook runs is not fed back into that hook.
thread_local bool inFileHook = false;
// Kept apart from the file flag, so a line raised by the file hook can still become a toast, and
// an error raised by the toast hook can still reach the file.
thread_local bool inToastHook = false;

// Uses localtime_r because it fills the caller's own buffer, where localtime would return a shared
// one.
std::tm LocalTime(engine::WallTime when) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm;
}

bool Included(ErrorLogger::LogType type) {
  const auto& list = ErrorLogger::logSetting.logTypesIncluded;
  return std::find(list.begin(), list.end(), type) != list.end();
}

// Also runs at the start of the first Initialize, when the three subscriptions are still empty.
void Detach() {
  hooks.file.Remove();
  hooks.toast.Remove();
  hooks.quit.Remove();
  hooks = {};
}

// Clears the flag on scope exit, also when an exception leaves the hook; a flag left set would
// silence that hook for good. It writes false rather than the earlier value, so create it only
// after checking that the flag is clear.
struct Guard {
  bool& flag;
  explicit Guard(bool& f) : flag(f) { flag = true; }
  ~Guard() { flag = false; }
};

}  // namespace

ErrorLogger::LogSetting ErrorLogger::logSetting;

FACEDROP_ON_RESET(ErrorLogger) {
  Detach();
  ErrorLogger::logSetting = ErrorLogger::LogSetting();
}

const char* ErrorLogger::ToString(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  return "Log";
}

// isException matters only at the Error level: a warning stays Warning whatever its value.
ErrorLogger::LogType ErrorLogger::TypeOf(const engine::LogEntry& entry, bool isException) {
  switch (entry.level) {
    case engine::LogLevel::Error:
      return isException ? LogType::Exception : LogType::Error;
    case engine::LogLevel::Warning:
      return LogType::Warning;
    default:
      return LogType::Log;
  }
}

void ErrorLogger::Initialize(std::optional<LogSetting> setting) {
  Detach();  // a second call replaces the hooks instead of doubling every line
  logSetting = setting ? std::move(*setting) : LogSetting();
  if (DebugManager::CheckDebugFlag(logSetting.logFlag)) {
    hooks.file = engine::Log::AddObserver([](const engine::LogEntry& e) {
      if (!engine::MainThread::IsMainThread() || inFileHook) return;
      const LogType type = TypeOf(e, Brevant::FirebaseManagerNS::IsWritingException());
      if (!Included(type)) return;
      // Declared before the try, so the flag is still set inside the catch: the warning about a
      // failed write does not cause another write.
      Guard guard(inFileHook);
      try {
        LogToTextFile(CombineLogString(e.message, "", type));
      } catch (const std::exception& ex) {
        // A failing disk must not break the code that logged; the line goes to the console instead.
        engine::Log::Warning(std::string("ErrorLogger: ") + ex.what());
      }
    });
  }
  if (DebugManager::CheckDebugFlag(logSetting.showToastFlag)) {
    hooks.toast = engine::Log::AddObserver([](const engine::LogEntry& e) {
      if (!engine::MainThread::IsMainThread() || inToastHook) return;
      if (!Included(TypeOf(e, Brevant::FirebaseManagerNS::IsWritingException()))) return;
      Guard guard(inToastHook);
      ToastMessage::ShowMessage(e.message, 5);
    });
  }
  hooks.quit = engine::Application::onQuit.Add([] { Detach(); });
}

void ErrorLogger::Initialize(const std::vector<LogType>& /*types*/, bool /*onlyInDebugBuild*/) {
  // Picks the optional overload, since this one has no default arguments and cannot match an empty
  // call.
  Initialize();
}

std::filesystem::path ErrorLogger::LogFilePath(engine::WallTime when) {
  const std::tm tm = LocalTime(when);
  // tm_year counts from 1900 and tm_mon from 0: 31 January 2025 is stored as 125, 0 and 31 and
  // gives log_20250131.txt.
  return fmt::format("{0}/log_{1:04}{2:02}{3:02}.txt", engine::Application::persistentDataPath(),
                     tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void ErrorLogger::LogToTextFile(const std::string& msg) {
  const std::filesystem::path path = LogFilePath(engine::Time::Now());
  std::error_code ec;
  engine::DataFolder::Create(path.parent_path(), &ec);  // a fresh data folder may not exist yet
  // Comes before the stream is opened, because opening for append would itself create a missing
  // file, with default permissions.
  engine::DataFolder::CreatePrivateFile(path);
  {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out) throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    out << msg << '\n';
    // Closing flushes the buffer, so a full disk may show up only here; the destructor would close
    // too, but nobody could then test the result.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  engine::Log::Info("Message logged to " + path.string());
}

std::string ErrorLogger::CombineLogString(const std::string& message, const std::string& stackTrace,
                                          LogType type) {
  const std::tm tm = LocalTime(engine::Time::Now());
  // The formatted time takes 20 characters plus the terminator for a four-digit year, so 32 bytes
  // are enough.
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%SZ", &tm);
  return fmt::format("{0}: {1}\nLog type: {2}.\nStack trace:\n{3}\n", when, message, ToString(type),
                     stackTrace);
}

bool ErrorLogger::FileHookAttached() { return hooks.file.Active(); }
bool ErrorLogger::ToastHookAttached() { return hooks.toast.Active(); }

}  // namespace Brevant::Utils
