/*
 * Pins the random number generator to exact outputs, because seeded runs must repeat bit for bit.
 * Some tests drive a generator object directly; others go through the static functions, which
 * share one game stream whose seed is global state. The fixture therefore resets that state around
 * each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "engine/core/Random.h"
#include "engine/core/Statics.h"

using engine::Random;
using engine::Rng;

namespace {

class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Statics::ResetAll(); }
  void TearDown() override {
    // A reset returns to the configured seed, not to the default one. Without this line a seed
    // such as 12345 would leak into later tests in the same process.
    Random::SetSeed(Random::DEFAULT_SEED);
    engine::Statics::ResetAll();
  }
};

TEST_F(RandomTest, GeneratorMatchesThePublishedPcg32Sequence) {
  // Reference output of PCG32 for seed 42, stream 54: the same bits on every platform and library.
  Rng rng(42, 54);
  const std::array<uint32_t, 6> expected = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                            0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (uint32_t value : expected) EXPECT_EQ(rng.NextU32(), value);
}

TEST_F(RandomTest, SameSeedGivesTheSameDrawsAndResetReturnsToTheConfiguredSeed) {
  Random::SetSeed(12345);
  std::vector<int> ints;
  // All eight draws come from one stream, so their order is part of the expectation: six integers,
  // then the ranged float, then the plain value.
  for (int i = 0; i < 6; ++i) ints.push_back(Random::Range(0, 100));
  const float f = Random::Range(1.0f, 2.0f);
  const float v = Random::value();
  // Fixed expectations: a change of algorithm or conversion would change every seeded run.
  EXPECT_EQ(ints, (std::vector<int>{7, 59, 35, 52, 7, 0}));
  EXPECT_EQ(f, 1.98749065f);
  EXPECT_EQ(v, 0.123123355f);

  Random::InitState(999);  // a one-off re-seed...
  const int other = Random::Range(0, 1000000);
  engine::Statics::ResetAll();  // ...is forgotten by a reset, which goes back to the configured seed
  EXPECT_EQ(Random::Range(0, 100), ints[0]);
  Random::InitState(999);
  EXPECT_EQ(Random::Range(0, 1000000), other);
}

TEST_F(RandomTest, RangesKeepTheirBounds) {
  Rng rng(7);
  std::array<int, 3> counts{};
  for (int i = 0; i < 30000; ++i) {
    const int r = rng.Range(0, 3);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 3);
    ++counts[static_cast<size_t>(r)];
    const int reversed = rng.Range(10, 5);  // (5, 10]
    ASSERT_GT(reversed, 5);
    ASSERT_LE(reversed, 10);
    const float x = rng.Range(-1.5f, 2.5f);
    ASSERT_GE(x, -1.5f);
    ASSERT_LE(x, 2.5f);
    const float value = rng.Value();
    ASSERT_GE(value, 0.0f);
    ASSERT_LE(value, 1.0f);
  }
  // 30,000 draws over three values give 10,000 each, with a standard deviation near 82. A margin
  // of 400 is almost five deviations, and the fixed seed makes the counts repeatable.
  for (int c : counts) EXPECT_NEAR(c, 10000, 400);
  EXPECT_EQ(rng.Range(4, 4), 4);
  EXPECT_EQ(rng.Range(3.0f, 3.0f), 3.0f);
  const float swapped = rng.Range(2.0f, 1.0f);
  EXPECT_TRUE(swapped >= 1.0f && swapped <= 2.0f);
  for (int i = 0; i < 100; ++i) {
    (void)rng.Range(INT_MIN, INT_MAX);  // full span: no overflow (UBSan)
    // The span is 6.8e38, beyond the largest float (about 3.4e38), so a plain max minus min in
    // float would become infinity.
    const float wide = rng.Range(-3.4e38f, 3.4e38f);
    ASSERT_TRUE(wide >= -3.4e38f && wide <= 3.4e38f);
  }
}

TEST_F(RandomTest, NamedStreamsAreIndependentOfTheGameStream) {
  Random::SetSeed(5);
  const int firstGameDraw = Random::Range(0, 1 << 30);
  Random::SetSeed(5);
  Rng a = Random::Stream("sandbox.mediation");
  Rng b = Random::Stream("sandbox.analytics");
  Rng a2 = Random::Stream("sandbox.mediation");
  for (int i = 0; i < 10; ++i) (void)a.NextU32();
  EXPECT_EQ(Random::Range(0, 1 << 30), firstGameDraw);  // service draws never shift the game's
  // Bringing a2 level with a shows that the name alone fixes the sequence: creating b and drawing
  // from the game stream in between changed nothing.
  for (int i = 0; i < 10; ++i) (void)a2.NextU32();
  EXPECT_EQ(a.NextU32(), a2.NextU32());
  EXPECT_NE(Random::Stream("sandbox.mediation").NextU32(), b.NextU32());
}

}  // namespace
