// A rate-limited haptics call: at most one preset every DELAY_HAPTIC_SECOND of game time, and none
// while the settings store's vibration switch holds 0 (an absent switch counts as on).
// Depends on: engine haptics, prefs, time.
#pragma once
#include "engine/app/Haptics.h"

namespace shell {

class VibrationController {
 public:
  static constexpr float DELAY_HAPTIC_SECOND = 0.1005f;
  // Game time before which no haptic plays (0 at start; reset with the engine's statics).
  static float nextTimePlay;

  static void PlayByPreset(engine::HapticPreset type);
};

}  // namespace shell
