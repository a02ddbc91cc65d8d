// Debug and gizmo lines: world-space lines drawn over the screen through the main camera, after the
// world and the UI, while lines are visible (development builds by default; the game's debug mode may
// switch them). DebugDraw lines last a given time of real time (0: only the frame they are added in);
// Gizmos lines only the frame they are added in, so a component draws them every frame. Lines are kept
// while due whether drawn or not (headless, hidden), and dropped once they lapse. Main thread only.
#pragma once
#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct DebugLine {
  Vector3 from, to;
  Color color;
  bool gizmo = false;  // added through Gizmos
};

class DebugDraw {
 public:
  // A line from `from` to `to` (world units) for `duration` seconds of real time (0: this frame only).
  static void Line(Vector3 from, Vector3 to, Color color = Color::white(), float duration = 0);
  // Whether lines are drawn: as set, else the development-build flag. Reset with the process state.
  [[nodiscard]] static bool visible();
  static void SetVisible(std::optional<bool> visible);
  // The lines due in the current frame, in the order they were added.
  [[nodiscard]] static std::vector<DebugLine> Lines();
  static void Clear();

  static constexpr float LineWidth = 2.f;  // screen pixels
};

class Gizmos {
 public:
  // A line drawn in the current frame only.
  static void DrawLine(Vector3 from, Vector3 to, Color color = Color::white());
};

}  // namespace engine
