#include "common/tween/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace Zeltor::Twindle {
namespace {

Quaternion Multiply(Quaternion a, Quaternion b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion AxisAngle(float ax, float ay, float az, float degrees) {
  const float h = degrees * engine::Mathf::Deg2Rad * 0.5f;
  const float s = std::sin(h);
  return {ax * s, ay * s, az * s, std::cos(h)};
}

float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.f);
  if (d < 0) d += 360.f;
  return d >= 360.f ? 0.f : d;
}

float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

}  // namespace

Quaternion Quaternion::Euler(engine::Vector3 d) {
  // z first, then x, then y: q = qy * qx * qz.
  return Multiply(Multiply(AxisAngle(0, 1, 0, d.y), AxisAngle(1, 0, 0, d.x)), AxisAngle(0, 0, 1, d.z));
}

engine::Vector3 Quaternion::eulerAngles() const {
  // Inverse of Euler() for the z-x-y order.
  const float sinX = std::clamp(2.f * (w * x - y * z), -1.f, 1.f);
  float ex, ey, ez;
  if (std::fabs(sinX) > 0.99999f) {  // gimbal lock: put all of the remaining turn into y
    ex = std::copysign(90.f, sinX);
    ey = std::atan2(2.f * (x * z - w * y), 1.f - 2.f * (y * y + z * z)) * engine::Mathf::Rad2Deg;
    ey = -ey;
    ez = 0;
  } else {
    ex = std::asin(sinX) * engine::Mathf::Rad2Deg;
    ey = std::atan2(2.f * (x * z + w * y), 1.f - 2.f * (x * x + y * y)) * engine::Mathf::Rad2Deg;
    ez = std::atan2(2.f * (x * y + w * z), 1.f - 2.f * (x * x + z * z)) * engine::Mathf::Rad2Deg;
  }
  return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = engine::Mathf::Clamp01(t);
  if (t <= 0) return a;
  if (t >= 1) return b;
  float cosTheta = Dot(a, b);
  if (cosTheta < 0) {  // the shorter arc
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  float wa, wb;
  if (cosTheta > 0.9995f) {  // nearly the same: linear, then normalised
    wa = 1 - t;
    wb = t;
  } else {
    const float theta = std::acos(cosTheta);
    const float s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  Quaternion q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
  const float n = std::sqrt(Dot(q, q));
  return n > 0 ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : identity();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // From the relative rotation's vector and scalar parts: exact near 0, where acos of the dot is not.
  const Quaternion r = Multiply({-a.x, -a.y, -a.z, a.w}, b);
  const float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return 2.f * std::atan2(v, std::fabs(r.w)) * engine::Mathf::Rad2Deg;
}

}  // namespace Zeltor::Twindle
