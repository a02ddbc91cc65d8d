// Standard library pieces that the browser build's C++ library lacks: floating-point from_chars and
// to_chars, and bit_cast. Where the standard ones exist these are the standard ones; otherwise a
// locale-free equivalent with the same contract (no leading spaces or '+', "inf"/"nan" read, the first
// character that does not fit ends the number).
#pragma once
#include <charconv>
#include <cstring>
#include <type_traits>
#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace engine {

#if defined(__cpp_lib_to_chars)
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}
// The shortest text that reads back as `value`.
inline std::to_chars_result ToChars(char* first, char* last, float value) {
  return std::to_chars(first, last, value);
}
#endif

// The locale-free equivalents, built everywhere so that they are tested against the standard ones.
std::from_chars_result PortableFromChars(const char* first, const char* last, double& value);
std::from_chars_result PortableFromChars(const char* first, const char* last, float& value);
std::to_chars_result PortableToChars(char* first, char* last, float value);

#if !defined(__cpp_lib_to_chars)
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return PortableFromChars(first, last, value);
}
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return PortableFromChars(first, last, value);
}
inline std::to_chars_result ToChars(char* first, char* last, float value) {
  return PortableToChars(first, last, value);
}
#endif

template <typename To, typename From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> &&
                std::is_trivially_copyable_v<To>);
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
#endif
}

}  // namespace engine
