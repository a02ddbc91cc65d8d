// A dictionary with string keys that keeps insertion order: documents written from it list their members
// in the order they were added (the progress store's counters and layouts), and lookups stay O(1).
// Replacing a value keeps its place; erasing closes the gap.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Brevant::Utils {

template <typename V>
class OrderedDictionary {
 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<const std::string, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedDictionary() = default;
  OrderedDictionary(std::initializer_list<std::pair<std::string, V>> items) {
    for (auto& [k, v] : items) insert_or_assign(k, v);
  }
  OrderedDictionary(const OrderedDictionary&) = default;
  OrderedDictionary(OrderedDictionary&&) noexcept = default;
  // Keys are const inside the entries, so assignment rebuilds rather than assigning entry by entry.
  OrderedDictionary& operator=(const OrderedDictionary& other) {
    if (this != &other) {
      OrderedDictionary copy(other);
      swap(copy);
    }
    return *this;
  }
  OrderedDictionary& operator=(OrderedDictionary&& other) noexcept {
    swap(other);
    return *this;
  }
  void swap(OrderedDictionary& other) noexcept {
    _items.swap(other._items);
    _index.swap(other._index);
  }

  [[nodiscard]] iterator begin() { return _items.begin(); }
  [[nodiscard]] iterator end() { return _items.end(); }
  [[nodiscard]] const_iterator begin() const { return _items.begin(); }
  [[nodiscard]] const_iterator end() const { return _items.end(); }
  [[nodiscard]] size_t size() const { return _items.size(); }
  [[nodiscard]] bool empty() const { return _items.empty(); }

  // The entry of key, or end().
  [[nodiscard]] iterator find(std::string_view key) {
    const auto it = _index.find(std::string(key));
    return it == _index.end() ? _items.end() : _items.begin() + static_cast<std::ptrdiff_t>(it->second);
  }
  [[nodiscard]] const_iterator find(std::string_view key) const {
    const auto it = _index.find(std::string(key));
    return it == _index.end() ? _items.end() : _items.begin() + static_cast<std::ptrdiff_t>(it->second);
  }
  [[nodiscard]] bool contains(std::string_view key) const { return find(key) != end(); }
  [[nodiscard]] size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
  // The value of key; throws std::out_of_range when absent.
  [[nodiscard]] V& at(std::string_view key) {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("no entry '" + std::string(key) + "'");
    return it->second;
  }
  [[nodiscard]] const V& at(std::string_view key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("no entry '" + std::string(key) + "'");
    return it->second;
  }
  // The value of key, added at the end as V{} when absent.
  V& operator[](std::string_view key) { return emplace(key, V{}).first->second; }
  // Adds key with value at the end when absent; otherwise leaves the entry alone. Second: whether added.
  std::pair<iterator, bool> emplace(std::string_view key, V value) {
    if (auto it = find(key); it != end()) return {it, false};
    _index.emplace(std::string(key), _items.size());
    _items.emplace_back(std::string(key), std::move(value));
    return {_items.end() - 1, true};
  }
  // Adds key at the end, or replaces its value in place.
  std::pair<iterator, bool> insert_or_assign(std::string_view key, V value) {
    if (auto it = find(key); it != end()) {
      it->second = std::move(value);
      return {it, false};
    }
    return emplace(key, std::move(value));
  }
  // Removes key; returns the number removed (0 or 1).
  size_t erase(std::string_view key) {
    const auto it = _index.find(std::string(key));
    if (it == _index.end()) return 0;
    const size_t at = it->second;
    std::vector<value_type> kept;
    kept.reserve(_items.size() - 1);
    for (size_t i = 0; i < _items.size(); ++i)
      if (i != at) kept.push_back(std::move(_items[i]));
    _items.swap(kept);
    _index.clear();
    for (size_t i = 0; i < _items.size(); ++i) _index.emplace(_items[i].first, i);
    return 1;
  }
  void clear() {
    _items.clear();
    _index.clear();
  }

  friend bool operator==(const OrderedDictionary& a, const OrderedDictionary& b) {
    return a._items == b._items;
  }

 private:
  std::vector<value_type> _items;
  std::unordered_map<std::string, size_t> _index;
};

}  // namespace Brevant::Utils
