// An axis-aligned box in world space (centre and size), for bounds drawn as debug lines.
#pragma once
#include "engine/core/Math.h"

namespace engine {

struct Bounds {
  Vector3 center;
  Vector3 size;  // full edge lengths; extents are half of it

  constexpr Bounds() = default;
  constexpr Bounds(Vector3 c, Vector3 s) : center(c), size(s) {}
  [[nodiscard]] constexpr Vector3 extents() const { return size * 0.5f; }
  [[nodiscard]] constexpr Vector3 min() const { return center - extents(); }
  [[nodiscard]] constexpr Vector3 max() const { return center + extents(); }
  constexpr bool operator==(const Bounds&) const = default;
};

}  // namespace engine
