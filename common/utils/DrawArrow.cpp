#include "common/utils/DrawArrow.h"

#include <cmath>

#include "engine/render/DebugDraw.h"

namespace Brevant::Utils {

using engine::Vector3;

namespace {

Vector3 Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Each line of the arrow: the shaft, then the two strokes from its tip.
template <typename DrawLine>
void Draw(Vector3 pos, Vector3 direction, float length, float angle, DrawLine line) {
  const Vector3 tip = pos + direction;
  const DrawArrow::Head head = DrawArrow::HeadDirections(direction, angle);
  line(pos, tip);
  line(tip, tip + head.right * length);
  line(tip, tip + head.left * length);
}

}  // namespace

DrawArrow::Head DrawArrow::HeadDirections(Vector3 direction, float arrowHeadAngle) {
  // The frame of a look rotation along the direction with the world's up: forward f, right r.
  Vector3 f{0, 0, 1}, r{1, 0, 0};
  if (direction.sqrMagnitude() > 1e-12f) {
    f = direction / direction.magnitude();
    const Vector3 side = Cross({0, 1, 0}, f);
    // Straight up or down the world's up: the look rotation keeps the x axis as its right.
    r = side.sqrMagnitude() > 1e-12f ? side / side.magnitude() : Vector3{1, 0, 0};
  }
  // Euler(0, 180 ± angle, 0) applied to forward, in that frame: r·sin + f·cos of the turned angle.
  const float a = arrowHeadAngle * engine::Mathf::Deg2Rad;
  const float s = std::sin(a), c = std::cos(a);
  return {r * -s + f * -c, r * s + f * -c};
}

void DrawArrow::ForGizmo(Vector3 pos, Vector3 direction, float length, float angle) {
  ForGizmo(pos, direction, engine::Color::white(), length, angle);
}

void DrawArrow::ForGizmo(Vector3 pos, Vector3 direction, engine::Color color, float length, float angle) {
  Draw(pos, direction, length, angle, [&](Vector3 a, Vector3 b) { engine::Gizmos::DrawLine(a, b, color); });
}

void DrawArrow::ForDebug(Vector3 pos, Vector3 direction, float length, float angle) {
  ForDebug(pos, direction, engine::Color::white(), length, angle);
}

void DrawArrow::ForDebug(Vector3 pos, Vector3 direction, engine::Color color, float length, float angle) {
  Draw(pos, direction, length, angle, [&](Vector3 a, Vector3 b) { engine::DebugDraw::Line(a, b, color); });
}

}  // namespace Brevant::Utils
