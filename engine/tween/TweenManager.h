// Runs every live tween once per frame (called by the frame loop after the routines). Game-time tweens
// advance by the scaled delta, so a time scale of 0 freezes them; unscaled tweens by the real delta.
// Tweens created during an update start on the next one; tweens killed during an update are dropped
// at its end, so callbacks may create and kill tweens freely. A throwing callback is logged and its
// tween killed; the other tweens still run. The engine's statics reset kills every tween silently.
// Main thread only, like everything that touches the scene.
#pragma once
#include <cstddef>
#include <string_view>

namespace engine {

class TweenManager {
 public:
  // Advances every tween by one frame; deltas in seconds (negative counts as 0).
  static void Update(float scaledDt, float unscaledDt);
  // Kills every tween (completing each first if asked); returns how many were alive.
  static int KillAll(bool complete = false);
  // Kills the tweens with this id (completing each first if asked); returns how many.
  static int Kill(std::string_view id, bool complete = false);
  // Whether a tween with this id is alive and playing.
  [[nodiscard]] static bool IsTweening(std::string_view id);
  // Live top-level tweens (playing, paused, or complete but kept), not yet started ones included.
  [[nodiscard]] static size_t ActiveCount();
};

}  // namespace engine
