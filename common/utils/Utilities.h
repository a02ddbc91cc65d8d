// General helpers of the common library shared by the game and its libraries.
#pragma once
#include <utility>

class Utilities {
 public:
  // Stores value under key: replaces the existing value, or adds the key when missing. Works with any
  // dictionary offering find/end/emplace (std::map, std::unordered_map, OrderedDictionary).
  template <typename Dictionary, typename Key, typename Value>
  static void AddOrReplace(Dictionary& dictionary, const Key& key, Value&& value) {
    if (auto it = dictionary.find(key); it != dictionary.end())
      it->second = std::forward<Value>(value);
    else
      dictionary.emplace(key, typename Dictionary::mapped_type(std::forward<Value>(value)));
  }
};
