/*
 * Formats exceptions, numbers and flags as log text and measures UTF-8 text in UTF-16 units.
 * Logging an exception raises a per-thread mark around the write, which IsWritingException exposes
 * to code running inside that call. Both UTF-16 functions step through the text with CharBytes, so
 * they agree on where characters begin.
 */
#include "analytics/Console.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/log/Log.h"

namespace Brevant::FirebaseManagerNS {
namespace {
// A counter rather than a flag, so a nested exception write does not clear the mark while the
// outer one is still running.
thread_local int writingException = 0;

// fmt's shortest form with an upper-case exponent of at least two digits: "1E-05", "1E+15".
std::string ShortestText(std::string s) {
  const auto e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e), exp = s.substr(e + 1);
  char sign = '+';
  if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) {
    sign = exp[0];
    exp.erase(0, 1);
  }
  while (exp.size() < 2) exp = "0" + exp;
  return mantissa + "E" + sign + exp;
}
}  // namespace

void LogExceptionToConsole(const std::exception& e) {
  ++writingException;
  try {
    engine::Log::Error(ExceptionTypeName(e) + ": " + e.what());
  } catch (...) {
    // Without this the mark would stay set on the thread after a throwing log call.
    --writingException;
    throw;
  }
  --writingException;
}

bool IsWritingException() { return writingException > 0; }

std::string ExceptionTypeName(const std::exception& e) {
  // Through a reference to a polymorphic type, typeid yields the thrown object's own class, not
  // std::exception.
  const char* mangled = typeid(e).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

std::string DefaultText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return ShortestText(fmt::format("{}", value));
}

// Widening to double first would lose the short form: 0.1f would print as 0.10000000149011612.
std::string DefaultText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return ShortestText(fmt::format("{}", value));
}

const char* BoolText(bool value) { return value ? "True" : "False"; }

namespace {
// Bytes of the character at s[i]; a stray or cut-off byte counts as a character of its own.
size_t CharBytes(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t len = 1;
  if (c >= 0xF0 && c < 0xF8)
    len = 4;
  else if (c >= 0xE0)
    len = 3;
  else if (c >= 0xC0)
    len = 2;
  // Returning at least 1 keeps the callers' loops moving. A lone 0xC3 at the end counts as 1,
  // while 0xC3 0xA9 counts as 2.
  bool valid = len > 1 && i + len <= s.size();
  for (size_t k = 1; valid && k < len; ++k) valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  return valid ? len : 1;
}
}  // namespace

size_t Utf16Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t len = CharBytes(s, i);
    n += (len == 4) ? 2 : 1;  // a character beyond the basic plane takes two units
    i += len;
  }
  return n;
}

std::string Utf16Prefix(std::string_view s, size_t units) {
  size_t n = 0, i = 0;
  while (i < s.size()) {
    const size_t len = CharBytes(s, i);
    const size_t u = (len == 4) ? 2 : 1;
    // A two-unit character that does not fit is left out whole: with units 2, "a" followed by an
    // emoji returns just "a".
    if (n + u > units) break;
    n += u;
    i += len;
  }
  return std::string(s.substr(0, i));
}

}  // namespace Brevant::FirebaseManagerNS
