// An animation controller asset (a stage asset's gameplayAnim, "Animations/Faces/...") through its JSON
// parser, then every track sampled across its state, as the animator plays it.
#include "engine/anim/AnimatorController.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  const auto controller = engine::AnimatorController::FromJson(fuzz::Text(data, size), "fuzz");
  if (!controller) return 0;
  for (const auto& state : controller->states())
    for (const auto& track : state.tracks)
      for (float t : {-1.f, 0.f, state.length * 0.5f, state.length, state.length + 1.f})
        (void)track.Evaluate(t);
  return 0;
}
