/*
 * Runs the endless sampling loop, which writes each result into samples shared with the FPSDevide
 * object.
 */
#include "common/diagnostics/FPSDevide.h"

#include <algorithm>

#include "common/diagnostics/FPSCounter.h"

namespace Zeltor::Api {

namespace {

// A template because FPSDevide::Samples is private and cannot be named here; GetFPS() lets the
// compiler deduce it.
template <typename Samples>
engine::Routine Co_Sample(std::shared_ptr<Samples> samples) {
  for (;;) {
    FPSCounter counter;
    co_await engine::WaitForSecondsRealtime(1.f);
    samples->fps = counter.GetFPS();
    samples->highest = std::max(samples->highest, samples->fps);
    samples->lowest = std::min(samples->lowest, samples->fps);
  }
}

}  // namespace

FPSDevide::FPSDevide() : _samples(std::make_shared<Samples>()) {}

engine::Routine FPSDevide::GetFPS() const { return Co_Sample(_samples); }

}  // namespace Zeltor::Api
