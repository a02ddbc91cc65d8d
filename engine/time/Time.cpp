/*
 * Derives the frame's time values from the installed Clock. BeginFrame ticks the clock, measures
 * the step since the last frame, caps it and adds it to the unscaled and scaled totals, which the
 * getters then return until the next frame. The realtimeSinceStartup getters ask the clock
 * directly, so with a real clock they move on within a frame. All values sit in one State,
 * replaced whole by a reset or by Install.
 */
#include "engine/time/Time.h"

#include <algorithm>
#include <set>

#include "engine/core/Statics.h"

namespace engine {
namespace {
struct State {
  std::shared_ptr<Clock> clock = std::make_shared<VirtualClock>();
  double lastElapsed = 0;
  double time = 0, unscaledTime = 0, levelLoadTime = 0;
  float dt = 0, unscaledDt = 0, timeScale = 1, maxDt = 1.f / 3.f;
  int frameCount = 0;
  bool skipNext = true;  // the first frame has dt 0
  WallTime wallStart = std::chrono::system_clock::now();
  // A set of owners, not a count: one release ends the freeze of an owner that held it twice.
  std::set<std::string> freezes;
};
State s;
}  // namespace

FACEDROP_ON_RESET(Time) { s = State{}; }

float Time::deltaTime() { return s.dt; }
float Time::unscaledDeltaTime() { return s.unscaledDt; }
float Time::time() { return static_cast<float>(s.time); }
double Time::timeAsDouble() { return s.time; }
float Time::unscaledTime() { return static_cast<float>(s.unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(s.clock->Elapsed()); }
double Time::realtimeSinceStartupAsDouble() { return s.clock->Elapsed(); }
double Time::frameStartRealtime() { return s.lastElapsed; }
int Time::frameCount() { return s.frameCount; }
float Time::timeScale() { return s.freezes.empty() ? s.timeScale : 0.f; }
float Time::baseTimeScale() { return s.timeScale; }
void Time::HoldFreeze(const std::string& owner) { s.freezes.insert(owner); }
void Time::ReleaseFreeze(const std::string& owner) { s.freezes.erase(owner); }
bool Time::IsFrozenBy(const std::string& owner) { return s.freezes.count(owner) > 0; }
void Time::SetTimeScale(float scale) { s.timeScale = std::max(0.f, scale); }
float Time::timeSinceLevelLoad() { return static_cast<float>(s.time - s.levelLoadTime); }
float Time::maximumDeltaTime() { return s.maxDt; }
// The floor keeps the cap above zero, so time can still advance.
void Time::SetMaximumDeltaTime(float seconds) { s.maxDt = std::max(1e-4f, seconds); }

WallTime Time::Now() {
  if (!s.clock->IsVirtual()) return std::chrono::system_clock::now();
  return s.wallStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::duration<double>(s.clock->Elapsed()));
}

WallTime Time::WallClockStart() { return s.wallStart; }
void Time::SetWallClockStart(WallTime start) { s.wallStart = start; }

// Discards time scale, freezes and wall-clock start set earlier, so set those afterwards. The
// clock must not be null, as it is read at once.
void Time::Install(std::shared_ptr<Clock> clock) {
  s = State{};
  s.clock = std::move(clock);
  s.lastElapsed = s.clock->Elapsed();
}
Clock* Time::clock() { return s.clock.get(); }

void Time::BeginFrame() {
  s.clock->Tick();
  const double now = s.clock->Elapsed();
  double raw = now - s.lastElapsed;
  s.lastElapsed = now;
  if (s.skipNext) {
    // lastElapsed has already moved on, so the skipped time is dropped and not added to a later
    // frame.
    raw = 0;
    s.skipNext = false;
  }
  // Time above the cap is lost: a 2 s stall with the default cap adds about 0.333 s, and
  // unscaledTime falls behind real time.
  s.unscaledDt = static_cast<float>(std::min(raw, static_cast<double>(s.maxDt)));
  // Read once, so dt and the growth of time use the same scale.
  const float scale = timeScale();
  s.dt = s.unscaledDt * scale;
  s.unscaledTime += s.unscaledDt;
  s.time += static_cast<double>(s.unscaledDt) * scale;
  ++s.frameCount;
}

void Time::MarkLevelLoaded() { s.levelLoadTime = s.time; }
void Time::SkipNextDelta() { s.skipNext = true; }

}  // namespace engine
