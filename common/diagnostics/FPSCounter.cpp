#include "common/diagnostics/FPSCounter.h"

#include <cmath>

#include "engine/time/Time.h"

namespace Zeltor::Api {

FPSCounter::FPSCounter()
    : startTime(engine::Time::realtimeSinceStartupAsDouble()),
      startFrameCount(static_cast<float>(engine::Time::frameCount())) {}

int FPSCounter::GetFPS() {
  const float elapsed = GetTime();
  // A window of no time has no rate (the quotient would be infinite).
  fps = elapsed > 0 ? static_cast<int>(std::floor(
                          (static_cast<float>(engine::Time::frameCount()) - startFrameCount) / elapsed))
                    : 0;
  return fps;
}

float FPSCounter::GetTime() const {
  return static_cast<float>(engine::Time::realtimeSinceStartupAsDouble() - startTime);
}

}  // namespace Zeltor::Api
