// Outside text (stored progress, remote face ids) as a log line shows it: control characters escaped so
// that it cannot forge lines, and cut after `max` characters.
#pragma once
#include <fmt/format.h>

#include <string>
#include <string_view>

inline std::string LogText(std::string_view text, size_t max = 64) {
  std::string out;
  for (unsigned char ch : text.substr(0, max)) {
    if (ch < 0x20 || ch == 0x7f)
      out += fmt::format("\\x{:02x}", ch);
    else
      out += static_cast<char>(ch);
  }
  if (text.size() > max) out += "...";
  return out;
}
