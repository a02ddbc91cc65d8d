/*
 * Checks how values are turned into JSON and read back, and two helpers for keyed containers.
 * JsonContractWriter gets its settings from Settings(): the resolver decides which members are
 * written, and the loop handling decides what happens when a value turns up again inside itself.
 * Vector2 exercises both, because its normalized member is another vector with the same members.
 * The last tests cover the text form of floats, and OrderedDictionary, whose insertion order must
 * survive writing, replacing and erasing.
 */
#include <gtest/gtest.h>

#include <map>

#include "common/services/IgnorePropertiesResolver.h"
#include "common/services/JsonContract.h"
#include "common/utils/OrderedDictionary.h"
#include "common/utils/Utilities.h"

using Brevant::Utils::OrderedDictionary;
using Brevant::Utils::Utilities;
using engine::Vector2;
using Zeltor::Common::FloatToJson;
using Zeltor::Common::IgnoreSpecifiedPropertiesResolver;
using Zeltor::Common::JsonContractWriter;
using Zeltor::Common::JsonMemberResolver;
using Zeltor::Common::JsonSerializerSettings;
using Zeltor::Common::JsonWriteError;
using Zeltor::Common::ReadVector2;
using Zeltor::Common::ReferenceLoopHandling;

using Json = nlohmann::ordered_json;

