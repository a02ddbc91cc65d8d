/*
 * Checks the static helpers of CommonFunctions: lookups with a fallback, random choice and
 * shuffling, text markup, angles, layer masks, logging and object persistence. Many helpers report
 * bad input through the engine log rather than by failing, so these tests create a TestWorld and
 * read its log next to the returned value. The log accumulates, so it is cleared wherever a check
 * must concern one call alone. The markup and angle tests need neither log nor objects and run
 * without a world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "common/utils/CommonFunctions.h"
#include "common/utils/OrderedDictionary.h"
#include "engine/core/GameObject.h"
#include "engine/testing/TestWorld.h"

using Brevant::Utils::OrderedDictionary;

using Brevant::Utils::CommonFunctions;
using engine::Vector3;

namespace {
// The helper appends the index it was asked for, not the one it fell back to, so the tests add the
// requested number to this prefix.
const std::string OUT_OF_BOUND = "Error: array out of bound, index ";
}

// An index past the end gives the last element and a negative one the first. Index 3 is the
// boundary for three elements: it equals the size, so it already counts as out of range and is
// logged.
TEST(CommonFunctions, GetIndexOrHighestFallsBackToTheNearestEndAndLogs) {
  engine::testing::TestWorld w;
  const std::vector<std::string> list{"a", "b", "c"};
  struct Case {
    int index;
    std::string expected;
    bool logs;
  };
  for (const Case& c :
       {Case{0, "a", false}, {2, "c", false}, {7, "c", true}, {3, "c", true}, {-2, "a", true}}) {
    w.ClearLog();
    EXPECT_EQ(CommonFunctions::GetIndexOrHighest(list, c.index, true, "none"), c.expected) << c.index;
    EXPECT_EQ(w.LogContains(OUT_OF_BOUND + std::to_string(c.index), engine::LogLevel::Error), c.logs)
        << c.index;
  }
  w.ClearLog();
  // With no element to fall back to, the last argument is returned, and even index 0 is reported
  // as out of bound.
  EXPECT_EQ(CommonFunctions::GetIndexOrHighest(std::vector<std::string>{}, 0, true, "none"), "none");
  EXPECT_TRUE(w.LogContains(OUT_OF_BOUND + "0"));
  w.ClearLog();
  EXPECT_EQ(CommonFunctions::GetIndexOrHighest(list, 9, false, "none"), "c");
  EXPECT_TRUE(w.log().empty());  // showError false: silent

  const std::array<int, 2> array{4, 5};
  EXPECT_EQ(CommonFunctions::GetIndexOrHighest(array, 5, false, 0), 5);
}

TEST(CommonFunctions, GetArrayStartAtOneIsOneBasedAndAlwaysLogsABadId) {
  engine::testing::TestWorld w;
  const std::vector<int> list{10, 20, 30};
  EXPECT_EQ(CommonFunctions::GetArrayStartAtOne(list, 1), 10);
  EXPECT_EQ(CommonFunctions::GetArrayStartAtOne(list, 3), 30);
  EXPECT_TRUE(w.log().empty());
  // Id 0 becomes index -1, which falls back to the first element. The log names the converted
  // index, not the id.
  EXPECT_EQ(CommonFunctions::GetArrayStartAtOne(list, 0), 10);
  EXPECT_TRUE(w.LogContains(OUT_OF_BOUND + "-1", engine::LogLevel::Error));
  EXPECT_EQ(CommonFunctions::GetArrayStartAtOne(std::vector<int>{}, 1), 0);  // the type's default
}

// A missing key gives the value type's default, an empty string or 0, which looks the same as a
// stored one; the log entry, written only when the third argument is true, tells them apart.
TEST(CommonFunctions, GetDictGivesTheDefaultForAMissingKey) {
  engine::testing::TestWorld w;
  const std::map<int, std::string> dict{{1, "one"}};
  EXPECT_EQ(CommonFunctions::GetDict(dict, 1, true), "one");
  EXPECT_EQ(CommonFunctions::GetDict(dict, 2, false), "");
  EXPECT_TRUE(w.log().empty());
  EXPECT_EQ(CommonFunctions::GetDict(dict, 42, true), "");
  EXPECT_TRUE(w.LogContains("Error: dictionary does not contain index 42", engine::LogLevel::Error));
  const std::map<std::string, int> named{{"a", 1}};
  EXPECT_EQ(CommonFunctions::GetDict(named, std::string("zz"), true), 0);
  EXPECT_TRUE(w.LogContains("Error: dictionary does not contain index zz"));
}

TEST(CommonFunctions, GetRandomReachesEveryElementAndRefusesAnEmptyList) {
  engine::testing::TestWorld w;
  const std::vector<int> list{1, 2, 3};
  std::set<int> seen;
  // With even draws, the chance of missing one of three elements in 200 tries is about 3 ×
  // (2/3)^200, far too small to make the test unsteady.
  for (int i = 0; i < 200; ++i) seen.insert(CommonFunctions::GetRandom(list));
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
  // Unlike the index lookups, there is no fallback here: an empty list throws.
  EXPECT_THROW(CommonFunctions::GetRandom(std::vector<int>{}), std::out_of_range);
}

TEST(CommonFunctions, ShuffleIsAPermutationAndLeavesTinyListsAlone) {
  engine::testing::TestWorld w;
  std::vector<int> empty, one{7};
  CommonFunctions::Shuffle(empty);
  CommonFunctions::Shuffle(one);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(one, std::vector<int>{7});

  std::vector<int> base(20);
  std::iota(base.begin(), base.end(), 0);
  std::vector<int> a = base, b = base;
  // Two generators with the same seed make the result repeatable, so the comparison with base
  // below cannot fail by chance.
  engine::Rng r1(5), r2(5);
  CommonFunctions::Shuffle(a, &r1);
  CommonFunctions::Shuffle(b, &r2);
  EXPECT_EQ(a, b);  // the same generator state gives the same order
  EXPECT_NE(a, base);
  // Must come after the order checks, since sorting destroys the shuffled order. Equality with
  // base then proves that no element was lost or doubled.
  std::sort(a.begin(), a.end());
  EXPECT_EQ(a, base);

  // Every arrangement of three is reachable (a shuffle that never moves the last element would fail).
  std::set<std::vector<int>> orders;
  // With even shuffles, the chance that 300 runs miss one of the six orders is about 6 ×
  // (5/6)^300, so a missing order points to the algorithm.
  for (int i = 0; i < 300; ++i) {
    std::vector<int> three{1, 2, 3};
    CommonFunctions::Shuffle(three);
    orders.insert(three);
  }
  EXPECT_EQ(orders.size(), 6u);
}

// This overload returns a new dictionary, while the vector one shuffles in place. Equal sizes
// together with every source pair being found rule out extra entries; the final inequality can
// then only come from the order, which OrderedDictionary's comparison takes into account.
TEST(CommonFunctions, DictionaryShuffleKeepsEveryPairAndTheSource) {
  engine::testing::TestWorld w;
  OrderedDictionary<int> source;
  for (int i = 0; i < 12; ++i) source.insert_or_assign("k" + std::to_string(i), i);
  const OrderedDictionary<int> copy = source;
  const OrderedDictionary<int> shuffled = CommonFunctions::Shuffle(source);
  EXPECT_EQ(source, copy);
  ASSERT_EQ(shuffled.size(), source.size());
  for (const auto& [key, value] : source) EXPECT_EQ(shuffled.at(key), value);
  EXPECT_NE(shuffled, source);  // 12! orders: the same one is a fault, not luck
}

TEST(CommonFunctions, HighlightTextTurnsBracketsIntoColourTags) {
  EXPECT_EQ(CommonFunctions::HighlightText("Level [3] cleared", "#FF0000"),
            "Level <color=#FF0000>3</color> cleared");
  EXPECT_EQ(CommonFunctions::HighlightText("no brackets", "#FF0000"), "no brackets");
  // Each closing bracket ends its own tag. Matching from the first opening to the last closing
  // bracket would give one tag around "a][b". The colour is inserted as passed, whether a name or
  // a hex code.
  EXPECT_EQ(CommonFunctions::HighlightText("[a][b]", "red"), "<color=red>a</color><color=red>b</color>");
}

// The expected values follow from the unsigned angle between the vectors, taken from 360 when the
// target's x is negative. From (1, 0) to (-1, -1) that angle is 135, giving 225; to (0, -1) it is
// 90 and stays 90, because x is not negative.
TEST(CommonFunctions, GetAngle360MirrorsByTheTargetsSideOfTheXAxis) {
  struct Case {
    Vector3 from, to;
    float expected;
  };
  for (const Case& c : {Case{{1, 0, 0}, {0, 1, 0}, 90},
                        {{1, 0, 0}, {0, -1, 0}, 90},
                        {{1, 0, 0}, {-1, -1, 0}, 225},
                        {{1, 0, 0}, {1, 1, 0}, 45},
                        {{1, 0, 0}, {-1, 0, 0}, 180},
                        {{0, 1, 0}, {-1, 0, 0}, 270}})
    EXPECT_NEAR(CommonFunctions::GetAngle360(c.from, c.to), c.expected, 1e-3f)
        << c.to.x << "," << c.to.y << " from " << c.from.x << "," << c.from.y;
}

TEST(CommonFunctions, LayerMasks) {
  engine::testing::TestWorld w;
  EXPECT_EQ(CommonFunctions::LayerMaskToLayer(32), 5);
  EXPECT_EQ(CommonFunctions::LayerMaskToLayer(48), 4);  // 0b110000: the lowest set bit
  EXPECT_EQ(CommonFunctions::LayerMaskToLayer(0b101000), 3);
  EXPECT_EQ(CommonFunctions::LayerMaskToLayer(1u << 31), 31);
  EXPECT_FALSE(w.LogContains("Invalid LayerMask."));
  // An empty mask also gives 0, the same as a mask for layer 0, so only the log entry marks it as
  // invalid.
  EXPECT_EQ(CommonFunctions::LayerMaskToLayer(0), 0);
  EXPECT_TRUE(w.LogContains("Invalid LayerMask.", engine::LogLevel::Error));

  engine::GameObject* go = engine::GameObject::Create("o");
  // Includes both ends of the 32-bit range; the shift to bit 31 needs the unsigned literal.
  const engine::LayerMask mask = (1u << 0) | (1u << 5) | (1u << 31);
  for (int layer = 0; layer < 32; ++layer) {
    go->SetLayer(layer);
    EXPECT_EQ(CommonFunctions::IsInLayerMask(go, mask), layer == 0 || layer == 5 || layer == 31) << layer;
  }
  // A null object belongs to no layer, even when the mask contains all of them.
  EXPECT_FALSE(CommonFunctions::IsInLayerMask(nullptr, engine::Layers::Everything));
}

TEST(CommonFunctions, LogElementsLogsAHeaderThenEachElement) {
  engine::testing::TestWorld w;
  CommonFunctions::LogElements(std::vector<float>{1.5f, 2.f});
  const auto log = w.log();
  // ASSERT stops the test here if the count is wrong, before the log is indexed below.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].message, "Begin List");
  EXPECT_EQ(log[1].message, "1.5");
  EXPECT_EQ(log[2].message, "2");
}

// Only the child is kept across scene loads. It leaves its parent, which must remain an ordinary
// object of its scene.
TEST(CommonFunctions, SetRootThenDontDestroyDetachesAndKeepsTheObject) {
  engine::testing::TestWorld w;
  engine::GameObject* parent = engine::GameObject::Create("parent");
  engine::GameObject* child = engine::GameObject::Create("child", parent->transform());
  CommonFunctions::SetRootThenDontDestroy(child);
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_TRUE(child->survivesSceneLoads());
  EXPECT_FALSE(parent->survivesSceneLoads());
}
