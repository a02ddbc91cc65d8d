// Haptic feedback: plays a named preset on the device. The call is recorded (tests, the sandbox report)
// and handed to a pluggable backend (the sandbox's haptics stand-in, a rumble device); without one it
// only records. Main thread.
// Depends on: engine/core (Statics).
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

namespace engine {

enum class HapticPreset {
  Selection,
  Success,
  Warning,
  Failure,
  LightImpact,
  MediumImpact,
  HeavyImpact,
  RigidImpact,
  SoftImpact,
};
const char* ToString(HapticPreset preset);

class Haptics {
 public:
  using Backend = std::function<void(HapticPreset)>;

  // Records the play and passes it to the backend.
  static void PlayPreset(HapticPreset preset);
  // Replaces the backend (nullptr: record only). Configuration: kept by a Statics reset.
  static void SetBackend(Backend backend);

  static constexpr size_t kMaxRecords = 1000;  // long simulations stay bounded

  // Plays since start (or the last Statics reset).
  [[nodiscard]] static int PlayCount();
  // The last kMaxRecords presets played, oldest first.
  [[nodiscard]] static std::vector<HapticPreset> played();
};

}  // namespace engine
