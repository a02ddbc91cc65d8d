// A recorded position of a finger, pooled.
#pragma once
#include "common/touch/ZeltPool.h"
#include "engine/core/Math.h"

namespace Zeltor::ZeltTouch {

class ZeltSnapshot : public Common::ZeltPool<ZeltSnapshot> {
 public:
  float Age = 0;                   // seconds between the finger's birth and the snapshot
  engine::Vector2 ScreenPosition;  // pixels
  bool Interact = false;           // free for callers; never set by the touch component
};

}  // namespace Zeltor::ZeltTouch
