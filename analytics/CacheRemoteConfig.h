// The local cache of remote configuration: the last successful set of remote values, one JSON text in the
// settings store under "REMOTE_CONFIG_CACHE", seeded on first use from the default-values asset
// "DefaultConfigValue" that ships with the game. The remote-configuration helper answers from it until a
// fetch has succeeded, and when fetches fail.
//
// Stored form: {"configData": {"<key>": {"Key": "<key>", "Data": "<text>"}, ...}} — every value a string,
// whatever its remote type. A stored text that cannot be read back (not JSON, or not of that shape) is
// logged, dropped from the store and rebuilt from the default values, so the cache never stays unusable.
//
// The asset "DefaultConfigValue.json": {"configValues": [{"Key": "require_internet", "Data": "true"}, ...]}
// — a list of key and text pairs, in order. A key listed twice keeps its first text (with a warning); an
// entry that is not a Key/Data pair of strings is skipped with an error line.
// Main thread. Depends on: engine (Prefs, Resources, Statics, log), sandbox/remoteconfig.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace Brevant::FirebaseManagerNS {

// One cached value: its key and its text as the remote service delivered it.
struct CacheConfigValue {
  std::string Key;
  std::string Data;

  [[nodiscard]] std::string StringValue() const { return Data; }
  // Invariant-culture parses; each throws std::invalid_argument (a format error) when Data is not one.
  [[nodiscard]] int64_t LongValue() const;
  [[nodiscard]] double DoubleValue() const;
  // Exactly "true" or "false" (case-sensitive); anything else throws
  // std::invalid_argument("ConfigValue '<Data>' is not a boolean value").
  [[nodiscard]] bool BooleanValue() const;
};

// A dictionary from key to value that enumerates in insertion order (the order of the stored form).
template <typename V>
class OrderedDictionary {
 public:
  [[nodiscard]] const V* Find(const std::string& key) const {
    for (auto& e : _items)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  [[nodiscard]] bool ContainsKey(const std::string& key) const { return Find(key) != nullptr; }
  // Adds a new key; false (nothing changed) when the key is already there.
  bool TryAdd(const std::string& key, V value) {
    if (ContainsKey(key)) return false;
    _items.emplace_back(key, std::move(value));
    return true;
  }
  // Adds or replaces (a replaced key keeps its place).
  void Set(const std::string& key, V value) {
    for (auto& e : _items)
      if (e.first == key) {
        e.second = std::move(value);
        return;
      }
    _items.emplace_back(key, std::move(value));
  }
  void Clear() { _items.clear(); }
  [[nodiscard]] size_t size() const { return _items.size(); }
  [[nodiscard]] bool empty() const { return _items.empty(); }
  [[nodiscard]] auto begin() const { return _items.begin(); }
  [[nodiscard]] auto end() const { return _items.end(); }

 private:
  std::vector<std::pair<std::string, V>> _items;
};

struct CacheRemoteConfigData {
  OrderedDictionary<CacheConfigValue> configData;  // key → value
};

// The default-values asset.
struct DefaultConfigValue {
  static constexpr const char* RESOURCE_NAME = "DefaultConfigValue";
  std::vector<CacheConfigValue> configValues;
  // The asset, or nullptr when it is missing or broken (logged by the resources).
  static std::shared_ptr<const DefaultConfigValue> Load();
};

class CacheRemoteConfig {
 public:
  static constexpr const char* PREF_KEY = "REMOTE_CONFIG_CACHE";

  // The in-memory document (loads on first use).
  static CacheRemoteConfigData& data();
  // Forces the first-use load; nothing more.
  static void Initialize();
  // Loads the store's document, or the default values when it holds none (see the header comment).
  static void Load();
  // The cached value of `key`, or nullopt.
  static std::optional<CacheConfigValue> GetConfig(const std::string& key);
  // The fetch handler: on success the cache becomes exactly the service's active values, and is saved.
  static void OnFetchRemoteConfig(const void* sender, bool success);
  // Writes the document to the store (the store's flush to disk is the engine's).
  static void Save();

  // The stored form of a document, and its parse (nullopt with `error` set when it is not that form).
  [[nodiscard]] static std::string ToJson(const CacheRemoteConfigData& data);
  [[nodiscard]] static std::optional<CacheRemoteConfigData> FromJson(const std::string& text,
                                                                     std::string* error);
};

}  // namespace Brevant::FirebaseManagerNS
