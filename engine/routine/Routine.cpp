#include "engine/routine/Routine.h"

#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
// Waits compare times with a tolerance far below a frame so that a step of exactly 1/60 s ends a
// 1-second wait on frame 60, not 61.
constexpr double kEpsilon = 1e-6;

void Report(Routine::promise_type& p) {
  if (!p.error) return;
  try {
    std::rethrow_exception(p.error);
  } catch (const std::exception& e) {
    Log::Error(std::string("routine ended by an exception: ") + e.what());
  } catch (...) {
    Log::Error("routine ended by an unknown exception");
  }
  p.error = nullptr;
}
}  // namespace

void Routine::Start() {
  if (!_h || _h.done()) return;
  _h.resume();
  if (_h.done()) Report(_h.promise());
}

bool Routine::Tick() {
  if (!_h || _h.done()) return true;
  auto& p = _h.promise();
  if (p.child) {
    if (!p.child->Tick()) return false;
    p.child.reset();
  } else if (p.ready && !p.ready()) {
    return false;
  }
  p.ready = nullptr;
  _h.resume();
  if (_h.done()) {
    Report(p);
    return true;
  }
  return false;
}

bool Routine::Awaiter::await_suspend(Handle parent) {
  routine->Start();
  if (routine->Done()) return false;  // finished without waiting: the parent goes on at once
  parent.promise().child = std::make_unique<Routine>(std::move(*routine));
  return true;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
  const double start = Time::timeAsDouble();
  const double s = seconds;
  h.promise().ready = [start, s] { return Time::timeAsDouble() - start + kEpsilon >= s; };
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
  const double start = Time::realtimeSinceStartupAsDouble();
  const double s = seconds;
  h.promise().ready = [start, s] { return Time::realtimeSinceStartupAsDouble() - start + kEpsilon >= s; };
}

void NextFrame::await_suspend(Routine::Handle h) const {
  const int frame = Time::frameCount();
  h.promise().ready = [frame] { return Time::frameCount() > frame; };
}

}  // namespace engine
