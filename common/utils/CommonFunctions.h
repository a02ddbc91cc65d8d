// Shared helpers of the maker's common library (namespace Brevant::Utils): list and dictionary access with
// bounds fallbacks and error logs, random picks and shuffles, vector and colour edits, a 0–360 degree
// angle, layer-mask tests, rich-text highlighting and making an object a persistent root.
// Lists are any sized random-access range (std::vector, std::array, spans); dictionaries anything with
// find/end/emplace. Random draws come from the engine's random stream unless a generator is given.
// Depends on: engine/core (GameObject, Math, Random), engine/log, engine/render/Layers.h.
#pragma once
#include <fmt/format.h>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <numeric>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/log/Log.h"
#include "engine/render/Layers.h"

namespace engine {
class GameObject;
}

namespace Brevant::Utils {

namespace detail {
// A value's text as the logs show it: strings as they are, bool as "True"/"False", anything fmt can
// print in its default form, else "?".
template <typename T>
std::string ToText(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>)
    return std::string(std::string_view(value));
  else if constexpr (std::is_same_v<T, bool>)
    return value ? "True" : "False";
  else if constexpr (fmt::is_formattable<T>::value)
    return fmt::format("{}", value);
  else
    return "?";
}
// Seed of a shuffle given no generator: from the engine's stream, as (int)(value × 1000000).
uint64_t ShuffleSeed();
// Seed of the dictionary shuffle: from the engine's clock (virtual in headless runs, so they repeat).
uint64_t ClockSeed();
}  // namespace detail

class CommonFunctions {
 public:
  // ---- lists and dictionaries

  // The element at index; out of bounds: logs "Error: array out of bound, index {0}" when showError, then
  // gives p_Default for an empty list, the first element for index < 0 and the last for index >= count.
  template <typename List>
  static std::ranges::range_value_t<const List&> GetIndexOrHighest(
      const List& list, int index, bool showError,
      std::type_identity_t<std::ranges::range_value_t<const List&>> p_Default) {
    const auto count = static_cast<int64_t>(std::ranges::size(list));
    if (index >= 0 && index < count) return std::ranges::begin(list)[index];
    if (showError) engine::Log::Errorf("Error: array out of bound, index {0}", index);
    if (count == 0) return p_Default;
    return index < 0 ? *std::ranges::begin(list) : std::ranges::begin(list)[count - 1];
  }
  // 1-based access: GetIndexOrHighest(list, id − 1, true, the type's default).
  template <typename List>
  static std::ranges::range_value_t<const List&> GetArrayStartAtOne(const List& list, int id) {
    return GetIndexOrHighest(list, id - 1, true, std::ranges::range_value_t<const List&>{});
  }
  // The value under index; missing: the type's default, with the error log "Error: dictionary does not
  // contain index <key>" when showError.
  template <typename Dictionary, typename Key>
  static typename Dictionary::mapped_type GetDict(const Dictionary& dict, const Key& index, bool showError) {
    if (auto it = dict.find(index); it != dict.end()) return it->second;
    if (showError) engine::Log::Error("Error: dictionary does not contain index " + detail::ToText(index));
    return typename Dictionary::mapped_type{};
  }
  // The element at an index drawn uniformly from [0, count); throws std::out_of_range for an empty list.
  template <typename List>
  static std::ranges::range_value_t<const List&> GetRandom(const List& list) {
    const auto count = static_cast<int64_t>(std::ranges::size(list));
    if (count == 0) throw std::out_of_range("GetRandom: the list is empty");
    return std::ranges::begin(list)[engine::Random::Range(0, static_cast<int>(count))];
  }
  // Shuffles in place (Fisher–Yates from the front: element i swaps with one drawn from [i, count)).
  // Without rnd, a generator seeded from the engine's random stream. 0 or 1 elements: unchanged.
  template <typename List>
  requires(!requires { typename List::mapped_type; }) static void Shuffle(List& list,
                                                                          engine::Rng* rnd = nullptr) {
    engine::Rng own(rnd ? 0 : detail::ShuffleSeed());
    engine::Rng& r = rnd ? *rnd : own;
    const int count = static_cast<int>(std::ranges::size(list));
    for (int i = 0; i + 1 < count; ++i) Swap(list, i, r.Range(i, count));
  }
  // A new dictionary of the same pairs inserted in random order (each pair gets a random key; ties keep
  // their order). Enumeration follows insertion for insertion-ordered dictionaries (OrderedDictionary).
  // The source is unchanged.
  template <typename Dictionary>
  requires requires { typename Dictionary::mapped_type; }
  static Dictionary Shuffle(const Dictionary& source) {
    engine::Rng r(detail::ClockSeed());
    std::vector<std::pair<uint32_t, const typename Dictionary::value_type*>> keyed;
    for (const auto& pair : source) keyed.emplace_back(r.NextU32(), &pair);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Dictionary result;
    for (const auto& [key, pair] : keyed) result.emplace(pair->first, pair->second);
    return result;
  }
  // Exchanges the elements at i and j.
  template <typename List>
  static void Swap(List& list, int i, int j) {
    using std::swap;
    swap(std::ranges::begin(list)[i], std::ranges::begin(list)[j]);
  }
  // Logs "Begin List", then each element's text, one line each.
  template <typename List>
  static void LogElements(const List& list) {
    engine::Log::Info("Begin List");
    for (const auto& element : list) engine::Log::Info(detail::ToText(element));
  }

  // ---- texts, colours, vectors, angles

  // Every "[" becomes "<color=" + color + ">", then every "]" becomes "</color>".
  static std::string HighlightText(const std::string& str, const std::string& color);
  static engine::Color SetAlpha(engine::Color col, float alpha) { return {col.r, col.g, col.b, alpha}; }
  // Red, green and blue of newCol with the alpha of col.
  static engine::Color SetColorKeepAlpha(engine::Color col, engine::Color newCol) {
    return {newCol.r, newCol.g, newCol.b, col.a};
  }
  static engine::Vector3 SetX(engine::Vector3 v, float x) { return {x, v.y, v.z}; }
  static engine::Vector3 SetY(engine::Vector3 v, float y) { return {v.x, y, v.z}; }
  static engine::Vector3 SetZ(engine::Vector3 v, float z) { return {v.x, v.y, z}; }
  // (x, 0, y).
  static engine::Vector3 YToZ(engine::Vector2 v) { return {v.x, 0, v.y}; }
  // The angle from `from` to `to` in degrees in [0, 360): the unsigned angle, mirrored to 360 − angle when
  // `to` points more than 90 degrees away from the x axis.
  static float GetAngle360(engine::Vector3 from, engine::Vector3 to);

  // ---- layers and objects

  // Whether the bit of the object's layer is set in mask (false for nullptr).
  static bool IsInLayerMask(const engine::GameObject* object, engine::LayerMask mask);
  // The lowest set bit's index (0–31); an empty mask logs "Invalid LayerMask." and gives 0.
  static int LayerMaskToLayer(engine::LayerMask layerMask);
  // Detaches the object from its parent (it becomes a root object) and marks it to survive scene changes.
  // Does nothing for nullptr.
  static void SetRootThenDontDestroy(engine::GameObject* object);
};

}  // namespace Brevant::Utils