namespace {

// Returns the names in the order they were written. ordered_json keeps that order, while plain
// nlohmann::json would sort the keys and hide it.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

// A null resolver means that no member is filtered out.
JsonSerializerSettings Settings(std::shared_ptr<const JsonMemberResolver> resolver,
                                ReferenceLoopHandling loops) {
  JsonSerializerSettings s;
  s.ContractResolver = std::move(resolver);
  s.referenceLoopHandling = loops;
  return s;
}

TEST(IgnoreSpecifiedPropertiesResolver, VectorsLoseTheComputedMembersAndStillReadThem) {
  const auto ignore = std::make_shared<IgnoreSpecifiedPropertiesResolver>(
      std::vector<std::string>{"magnitude", "sqrMagnitude", "normalized"});
  JsonContractWriter filtered(Settings(ignore, ReferenceLoopHandling::Error));
  EXPECT_EQ(filtered.Serialize(Vector2(3, 4)), R"({"x":3.0,"y":4.0})");
  EXPECT_EQ(filtered.Serialize(Vector2(0, 0)), R"({"x":0.0,"y":0.0})");  // no loop: normalized is never built

  // Unfiltered, normalized is written as a vector that has a normalized member of its own. Ignore
  // lets the writing end where Error would throw.
  JsonContractWriter plain(Settings(nullptr, ReferenceLoopHandling::Ignore));
  const Json all = plain.ToJson(Vector2(3, 4));
  EXPECT_EQ(Keys(all), (std::vector<std::string>{"x", "y", "normalized", "magnitude", "sqrMagnitude"}));
  // The lengths 3 and 4 give exactly 5, so no tolerance is needed.
  EXPECT_EQ(all["magnitude"], 5.0);
  EXPECT_EQ(ReadVector2(all), Vector2(3, 4));  // the members it does not need are ignored
  // A missing component reads as 0. A component of the wrong type, or an array in place of the
  // object, throws instead of being converted.
  EXPECT_EQ(ReadVector2(Json::parse(R"({"y":2})")), Vector2(0, 2));
  EXPECT_THROW(ReadVector2(Json::parse(R"({"x":"1"})")), std::runtime_error);
  EXPECT_THROW(ReadVector2(Json::parse("[1,2]")), std::runtime_error);

  // Names are matched exactly: "Magnitude" is not "magnitude".
  IgnoreSpecifiedPropertiesResolver caseSensitive({"Magnitude"});
  EXPECT_FALSE(caseSensitive.CreateProperty({"magnitude", "Vector2"}).Ignored);
  EXPECT_TRUE(caseSensitive.CreateProperty({"Magnitude", "Vector2"}).Ignored);
}

TEST(JsonContractWriter, ARepeatedValueIsAnErrorOrLeftOutAsTheSettingsSay) {
  // The normalized form of the zero vector is the zero vector itself.
  JsonContractWriter strict(Settings(nullptr, ReferenceLoopHandling::Error));
  EXPECT_THROW(strict.ToJson(Vector2(0, 0)), JsonWriteError);
  JsonContractWriter lenient(Settings(nullptr, ReferenceLoopHandling::Ignore));
  // Only the repeated member is dropped. The two that follow it are still written.
  EXPECT_EQ(Keys(lenient.ToJson(Vector2(0, 0))),
            (std::vector<std::string>{"x", "y", "magnitude", "sqrMagnitude"}));
  // Serialize follows the repeat instead of stopping at it. The zero vector contains itself
  // without end, so maxDepth is what stops the descent, here with an error at 8.
  JsonSerializerSettings again = Settings(nullptr, ReferenceLoopHandling::Serialize);
  again.maxDepth = 8;
  JsonContractWriter repeat(again);
  EXPECT_THROW(repeat.ToJson(Vector2(0, 0)), JsonWriteError);  // bounded, never a stack overflow
}

TEST(JsonContractWriter, FloatsUseTheirShortestFormAndMapsKeepTheirOrder) {
  // Widening 0.6f to double and printing that would show 0.6000000238418579. The shortest digits
  // that still name the same float are used instead, and the 0.1f check reads such a value back
  // unchanged.
  EXPECT_EQ(FloatToJson(0.6f).dump(), "0.6");
  EXPECT_EQ(FloatToJson(-1.25f).dump(), "-1.25");
  EXPECT_EQ(static_cast<float>(FloatToJson(0.1f).get<double>()), 0.1f);
  // JSON has no infinity, so null takes its place.
  EXPECT_TRUE(FloatToJson(std::numeric_limits<float>::infinity()).is_null());
  OrderedDictionary<Vector2> parts;
  // Zeta goes in before Alpha, so a container that sorts its keys would fail the comparison below.
  parts["Zeta"] = {1, 2};
  parts["Alpha"] = {0.6f, 0};
  JsonContractWriter writer(Settings(std::make_shared<IgnoreSpecifiedPropertiesResolver>(
                                         std::vector<std::string>{"magnitude", "sqrMagnitude", "normalized"}),
                                     ReferenceLoopHandling::Ignore));
  EXPECT_EQ(writer.Serialize(parts), R"({"Zeta":{"x":1.0,"y":2.0},"Alpha":{"x":0.6,"y":0.0}})");
}

TEST(Utilities, AddOrReplaceAddsMissingKeysAndReplacesInPlace) {
  std::map<std::string, int> sorted;
  Utilities::AddOrReplace(sorted, std::string("a"), 1);
  // A plain insert would leave the 1 in place for a key that exists.
  Utilities::AddOrReplace(sorted, std::string("a"), 2);
  EXPECT_EQ(sorted, (std::map<std::string, int>{{"a", 2}}));

  OrderedDictionary<int> ordered;
  Utilities::AddOrReplace(ordered, "first", 1);
  Utilities::AddOrReplace(ordered, "second", 2);
  Utilities::AddOrReplace(ordered, "first", 3);
  ASSERT_EQ(ordered.size(), 2u);
  EXPECT_EQ(ordered.begin()->first, "first");  // replaced where it stood
  EXPECT_EQ(ordered.at("first"), 3);
  // Erasing the first entry must not spoil the lookup of the one behind it, which the next line
  // checks.
  EXPECT_EQ(ordered.erase("first"), 1u);
  EXPECT_EQ(ordered.at("second"), 2);
  EXPECT_FALSE(ordered.contains("first"));
  OrderedDictionary<int> copy;
  copy = ordered;  // assignable although its keys are const
  EXPECT_EQ(copy, ordered);
}

}  // namespace
