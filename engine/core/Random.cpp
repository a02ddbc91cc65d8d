/*
 * Implements the seeded generator and the process-wide stream built on it. Every Rng draw goes
 * through NextU32, which advances the state once; the integer and float conversions work on its 32
 * bits. Random forwards to one shared Rng under a mutex, and keeps the configured seed beside it
 * so that a reset can restart the sequence.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/core/Statics.h"

namespace engine {

// ---- Rng (PCG32, XSH-RR output)
// ----------------------------------------------------------------------------

Rng::Rng(uint64_t seed, uint64_t stream) { Seed(seed, stream); }

void Rng::Seed(uint64_t seed, uint64_t stream) {
  _state = 0;
  // The increment must be odd for the generator to reach its full period; the shift drops the top
  // bit of the stream id.
  _inc = (stream << 1u) | 1u;
  NextU32();
  _state += seed;
  NextU32();
}

uint64_t Rng::StreamOf(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  // Unsigned bytes keep the hash equal on platforms where char is signed.
  for (unsigned char ch : name) {
    hash ^= ch;
    hash *= 1099511628211ull;
  }
  return hash;
}

uint32_t Rng::NextU32() {
  const uint64_t old = _state;
  _state = old * 6364136223846793005ull + _inc;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  // Rotates right by rot; the mask turns a left shift of 32, undefined when rot is 0, into a shift
  // of 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Rng::Range(int minInclusive, int maxExclusive) {
  if (minInclusive == maxExclusive) return minInclusive;
  const bool reversed = maxExclusive < minInclusive;
  const int64_t low = reversed ? maxExclusive : minInclusive;
  const int64_t high = reversed ? minInclusive : maxExclusive;
  const auto span = static_cast<uint32_t>(high - low);  // at most 2^32 - 1
  // Lemire's multiply-and-reject: exact integer arithmetic, so every platform draws the same.
  uint64_t m = static_cast<uint64_t>(NextU32()) * span;
  auto fraction = static_cast<uint32_t>(m);
  if (fraction < span) {
    // This is 2^32 mod span, the count of surplus fractions to redraw. For span 6 it is 4, so
    // fractions 0 to 3 are rejected. The division is reached only when fraction < span.
    const uint32_t threshold = (0u - span) % span;
    while (fraction < threshold) {
      m = static_cast<uint64_t>(NextU32()) * span;
      fraction = static_cast<uint32_t>(m);
    }
  }
  const auto offset = static_cast<int64_t>(m >> 32u);
  // Range(5, 2) has span 3 and offsets 0 to 2, giving 5, 4 or 3.
  return static_cast<int>(reversed ? high - offset : low + offset);
}

float Rng::Value() {
  return static_cast<float>(NextU32() >> 8u) / 16777215.0f;
}  // 2^24 - 1: the top is 1 exactly

float Rng::Range(float minInclusive, float maxInclusive) {
  // Also needed by std::clamp below, which requires ordered bounds.
  if (minInclusive > maxInclusive) std::swap(minInclusive, maxInclusive);
  const double t = Value();
  // Separate statements: a compiler may fuse a*b+c within one expression, which would round differently
  // on platforms with FMA.
  const double span = static_cast<double>(maxInclusive) - static_cast<double>(minInclusive);
  const double scaled = t * span;
  const auto result = static_cast<float>(static_cast<double>(minInclusive) + scaled);
  return std::clamp(result, minInclusive, maxInclusive);
}

// ---- Random ---------------------------------------------------------------------------------------------

namespace {
struct Global {
  std::mutex mutex;
  uint64_t seed = Random::DEFAULT_SEED;
  Rng rng{Random::DEFAULT_SEED};
};
Global& global() {
  static Global g;
  return g;
}
}  // namespace

FACEDROP_ON_RESET(Random) {
  auto& g = global();
  std::lock_guard lock(g.mutex);
  g.rng.Seed(g.seed);
}

void Random::SetSeed(uint64_t seed) {
  auto& g = global();
  std::lock_guard lock(g.mutex);
  g.seed = seed;
  g.rng.Seed(seed);
}

uint64_t Random::Seed() {
  auto& g = global();
  std::lock_guard lock(g.mutex);
  return g.seed;
}

void Random::InitState(uint64_t seed) {
  auto& g = global();
  std::lock_guard lock(g.mutex);
  g.rng.Seed(seed);
}

// Leaves the shared generator untouched. Each call starts the named sequence afresh, so keep the
// returned Rng rather than asking again.
Rng Random::Stream(std::string_view name) { return Rng(Seed(), Rng::StreamOf(name)); }

int Random::Range(int minInclusive, int maxExclusive) {
  auto& g = global();
  std::lock_guard lock(g.mutex);
  return g.rng.Range(minInclusive, maxExclusive);
}

float Random::Range(float minInclusive, float maxInclusive) {
  auto& g = global();
  std::lock_guard lock(g.mutex);
  return g.rng.Range(minInclusive, maxInclusive);
}

float Random::value() {
  auto& g = global();
  std::lock_guard lock(g.mutex);
  return g.rng.Value();
}

}  // namespace engine
