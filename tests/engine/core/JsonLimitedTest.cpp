/*
 * Checks the depth limit on JSON input at both levels: the bracket counter that scans raw text,
 * and the parse function, which must refuse text that is too deep with the same exception type as
 * malformed text.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/JsonLimited.h"

namespace {

// Nested(3) gives "[[[]]]", valid JSON as deep as the argument, so 256 and 257 fall on either side
// of the limit.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonLimitedTest, CountsOnlyBracketsOutsideStrings) {
  struct Case {
    std::string text;
    int maxDepth;
    bool within;
  };
  const Case cases[] = {
      {"{}", 1, true},
      {"{\"a\":[1]}", 1, false},
      {"{\"a\":[1]}", 2, true},
      {Nested(256), 256, true},
      {Nested(257), 256, false},
      {"[\"[[[[[[\"]", 1, true},      // brackets inside a string
      {"[\"\\\"[[[[\"]", 1, true},    // an escaped quote does not end the string
      {"[\"\\\\\",[[]]]", 2, false},  // an escaped backslash does
      {"]]]][", 1, true},             // stray closers do not lend depth
  };
  for (const auto& c : cases) EXPECT_EQ(engine::JsonDepthWithin(c.text, c.maxDepth), c.within) << c.text;
}

TEST(JsonLimitedTest, TooDeepThrowsTheParsersErrorAndShallowParses) {
  EXPECT_EQ(engine::ParseJsonLimited(R"({"a":[1,{"b":2}]})")["a"][1]["b"], 2);
  try {
    (void)engine::ParseJsonLimited(Nested(100000));
    FAIL() << "a 100,000-deep document parsed";
  } catch (const nlohmann::json::parse_error& e) {
    // 256 opening brackets are accepted, so the 257th byte is the one reported, although the text
    // goes on for 200,000.
    EXPECT_EQ(e.byte, 257u);
    EXPECT_NE(std::string(e.what()).find("nesting deeper than 256 levels"), std::string::npos);
  }
  EXPECT_THROW((void)engine::ParseJsonLimited("{"), nlohmann::json::parse_error);
}

}  // namespace
