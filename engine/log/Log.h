// The engine log: levels, a console sink (spdlog) and in-process observers (the diagnostics' console
// hook, tests). Colour markup such as "<color=red>" is part of some game lines and is kept as text.
#pragma once
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

struct LogEntry {
  LogLevel level;
  std::string message;
};

class Log {
 public:
  static void Write(LogLevel level, std::string_view message);
  static void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
  static void Info(std::string_view m) { Write(LogLevel::Info, m); }
  static void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
  static void Error(std::string_view m) { Write(LogLevel::Error, m); }

  template <typename... A>
  static void Infof(fmt::format_string<A...> f, A&&... a) {
    Info(fmt::format(f, std::forward<A>(a)...));
  }
  template <typename... A>
  static void Warningf(fmt::format_string<A...> f, A&&... a) {
    Warning(fmt::format(f, std::forward<A>(a)...));
  }
  template <typename... A>
  static void Errorf(fmt::format_string<A...> f, A&&... a) {
    Error(fmt::format(f, std::forward<A>(a)...));
  }

  // Observers see every line at every level, on the thread that wrote it (thread-safe).
  static Subscription AddObserver(std::function<void(const LogEntry&)> observer);
  // Lowest level printed to the console (observers still see everything). Default: Info.
  static void SetConsoleLevel(LogLevel level);
  // Console output off (tests keep a quiet log but still observe it).
  static void SetConsoleEnabled(bool enabled);
  // Outside text as a line may show it: control characters escaped (no forged lines), cut after `max`.
  static std::string Shown(std::string_view text, size_t max = 200);
};

}  // namespace engine
