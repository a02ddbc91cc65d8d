// Readable, stable names for the cases of parameterised tests (`ctest -R` and reports use them): a case's
// description as a test name, "reward 0.3 s after the close" -> "Reward0_3SAfterTheClose".
#pragma once
#include <cctype>
#include <string>
#include <string_view>

namespace test_names {

inline std::string NameOf(std::string_view text) {
  std::string out;
  bool upper = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c)) {
      out += static_cast<char>(upper ? std::toupper(c) : c);
      upper = false;
    } else {
      // A decimal point stays visible, so 0.3 and 3 differ.
      if (c == '.' && i > 0 && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
          std::isdigit(static_cast<unsigned char>(text[i + 1])))
        out += '_';
      upper = true;
    }
  }
  return out.empty() ? std::string("Unnamed") : out;
}

// The name generator of suites whose cases carry a `name` description.
struct ByName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return NameOf(info.param.name);
  }
};

}  // namespace test_names
