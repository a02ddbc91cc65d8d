// Waiting for a tween in a routine: co_await engine::WaitForCompletion(tween);
// Resumes once the tween has completed or was killed.
#pragma once
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {

inline WaitUntil WaitForCompletion(Tween tween) {
  return WaitUntil([tween] { return tween.IsComplete() || !tween.IsActive(); });
}

}  // namespace engine
