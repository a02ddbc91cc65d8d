// Random numbers that are the same on every platform and standard library: a PCG32 generator with our
// own integer and float conversions (no std::uniform_*_distribution, whose output differs between
// libraries). `Random` is the game's process-wide stream; `Rng` is an independent stream for services
// (sandbox, simulator) so that their draws never shift the game's.
// Depends on: engine/core/Statics.
#pragma once
#include <cstdint>
#include <string_view>

namespace engine {

class Rng {
 public:
  // Same (seed, stream) → same sequence. Different streams of one seed are independent.
  explicit Rng(uint64_t seed = 0, uint64_t stream = 0);
  void Seed(uint64_t seed, uint64_t stream = 0);
  // A stable stream id for a name (FNV-1a), e.g. Rng(seed, Rng::StreamOf("sandbox.mediation")).
  static uint64_t StreamOf(std::string_view name);

  uint32_t NextU32();
  // Uniform in [minInclusive, maxExclusive), unbiased; min when the range is empty; when max < min,
  // uniform in (max, min].
  int Range(int minInclusive, int maxExclusive);
  // Uniform in [min, max] (bounds swapped when min > max).
  float Range(float minInclusive, float maxInclusive);
  // Uniform in [0, 1], both ends included, in steps of 2^-24.
  float Value();

 private:
  uint64_t _state = 0;
  uint64_t _inc = 1;
};

class Random {
 public:
  // Seed of a run that configures none (headless runs, tests), so that every such run is identical.
  static constexpr uint64_t DEFAULT_SEED = 20240531;

  // Configured seed (--seed): re-seeds now and after every Statics reset. Default: DEFAULT_SEED.
  static void SetSeed(uint64_t seed);
  static uint64_t Seed();
  // Re-seeds now only; a reset goes back to the configured seed.
  static void InitState(uint64_t seed);
  // An independent generator derived from the configured seed and a stream name.
  static Rng Stream(std::string_view name);

  // Same contracts as Rng. Thread-safe, though only main-thread draws are reproducible.
  static int Range(int minInclusive, int maxExclusive);
  static float Range(float minInclusive, float maxInclusive);
  static float value();
};

}  // namespace engine
