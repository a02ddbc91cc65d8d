/*
 * Sends a line to the console if that is enabled and the level is high enough, then to the
 * observers whatever the console settings are. The settings are atomics, read without a lock; the
 * observer list has a mutex, which Write holds just long enough to copy the list.
 */
#include "engine/log/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {
namespace {
struct Observers {
  std::mutex mutex;
  uint64_t nextId = 0;
  std::vector<std::pair<uint64_t, std::shared_ptr<std::function<void(const LogEntry&)>>>> list;
};
Observers& observers() {
  static Observers o;
  return o;
}
std::atomic<int> consoleLevel{static_cast<int>(LogLevel::Info)};
std::atomic<bool> consoleEnabled{true};

spdlog::logger& console() {
  // stderr, so that command output on stdout (scripts, `prefs`, `events`) stays machine-readable.
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = spdlog::stderr_color_mt("facedrop");
    l->set_pattern("%^[%L]%$ %v");
    // Lets everything through, so that consoleLevel alone decides what is printed.
    l->set_level(spdlog::level::trace);
    return l;
  }();
  return *logger;
}
}  // namespace

std::string Log::Shown(std::string_view text, size_t max) {
  std::string out;
  // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and get escaped as control
  // characters. A newline becomes \x0a. The cut counts input bytes, so escapes can make the result
  // longer than `max`.
  for (unsigned char ch : text.substr(0, max)) {
    if (ch < 0x20 || ch == 0x7f)
      out += fmt::format("\\x{:02x}", ch);
    else
      out += static_cast<char>(ch);
  }
  if (text.size() > max) out += "...";
  return out;
}

void Log::Write(LogLevel level, std::string_view message) {
  if (consoleEnabled.load() && static_cast<int>(level) >= consoleLevel.load()) {
    switch (level) {
      case LogLevel::Debug:
        console().debug("{}", message);
        break;
      case LogLevel::Info:
        console().info("{}", message);
        break;
      case LogLevel::Warning:
        console().warn("{}", message);
        break;
      case LogLevel::Error:
        console().error("{}", message);
        break;
    }
  }
  // Observers run from this copy with the mutex released, so one may itself log or unsubscribe
  // without a deadlock. The shared pointers keep a function alive if it is removed meanwhile; it
  // may then still get this line.
  std::vector<std::shared_ptr<std::function<void(const LogEntry&)>>> copy;
  {
    auto& o = observers();
    std::lock_guard lock(o.mutex);
    if (o.list.empty()) return;
    copy.reserve(o.list.size());
    for (auto& [id, fn] : o.list) copy.push_back(fn);
  }
  const LogEntry entry{level, std::string(message)};
  for (auto& fn : copy) (*fn)(entry);
}

Subscription Log::AddObserver(std::function<void(const LogEntry&)> observer) {
  auto& o = observers();
  std::lock_guard lock(o.mutex);
  const uint64_t id = ++o.nextId;
  o.list.emplace_back(id, std::make_shared<std::function<void(const LogEntry&)>>(std::move(observer)));
  // Removes by id, since positions in the list shift as others leave.
  return Subscription([id] {
    auto& obs = observers();
    std::lock_guard l(obs.mutex);
    std::erase_if(obs.list, [id](auto& p) { return p.first == id; });
  });
}

void Log::SetConsoleLevel(LogLevel level) { consoleLevel = static_cast<int>(level); }
void Log::SetConsoleEnabled(bool enabled) { consoleEnabled = enabled; }

}  // namespace engine
