/*
 * Builds a complete Runtime on a virtual clock for one test and tears it down afterwards. The log
 * observer is attached before the Runtime is created, so start-up messages are captured, and the
 * input driver comes last because it needs the runtime's world. Time passes only by running frames
 * through Runtime::Step, which the waiting methods do in a loop. Construction and destruction
 * reset process-wide statics, so two instances must not overlap in one process.
 */
#include "engine/testing/TestWorld.h"

#include <cstdlib>
#include <stdexcept>

#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/time/Time.h"
#include "engine/ui/UIQuery.h"

namespace engine::testing {

TestWorld::TestWorld(double fixedDt) {
  Statics::ResetAll();
  std::string tmpl = (std::filesystem::temp_directory_path() / "facedrop-test-XXXXXX").string();
  // mkdtemp writes the final folder name into tmpl itself.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary data folder");
  _dataDir = tmpl;
  Log::SetConsoleEnabled(std::getenv("FACEDROP_TEST_LOG") != nullptr);
  _logHook = Log::AddObserver([this](const LogEntry& e) {
    std::lock_guard lock(_logMutex);
    _log.push_back(e);
  });
  // Tests see a reachable network and a development build unless they say otherwise.
  Application::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  Application::SetDebugBuild(true);
  Runtime::Options o;
  o.virtualClock = true;
  o.fixedDt = fixedDt;
  o.dataDir = _dataDir;
  _runtime = std::make_unique<Runtime>(o);
  _input = std::make_unique<InputDriver>(_runtime->world());
}

// Undoes the constructor in reverse: the input driver goes before the world it was given, and the
// log hook stays until the runtime is gone.
TestWorld::~TestWorld() {
  _input.reset();
  _runtime.reset();
  Statics::ResetAll();
  _logHook.Remove();
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(_dataDir, ec);
}

void TestWorld::Step(int frames) {
  for (int i = 0; i < frames; ++i) _runtime->Step();
}

void TestWorld::Advance(float seconds) {
  // The small tolerance keeps rounding from costing an extra frame when the sum of steps lands
  // just short of the end.
  const double end = Time::realtimeSinceStartupAsDouble() + seconds - 1e-9;
  while (Time::realtimeSinceStartupAsDouble() < end) _runtime->Step();
}

// pred is tested before the first frame and again after the last one, so a condition that already
// holds runs no frames.
bool TestWorld::RunUntil(const std::function<bool()>& pred, float maxSeconds) {
  const double end = Time::realtimeSinceStartupAsDouble() + maxSeconds;
  while (!pred()) {
    if (Time::realtimeSinceStartupAsDouble() >= end) return false;
    _runtime->Step();
  }
  return true;
}

bool TestWorld::Press(const std::string& name, float timeoutSeconds) {
  std::optional<Vector2> at;
  // The predicate also stores the point, so the tap uses the position from the frame that
  // succeeded.
  if (!RunUntil([&] { return (at = PressablePoint(name)).has_value(); }, timeoutSeconds)) return false;
  Tap(at->x, at->y);
  return true;
}

std::vector<LogEntry> TestWorld::log() const {
  std::lock_guard lock(_logMutex);
  return _log;
}

bool TestWorld::LogContains(std::string_view text, std::optional<LogLevel> level) const {
  std::lock_guard lock(_logMutex);
  for (auto& e : _log)
    if (e.message.find(text) != std::string::npos && (!level || e.level == *level)) return true;
  return false;
}

int TestWorld::LogCount(std::string_view text) const {
  std::lock_guard lock(_logMutex);
  int n = 0;
  for (auto& e : _log)
    if (e.message.find(text) != std::string::npos) ++n;
  return n;
}

void TestWorld::ClearLog() {
  std::lock_guard lock(_logMutex);
  _log.clear();
}

}  // namespace engine::testing
