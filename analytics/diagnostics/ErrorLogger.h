// The optional error log of development and test builds: console messages of the chosen types are
// appended to a text file per calendar day in the data folder ("log_yyyyMMdd.txt") and, where the flag
// allows, shown as a 5-second toast. Hooks live from Initialize until the application quits. They see the
// messages written on the main thread only; a message raised while a hook runs (the file hook's own
// "Message logged to" line, the toast's missing-template error) is not fed back into that hook.
// Depends on: analytics/diagnostics (DebugManager, ToastMessage), engine (log, time, application).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analytics/diagnostics/DebugModeFlag.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace Brevant::Utils {

class ErrorLogger {
 public:
  // The engine console's message types.
  enum class LogType { Error, Assert, Warning, Log, Exception };

  struct LogSetting {
    std::vector<LogType> logTypesIncluded{LogType::Error, LogType::Exception};
    DebugModeFlag logFlag = DebugModeFlag::Always;          // when to write the file
    DebugModeFlag showToastFlag = DebugModeFlag::DevBuild;  // when to show toasts
    LogSetting() = default;
    LogSetting(std::vector<LogType> types, DebugModeFlag log, DebugModeFlag toast)
        : logTypesIncluded(std::move(types)), logFlag(log), showToastFlag(toast) {}
  };

  static LogSetting logSetting;  // the active setting

  // Installs `setting` (default: LogSetting()) and attaches the hooks its flags allow, replacing hooks of
  // an earlier call.
  static void Initialize(std::optional<LogSetting> setting = std::nullopt);
  // The older form: installs the default setting whatever its arguments.
  static void Initialize(const std::vector<LogType>& types, bool onlyInDebugBuild);
  // Appends msg and a line break to today's file, then prints "Message logged to <path>". Throws
  // std::runtime_error when the file cannot be written (after closing it).
  static void LogToTextFile(const std::string& msg);
  // "{0:u}: {1}\nLog type: {2}.\nStack trace:\n{3}\n" with the local date and time ("2025-01-31 14:03:05Z").
  static std::string CombineLogString(const std::string& message, const std::string& stackTrace,
                                      LogType type);
  // <persistent data path>/log_yyyyMMdd.txt for the local date of `when`.
  static std::filesystem::path LogFilePath(engine::WallTime when);
  // The console type of an engine log line.
  static LogType TypeOf(const engine::LogEntry& entry, bool isException);
  static const char* ToString(LogType type);
  // Whether hooks are attached (file, toast).
  static bool FileHookAttached();
  static bool ToastHookAttached();
};

}  // namespace Brevant::Utils
