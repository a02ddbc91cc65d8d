// Bit-for-bit equality of floats and vectors, as integer compares: caches keyed on floats use it so that
// every change shows (a float compare takes -0 for 0 and never matches NaN) and the compare stays cheap.
#pragma once
#include <cstdint>

#include "engine/core/Compat.h"
#include "engine/core/Math.h"

namespace engine {

inline bool SameBits(float a, float b) { return BitCast<uint32_t>(a) == BitCast<uint32_t>(b); }
inline bool SameBits(Vector2 a, Vector2 b) { return BitCast<uint64_t>(a) == BitCast<uint64_t>(b); }
inline bool SameBits(const Vector3& a, const Vector3& b) {
  return SameBits(Vector2{a.x, a.y}, Vector2{b.x, b.y}) && SameBits(a.z, b.z);
}

}  // namespace engine
