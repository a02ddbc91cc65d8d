// Parsing of JSON that comes from outside (stored files, remote values, assets) with a cap on nesting.
// nlohmann's parser and destructor do not recurse, but copying, comparing and dumping a value recurse
// once per level, so a hostile 100,000-deep document would overflow the stack after a clean parse.
#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace engine {

// Far beyond any document of the game (5 levels at most), far below what the stack holds.
inline constexpr int kJsonMaxDepth = 256;

// Whether no array or object in `text` nests deeper than `maxDepth` (strings are skipped; the text need
// not be valid JSON). On false, `*at` (when given) is the offset of the first bracket too deep.
bool JsonDepthWithin(std::string_view text, int maxDepth = kJsonMaxDepth, size_t* at = nullptr);

// As Json::parse(text), and throws the same nlohmann::json::parse_error when the text nests deeper than
// `maxDepth`, so callers that catch the parser's errors need no change.
template <typename Json = nlohmann::ordered_json>
Json ParseJsonLimited(std::string_view text, int maxDepth = kJsonMaxDepth) {
  size_t at = 0;
  if (!JsonDepthWithin(text, maxDepth, &at))
    throw nlohmann::json::parse_error::create(
        101, at + 1, "nesting deeper than " + std::to_string(maxDepth) + " levels", nullptr);
  return Json::parse(text);
}

}  // namespace engine
