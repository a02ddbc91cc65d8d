// A headless world for tests: fresh process state, the virtual clock, a private temporary data folder
// and a captured log. Needs no display; tests using it can run in parallel processes.
//
//   engine::testing::TestWorld w;
//   w.Advance(1.5f);                       // 90 frames at 1/60 s
//   EXPECT_TRUE(w.LogContains("loaded"));
#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/input/InputDriver.h"
#include "engine/log/Log.h"

namespace engine::testing {

class TestWorld {
 public:
  explicit TestWorld(double fixedDt = 1.0 / 60.0);
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  World& world() { return _runtime->world(); }
  Runtime& runtime() { return *_runtime; }
  // Runs n frames.
  void Step(int frames = 1);
  // Runs frames until at least `seconds` of real (virtual) time have passed.
  void Advance(float seconds);
  // Runs frames until pred() holds or maxSeconds pass; returns whether it held.
  bool RunUntil(const std::function<bool()>& pred, float maxSeconds = 30.f);

  // A tap at screen pixels (origin bottom left): down this frame, up the next; runs both frames.
  void Tap(float x, float y) { input().Tap(x, y); }
  InputDriver& input() { return *_input; }
  // Runs frames until the UI object `name` can be pressed (active, interactable, topmost at its centre),
  // then taps its centre. False (nothing tapped) when that does not happen within timeoutSeconds.
  bool Press(const std::string& name, float timeoutSeconds = 10.f);

  [[nodiscard]] const std::filesystem::path& dataDir() const { return _dataDir; }
  [[nodiscard]] std::vector<LogEntry> log() const;
  [[nodiscard]] bool LogContains(std::string_view text, std::optional<LogLevel> level = std::nullopt) const;
  [[nodiscard]] int LogCount(std::string_view text) const;
  void ClearLog();

 private:
  std::filesystem::path _dataDir;
  mutable std::mutex _logMutex;
  std::vector<LogEntry> _log;
  Subscription _logHook;
  std::unique_ptr<Runtime> _runtime;
  std::unique_ptr<InputDriver> _input;
};

}  // namespace engine::testing
