/*
 * Reads and writes floating-point text with the C library behind the from_chars and to_chars
 * interfaces. For reading, Span first measures how much of the input is a number, and Read hands
 * exactly that piece to strtof or strtod, so their wider syntax never applies. For writing,
 * PortableToChars raises the precision until the text reads back as the same float.
 */
#include "engine/core/Compat.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {
namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Tests for a prefix, not a whole word; `word` must be lower case.
bool NoCase(const char* p, const char* last, const char* word) {
  for (; *word; ++p, ++word) {
    if (p == last) return false;
    const char c = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
    if (c != *word) return false;
  }
  return true;
}

// The length of the longest prefix that from_chars (general format) would read; 0 when none.
size_t Span(const char* first, const char* last) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  // The longer word goes first, or "infinity" would end after three characters.
  if (NoCase(p, last, "infinity")) return static_cast<size_t>(p + 8 - first);
  if (NoCase(p, last, "inf")) return static_cast<size_t>(p + 3 - first);
  if (NoCase(p, last, "nan")) return static_cast<size_t>(p + 3 - first);
  const char* digits = p;
  while (p != last && Digit(*p)) ++p;
  bool any = p != digits;
  if (p != last && *p == '.') {
    const char* frac = ++p;
    while (p != last && Digit(*p)) ++p;
    any = any || p != frac;
  }
  // Digits on one side of the point are enough: ".5" and "5." both give 2, a lone "." gives 0.
  if (!any) return 0;
  if (p != last && (*p == 'e' || *p == 'E')) {
    // The exponent counts only with a digit in it: "1e5" gives 3, but "2e+" gives 1 and ends
    // before the 'e'.
    const char* e = p + 1;
    if (e != last && (*e == '+' || *e == '-')) ++e;
    if (e != last && Digit(*e)) {
      p = e;
      while (p != last && Digit(*p)) ++p;
    }
  }
  return static_cast<size_t>(p - first);
}

template <typename T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
  // Keeps out forms only strtod accepts: "0x10" is read as "0", and a leading space or '+' gives 0
  // here.
  const size_t n = Span(first, last);
  if (n == 0) return {first, std::errc::invalid_argument};
  const std::string text(first, n);  // strtod needs an end; this build has only the C locale
  // strtod sets errno on a range error but does not clear it on success.
  errno = 0;
  char* end = nullptr;
  // strtof rounds once; going through double could round a float twice.
  const T v = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(text.c_str(), &end))
                                         : static_cast<T>(std::strtod(text.c_str(), &end));
  // Overflow, or underflow to zero; a subnormal result is a value like any other.
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return {first + n, std::errc::result_out_of_range};
  value = v;
  return {first + n, std::errc()};
}

}  // namespace

std::from_chars_result PortableFromChars(const char* first, const char* last, double& value) {
  return Read(first, last, value);
}

std::from_chars_result PortableFromChars(const char* first, const char* last, float& value) {
  return Read(first, last, value);
}

std::to_chars_result PortableToChars(char* first, char* last, float value) {
  char buffer[32];
  int len = 0;
  // Nine significant digits identify every float, and fewer often do: 0.1f stops at "0.1",
  // 16777216 needs eight.
  for (int precision = 1; precision <= 9; ++precision) {
    len = std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
    // NaN equals nothing, itself included, so it needs its own way out of the loop.
    if (std::isnan(value) || std::strtof(buffer, nullptr) == value) break;
  }
  // On failure the output is left untouched; on success no terminating zero is written.
  if (len < 0 || len > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, buffer, static_cast<size_t>(len));
  return {first + len, std::errc()};
}

}  // namespace engine
