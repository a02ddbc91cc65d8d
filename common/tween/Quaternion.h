// A rotation as a unit quaternion, for the rotation steps that animate a quaternion (interpolated by
// spherical interpolation along the shorter arc). Euler angles are in degrees and follow the engine's
// convention: rotated about z first, then x, then y.
#pragma once
#include "engine/core/Math.h"
#include "engine/tween/TweenCore.h"

namespace Zeltor::Twindle {

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quaternion&) const = default;

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // The rotation of Euler angles in degrees.
  static Quaternion Euler(engine::Vector3 degrees);
  // Euler angles in degrees, each in [0, 360).
  [[nodiscard]] engine::Vector3 eulerAngles() const;
  // Spherical interpolation along the shorter arc; t clamped to 0..1, exact at both ends.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  // The angle between two rotations in degrees (0 for the same rotation, whatever the sign).
  static float Angle(Quaternion a, Quaternion b);
};

}  // namespace Zeltor::Twindle

// The tween engine interpolates quaternions by slerp.
template <>
struct engine::detail::TweenLerp<Zeltor::Twindle::Quaternion> {
  static Zeltor::Twindle::Quaternion Apply(const Zeltor::Twindle::Quaternion& a,
                                           const Zeltor::Twindle::Quaternion& b, float f) {
    return Zeltor::Twindle::Quaternion::Slerp(a, b, f);
  }
};
