/*
 * Routes each remote-configuration read to an installed hook or to FirebaseRemoteConfigHelper,
 * choosing anew at every call. One shared Hooks record holds the replacements: Install overwrites
 * it whole, and Reset, which the statics reset also runs, empties it. An empty hook affects its
 * own read alone, so hooked and real reads can be mixed.
 */
#include "ads/RemoteValues.h"

#include "analytics/FirebaseRemoteConfigHelper.h"
#include "engine/core/Statics.h"

namespace TavroGames::TavroAdsManager {
namespace {
using Helper = Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper;
struct Hooks {
  RemoteValues::IntGetter getInt;
  RemoteValues::FloatGetter getFloat;
  RemoteValues::BoolGetter getBool;
  RemoteValues::StringGetter getString;
  RemoteValues::FetchHook fetch;
};
// Built on first use, so it is ready whatever the order in which other statics are initialised.
Hooks& H() {
  static Hooks h;
  return h;
}
}  // namespace

FACEDROP_ON_RESET(AdsRemoteValues) { RemoteValues::Reset(); }

int RemoteValues::GetInt(const std::string& key, int defaultValue) {
  return H().getInt ? H().getInt(key, defaultValue) : Helper::GetInt(key, defaultValue);
}
float RemoteValues::GetFloat(const std::string& key, float defaultValue) {
  return H().getFloat ? H().getFloat(key, defaultValue) : Helper::GetFloat(key, defaultValue);
}
bool RemoteValues::GetBool(const std::string& key, bool defaultValue) {
  return H().getBool ? H().getBool(key, defaultValue) : Helper::GetBool(key, defaultValue);
}
std::string RemoteValues::GetString(const std::string& key, const std::string& defaultValue) {
  return H().getString ? H().getString(key, defaultValue) : Helper::GetString(key, defaultValue);
}
void RemoteValues::CheckAndHandleFetchConfig(std::function<void(bool success)> callback) {
  if (H().fetch) {
    H().fetch(std::move(callback));
    return;
  }
  // Drops the helper's first argument, which the public callback type has no place for, and
  // tolerates an empty callback.
  Helper::CheckAndHandleFetchConfig([callback = std::move(callback)](const void*, bool success) {
    if (callback) callback(success);
  });
}

void RemoteValues::Install(IntGetter getInt, FloatGetter getFloat, BoolGetter getBool, StringGetter getString,
                           FetchHook fetch) {
  H() = {std::move(getInt), std::move(getFloat), std::move(getBool), std::move(getString), std::move(fetch)};
}

void RemoteValues::Reset() { H() = {}; }

}  // namespace TavroGames::TavroAdsManager
