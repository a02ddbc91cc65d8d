// A 4 × 4 float matrix acting on column vectors (p' = M · p), stored by columns. Products compose
// right to left: (A · B) · p applies B first.
#pragma once
#include <array>

#include "engine/core/Math.h"

namespace engine {

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vector4&) const = default;
};

struct Matrix4x4 {
  std::array<float, 16> m{};  // column-major: m[col * 4 + row]

  static constexpr Matrix4x4 identity() {
    Matrix4x4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
  }
  static constexpr Matrix4x4 FromColumns(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3) {
    Matrix4x4 r;
    r.SetColumn(0, c0);
    r.SetColumn(1, c1);
    r.SetColumn(2, c2);
    r.SetColumn(3, c3);
    return r;
  }

  [[nodiscard]] constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }
  constexpr float& operator()(int row, int col) { return m[col * 4 + row]; }
  [[nodiscard]] constexpr Vector4 GetColumn(int c) const {
    return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]};
  }
  constexpr void SetColumn(int c, Vector4 v) {
    m[c * 4] = v.x;
    m[c * 4 + 1] = v.y;
    m[c * 4 + 2] = v.z;
    m[c * 4 + 3] = v.w;
  }

  constexpr Matrix4x4 operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += (*this)(row, k) * o(k, col);
        r(row, col) = s;
      }
    return r;
  }
  constexpr Vector4 operator*(Vector4 v) const {
    return {(*this)(0, 0) * v.x + (*this)(0, 1) * v.y + (*this)(0, 2) * v.z + (*this)(0, 3) * v.w,
            (*this)(1, 0) * v.x + (*this)(1, 1) * v.y + (*this)(1, 2) * v.z + (*this)(1, 3) * v.w,
            (*this)(2, 0) * v.x + (*this)(2, 1) * v.y + (*this)(2, 2) * v.z + (*this)(2, 3) * v.w,
            (*this)(3, 0) * v.x + (*this)(3, 1) * v.y + (*this)(3, 2) * v.z + (*this)(3, 3) * v.w};
  }
  // An affine transform of a point (the last row is taken as (0, 0, 0, 1)).
  [[nodiscard]] constexpr Vector3 MultiplyPoint3x4(Vector3 p) const {
    const Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
    return {r.x, r.y, r.z};
  }
  // A direction: rotation and scale only.
  [[nodiscard]] constexpr Vector3 MultiplyVector(Vector3 v) const {
    const Vector4 r = *this * Vector4{v.x, v.y, v.z, 0};
    return {r.x, r.y, r.z};
  }
  constexpr bool operator==(const Matrix4x4&) const = default;
};

}  // namespace engine
