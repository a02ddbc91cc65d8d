// Stand-in of the haptics library: the presets (light impact and the others), recorded in the haptics
// table of the record. Nothing vibrates on a desktop; the profile's "haptics.supported" tells whether the
// device would have. Safe from any thread.
// Depends on: sandbox (Dispatcher, Sandbox, record).
#pragma once
#include "engine/app/Haptics.h"

namespace sandbox {

// The engine's presets: one list for the game's call and its stand-in.
using engine::HapticPreset;

class Haptics {
 public:
  // Plays (records) a preset. Returns whether the device supports haptics.
  static bool PlayPreset(HapticPreset preset);
};

}  // namespace sandbox
