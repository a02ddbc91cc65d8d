// Arrows drawn as gizmo lines (this frame) or debug lines (for a time): a ray from `pos` along `direction`
// and two head strokes from its tip, each arrowHeadLength long and turned arrowHeadAngle degrees to
// either side of the reversed direction about the direction's own vertical axis (as a camera looking
// along the direction sees its up axis). Namespace Brevant::Utils.
// Depends on: engine/render/DebugDraw.h.
#pragma once
#include "engine/core/Math.h"

namespace Brevant::Utils {

class DrawArrow {
 public:
  static constexpr float DefaultHeadLength = 0.25f;  // world units
  static constexpr float DefaultHeadAngle = 20.f;    // degrees

  static void ForGizmo(engine::Vector3 pos, engine::Vector3 direction,
                       float arrowHeadLength = DefaultHeadLength, float arrowHeadAngle = DefaultHeadAngle);
  static void ForGizmo(engine::Vector3 pos, engine::Vector3 direction, engine::Color color,
                       float arrowHeadLength = DefaultHeadLength, float arrowHeadAngle = DefaultHeadAngle);
  // Debug lines last one frame.
  static void ForDebug(engine::Vector3 pos, engine::Vector3 direction,
                       float arrowHeadLength = DefaultHeadLength, float arrowHeadAngle = DefaultHeadAngle);
  static void ForDebug(engine::Vector3 pos, engine::Vector3 direction, engine::Color color,
                       float arrowHeadLength = DefaultHeadLength, float arrowHeadAngle = DefaultHeadAngle);

  // The two head strokes' directions (unit length): right, then left.
  struct Head {
    engine::Vector3 right, left;
  };
  static Head HeadDirections(engine::Vector3 direction, float arrowHeadAngle);
};

}  // namespace Brevant::Utils
