// Console output of the analytics code as the game's log expects it: plain lines, and exceptions written
// as "<type>: <message>" at error level and marked so that the error logger files them under the console
// type Exception. Also the text forms of values the game's reports use (the shortest number text, "True").
// Depends on: engine/log.
#pragma once
#include <exception>
#include <string>
#include <string_view>

namespace Brevant::FirebaseManagerNS {

// Writes the exception to the engine console (error level, marked as an exception).
void LogExceptionToConsole(const std::exception& e);
// True while LogExceptionToConsole is writing on this thread (for log observers).
[[nodiscard]] bool IsWritingException();
// The readable type name of an exception ("std::invalid_argument").
[[nodiscard]] std::string ExceptionTypeName(const std::exception& e);

// The default text of a number: the shortest text that reads back as the same value ("0.1", "1E-05").
[[nodiscard]] std::string DefaultText(double value);
[[nodiscard]] std::string DefaultText(float value);
// "True" / "False".
[[nodiscard]] const char* BoolText(bool value);
// Length in 16-bit text units (UTF-16), as the name rules count it; a stray byte counts as one.
[[nodiscard]] size_t Utf16Length(std::string_view utf8);
// The longest start of the text that takes at most `units` 16-bit text units, never splitting a
// character (so the result stays valid UTF-8).
[[nodiscard]] std::string Utf16Prefix(std::string_view utf8, size_t units);

}  // namespace Brevant::FirebaseManagerNS
