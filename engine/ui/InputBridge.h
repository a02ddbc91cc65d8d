// Connects the per-frame input snapshot to the UI event system (touches by finger id, mouse button 0
// as pointer -1, the wheel as scroll) and the back key to the top screen. Installed by the runtime.
#pragma once
#include "engine/core/Event.h"

namespace engine {
class World;

class UIInputBridge {
 public:
  [[nodiscard]] static Subscription Install(World& world);
  // One frame's work (after the input poll).
  static void Pump();
};

}  // namespace engine
