// The locale-free number conversions stand in for the standard ones where a C++ library lacks them (the
// browser build): they must read exactly what std::from_chars reads, and write text that reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/Compat.h"

namespace {

// Besides plain numbers these hold text that is read only in part ("0x10" stops after the 0, "1,5"
// after the 1), text that must be refused ("+1" and " 1", as no leading plus or space is allowed)
// and values at a type's limits: 3.5e38 overflows a float but not a double.
const char* const kInputs[] = {
    "0",
    "1.5",
    "-2.25e3",
    "6.02214076e23",
    "1e400",
    "-1e400",
    "1e-400",
    ".5",
    "5.",
    "-.5e-2",
    "abc",
    "",
    "-",
    "+1",
    " 1",
    ".",
    "e5",
    "inf",
    "-Infinity",
    "nan",
    "INFx",
    "1e",
    "1e+",
    "2E-3z",
    "12abc",
    "0x10",
    "1,5",
    "00012.500",
    "3.4028235e38",
    "3.5e38",
    "1.17549435e-38",
    "1.4e-45",
    "0.1",
    "123456789012345678901234567890",
};

template <typename T>
void ExpectSameAsStandard(const std::string& text) {
  SCOPED_TRACE("'" + text + "' as " + (sizeof(T) == 4 ? "float" : "double"));
  const char* b = text.data();
  const char* e = b + text.size();
  T expected = T(-7), actual = T(-7);
  const auto want = std::from_chars(b, e, expected);
  const auto got = engine::PortableFromChars(b, e, actual);
  EXPECT_EQ(got.ec, want.ec);
  // Offsets show how far each read went, so a number followed by other text must stop at the same
  // character.
  EXPECT_EQ(got.ptr - b, want.ptr - b);
  // NaN equals nothing, itself included, so it needs its own check. For a result out of range only
  // the error code and the end position are compared.
  if (want.ec == std::errc() && std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual));
  else if (want.ec == std::errc())
    EXPECT_EQ(actual, expected);
  else if (want.ec == std::errc::invalid_argument)
    EXPECT_EQ(actual, T(-7));  // a failed read leaves the value alone
}

TEST(Compat, PortableFromCharsReadsWhatTheStandardReads) {
  for (const char* text : kInputs) {
    ExpectSameAsStandard<double>(text);
    ExpectSameAsStandard<float>(text);
  }
}

TEST(Compat, PortableToCharsWritesTheShortestTextThatReadsBack) {
  for (float v : {0.6f, 0.1f, 1.f, -2.5f, 3.4028235e38f, 1.4e-45f, 1e-7f, 16777216.f, 123.456f}) {
    char buffer[32];
    const auto r = engine::PortableToChars(buffer, buffer + sizeof buffer, v);
    ASSERT_EQ(r.ec, std::errc());
    const std::string text(buffer, r.ptr);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
    char standard[32];
    const auto s = std::to_chars(standard, standard + sizeof standard, v);
    // As short as the standard's shortest form (its layout may differ: "1e-07" against "1e-7").
    std::string plain = text;
    // Drops the exponent's zero padding and, below, its plus sign: "1e-07" becomes "1e-7" and
    // "3.4028235e+38" becomes "3.4028235e38".
    if (auto at = plain.find("e-0"); at != std::string::npos) plain.erase(at + 2, 1);
    if (auto at = plain.find("e+"); at != std::string::npos) plain.erase(at + 1, 1);
    EXPECT_LE(plain.size(), size_t(s.ptr - standard)) << text << " vs " << std::string(standard, s.ptr);
  }
  // 0.125 needs more than two characters, so the writer must report the lack of room.
  char tiny[2];
  EXPECT_EQ(engine::PortableToChars(tiny, tiny + sizeof tiny, 0.125f).ec, std::errc::value_too_large);
}

TEST(Compat, BitCastKeepsTheBits) {
  EXPECT_EQ(engine::BitCast<uint64_t>(1.0), 0x3ff0000000000000ull);
  EXPECT_EQ(engine::BitCast<double>(engine::BitCast<uint64_t>(-0.0)), -0.0);
  // -0.0 compares equal to 0.0, so only the sign bit tells them apart.
  EXPECT_TRUE(std::signbit(engine::BitCast<double>(0x8000000000000000ull)));
}

}  // namespace
