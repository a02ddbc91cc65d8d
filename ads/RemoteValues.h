// The remote-configuration reads the ads manager makes: the typed getters with a caller's default and the
// fetch-completion registration. They go to FirebaseRemoteConfigHelper unless hooks are installed (tests
// serve their values from a table); a Statics reset removes the hooks.
#pragma once
#include <functional>
#include <string>

namespace TavroGames::TavroAdsManager {

class RemoteValues {
 public:
  using IntGetter = std::function<int(const std::string& key, int defaultValue)>;
  using FloatGetter = std::function<float(const std::string& key, float defaultValue)>;
  using BoolGetter = std::function<bool(const std::string& key, bool defaultValue)>;
  using StringGetter = std::function<std::string(const std::string& key, const std::string& defaultValue)>;
  // Registers a fetch-completion callback (success flag); called at once when the result is known.
  using FetchHook = std::function<void(std::function<void(bool success)> callback)>;

  static int GetInt(const std::string& key, int defaultValue);
  static float GetFloat(const std::string& key, float defaultValue);
  static bool GetBool(const std::string& key, bool defaultValue);
  static std::string GetString(const std::string& key, const std::string& defaultValue);
  static void CheckAndHandleFetchConfig(std::function<void(bool success)> callback);

  // Replaces the hooks (nullptr: that read goes to FirebaseRemoteConfigHelper).
  static void Install(IntGetter getInt, FloatGetter getFloat, BoolGetter getBool, StringGetter getString,
                      FetchHook fetch);
  static void Reset();
};

}  // namespace TavroGames::TavroAdsManager
