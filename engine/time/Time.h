// Engine time. One Clock drives everything: the real clock when windowed, a virtual clock (fixed step,
// no sleeping) in headless runs and tests, so a 7-second time-out costs microseconds and every run with
// the same seed is identical. Game time is scaled by timeScale (0 freezes it); unscaled and real time
// are not.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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
  // Whether a player is at the controls (the window): full-screen ads then wait for their close button
  // instead of a simulated viewer.
  [[nodiscard]] virtual bool Interactive() const { return !IsVirtual(); }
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
  explicit VirtualClock(double step = 1.0 / 60.0, bool interactive = false)
      : _step(step), _interactive(interactive) {}
  // Elapsed time is ticks × step plus the frames given their own step in whole microseconds, so it never
  // drifts by float accumulation and a recorded run's times come back to the bit.
  // Kept from the last change: it is read many times a frame.
  double Elapsed() override { return _elapsed; }
  void Tick() override {
    if (_next) {
      _micros += *_next;
      _next.reset();
    } else {
      ++_ticks;
    }
    Recompute();
  }
  // The next frame's step, in microseconds, instead of the fixed step (a window's frame time, recorded or
  // replayed).
  void StepNextBy(int64_t micros) { _next = micros; }
  [[nodiscard]] std::optional<int64_t> nextStep() const { return _next; }
  // Microseconds given to frames of their own step so far.
  [[nodiscard]] int64_t steppedMicros() const { return _micros; }
  // Adds time outside the frame step (a long stall, used by tests of the dt cap).
  void Skip(double seconds) {
    _extra += seconds;
    Recompute();
  }
  [[nodiscard]] bool IsVirtual() const override { return true; }
  [[nodiscard]] bool Interactive() const override { return _interactive; }
  [[nodiscard]] double step() const { return _step; }

 private:
  double _step;
  bool _interactive;
  int64_t _ticks = 0;
  int64_t _micros = 0;
  std::optional<int64_t> _next;
  double _extra = 0;
  double _elapsed = 0;
  void Recompute() {
    _elapsed = static_cast<double>(_ticks) * _step + static_cast<double>(_micros) * 1e-6 + _extra;
  }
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
  // The wall-clock time at which a virtual clock's time 0 lies (the start of the run unless set: a
  // replay sets the recorded one, so its wall-clock times are the recording's).
  static WallTime WallClockStart();
  static void SetWallClockStart(WallTime start);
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
