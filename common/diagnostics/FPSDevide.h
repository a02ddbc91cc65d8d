// A frame-rate sampler: its routine measures the whole frames per second over each second of real time,
// forever, and keeps the last, highest and lowest samples. Start the routine on a component (it stops
// with it); copies of a sampler share its samples, and the routine keeps them alive on its own.
//
//   FPSDevide sampler;
//   host->StartCoroutine(sampler.GetFPS());
//   ... sampler.Fps(), sampler.LowestFps() ...
// Depends on: engine/routine, common/diagnostics/FPSCounter.h.
#pragma once
#include <memory>

#include "engine/routine/Routine.h"

namespace Zeltor::Api {

class FPSDevide {
 public:
  FPSDevide();

  [[nodiscard]] int Fps() const { return _samples->fps; }             // last sample, 0 before the first
  [[nodiscard]] int HighestFps() const { return _samples->highest; }  // 0 before the first sample
  [[nodiscard]] int LowestFps() const { return _samples->lowest; }    // 1000 before the first sample

  // The sampling routine: a fresh one-second window, a wait of one real second, one sample; forever.
  [[nodiscard]] engine::Routine GetFPS() const;

 private:
  struct Samples {
    int fps = 0;
    int highest = 0;
    int lowest = 1000;
  };
  std::shared_ptr<Samples> _samples;
};

}  // namespace Zeltor::Api
