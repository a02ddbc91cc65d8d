// One frame-rate measuring window: it starts when the record is made and measures frames per second of
// real time (not affected by the time scale) since then.
// Depends on: engine/time/Time.h.
#pragma once

namespace Zeltor::Api {

class FPSCounter {
 public:
  FPSCounter();  // the window starts now

  double startTime;       // real seconds since start at creation (double: a long run keeps its precision)
  float startFrameCount;  // the engine's frame counter at creation
  int fps = 0;            // the last GetFPS() value

  // floor(frames since creation / real seconds since creation), also stored in fps; 0 before any real
  // time has passed.
  int GetFPS();
  // Real seconds since creation.
  [[nodiscard]] float GetTime() const;
};

}  // namespace Zeltor::Api
