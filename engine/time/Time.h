// Engine time. One Clock drives everything: the real clock when windowed, a virtual clock (fixed step,
// no sleeping) in headless runs and tests, so a 7-second time-out costs microseconds and every run with
// the same seed is identical. Game time is scaled by timeScale (0 freezes it); unscaled and real time
// are not.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock started.
  virtual double Elapsed() = 0;
  // Called once per frame before reading Elapsed(); the virtual clock advances one step here.
  virtual void Tick() {}
  [[nodiscard]] virtual bool IsVirtual() const = 0;
};

class RealClock final : public Clock {
 public:
  RealClock() : _start(std::chrono::steady_clock::now()) {}
  double Elapsed() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
  }
  [[nodiscard]] bool IsVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point _start;
};

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(double step = 1.0 / 60.0) : _step(step) {}
  // Elapsed time is ticks × step, so it never drifts by float accumulation.
  double Elapsed() override { return static_cast<double>(_ticks) * _step + _extra; }
  void Tick() override { ++_ticks; }
  // Adds time outside the frame step (a long stall, used by tests of the dt cap).
  void Skip(double seconds) { _extra += seconds; }
  [[nodiscard]] bool IsVirtual() const override { return true; }
  [[nodiscard]] double step() const { return _step; }

 private:
  double _step;
  int64_t _ticks = 0;
  double _extra = 0;
};

using WallTime = std::chrono::system_clock::time_point;

class Time {
 public:
  // Scaled time of the current frame, capped by maximumDeltaTime, 0 on the first frame after a resume.
  static float deltaTime();
  static float unscaledDeltaTime();
  // Game time since start (scaled).
  static float time();
  static float unscaledTime();
  // Real seconds since start (virtual in headless runs).
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  // Real seconds since start when the current frame began (0 before the first frame).
  static double frameStartRealtime();
  static double timeAsDouble();
  static int frameCount();
  // The effective time scale: 0 while any freeze is held, else the value last set.
  static float timeScale();
  static void SetTimeScale(float scale);
  // Freezes game time on behalf of an owner (the offline screen, the ad loading overlay): time runs
  // only while no owner holds a freeze, whatever each owner's own set/restore order.
  static void HoldFreeze(const std::string& owner);
  static void ReleaseFreeze(const std::string& owner);
  [[nodiscard]] static bool IsFrozenBy(const std::string& owner);
  // The scale set by SetTimeScale, freezes aside.
  static float baseTimeScale();
  static float timeSinceLevelLoad();
  // Local wall clock; headless: start time + elapsed virtual real time.
  static WallTime Now();
  // A frame may not advance time by more than this (a stall must not teleport objects). Default 1/3 s.
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);

  // --- driven by the world ---
  static void Install(std::shared_ptr<Clock> clock);
  static Clock* clock();
  static void BeginFrame();
  static void MarkLevelLoaded();
  // Next frame gets dt 0 (after a resume: the time spent paused is not game time).
  static void SkipNextDelta();
};

}  // namespace engine
