/*
 * Keeps the ad tuning numbers and the per-placement table in static state shared by the whole
 * process. A fetch report reads the numbers through RemoteValues, with the manager's setting
 * supplying key names and fallbacks, and then rebuilds the table from one JSON value. That value
 * is parsed and checked in full before the table is replaced, so a rejected one leaves the old
 * entries in place. The two query functions look placements up in this table by their id as text.
 */
#include "ads/AdsRemoteConfigManager.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "ads/RemoteValues.h"
#include "ads/TavroAdsManager.h"
#include "common/services/JsonContract.h"
#include "engine/core/JsonLimited.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"

namespace TavroGames::TavroAdsManager {
using Zeltor::Common::ReadFloat;

int AdsRemoteConfigManager::AD_LOAD_TIME_OUT = 7;
int AdsRemoteConfigManager::TIME_BETWEEN_INTER_SEC = 20;
int AdsRemoteConfigManager::SESSION_BEFORE_FIRST_OPENAD = 2;
bool AdsRemoteConfigManager::IS_USING_COLLAPSIBLE = true;
bool AdsRemoteConfigManager::ENABLE_GDPR = true;
bool AdsRemoteConfigManager::isFirebaseFetched = false;
std::string AdsRemoteConfigManager::adsplacementsConfig;
std::map<std::string, RemoteConfigAdData> AdsRemoteConfigManager::configData;

FACEDROP_ON_RESET(AdsRemoteConfigManager) { AdsRemoteConfigManager::Reset(); }

// These values repeat the initialisers above. A changed default has to be edited in both places,
// or a reset would bring back the old one.
void AdsRemoteConfigManager::Reset() {
  AD_LOAD_TIME_OUT = 7;
  TIME_BETWEEN_INTER_SEC = 20;
  SESSION_BEFORE_FIRST_OPENAD = 2;
  IS_USING_COLLAPSIBLE = true;
  ENABLE_GDPR = true;
  isFirebaseFetched = false;
  adsplacementsConfig.clear();
  configData.clear();
}

// The converted list is kept after the first call, even when it is empty, so a later change to
// priority does not show up here. The returned reference points into this entry and lives no
// longer than it.
const std::vector<API::AdNetwork>& RemoteConfigAdData::GetAdNetworkPriority() {
  if (!adNetworkPriority) {
    adNetworkPriority.emplace();
    for (int p : priority) adNetworkPriority->push_back(static_cast<API::AdNetwork>(p));
  }
  return *adNetworkPriority;
}

// An entry 501 that shows, with priorities 2 and 0, reads "501: show:True, priority:[2, 0]".
std::string RemoteConfigAdData::ToString() const {
  std::string list = "[";
  for (size_t i = 0; i < priority.size(); ++i) list += (i ? ", " : "") + std::to_string(priority[i]);
  list += "]";
  return fmt::format("{0}: show:{1}, priority:{2}", placementID, show ? "True" : "False", list);
}

namespace {
// A JSON number that is a whole 32-bit integer.
bool AsInt(const nlohmann::ordered_json& v, int& out) {
  if (v.is_number_integer()) {
    const auto n = v.get<int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return false;
    out = static_cast<int>(n);
    return true;
  }
  // A number written as a float passes when it is whole: 3.0 gives 3, while 3.5 differs from its
  // floor and is refused. The range test has to precede the cast, since converting an out-of-range
  // double to int is undefined.
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::floor(d) != d || d < INT32_MIN || d > INT32_MAX) return false;
    out = static_cast<int>(d);
    return true;
  }
  return false;
}
}  // namespace

std::optional<std::vector<RemoteConfigAdData>> AdsRemoteConfigManager::ParsePlacementConfig(
    const std::string& text, std::string* error) {
  // The caller may pass a null error when it does not need the reason.
  auto fail = [&](std::string why) -> std::optional<std::vector<RemoteConfigAdData>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  nlohmann::ordered_json doc;
  try {
    doc = engine::ParseJsonLimited(text);
  } catch (const std::exception& e) {
    return fail(std::string("not valid JSON: ") + e.what());
  }
  if (!doc.is_object()) return fail("the top level is not an object");
  if (doc.empty()) return fail("the top object has no member");
  // Every member must read as a list of entries; the last one is used.
  std::vector<RemoteConfigAdData> last;
  // The ordered JSON type keeps members in text order, so "last" means last written. With {"a":
  // [...], "b": [...]} the entries of b are returned, yet a malformed entry in a still rejects the
  // whole text.
  for (auto& [name, list] : doc.items()) {
    if (!list.is_array()) return fail("member \"" + name + "\" is not a list");
    std::vector<RemoteConfigAdData> entries;
    for (size_t i = 0; i < list.size(); ++i) {
      const auto& e = list[i];
      const std::string where = "\"" + name + "\"[" + std::to_string(i) + "]";
      if (!e.is_object()) return fail(where + " is not an object");
      RemoteConfigAdData d;
      // A missing or null member keeps the field's default, so an entry without an id counts as
      // placement 0. A member of the wrong type fails the parse.
      if (auto it = e.find("placementID"); it != e.end() && !it->is_null())
        if (!AsInt(*it, d.placementID)) return fail(where + ".placementID is not an integer");
      if (auto it = e.find("show"); it != e.end() && !it->is_null()) {
        if (!it->is_boolean()) return fail(where + ".show is not true or false");
        d.show = it->get<bool>();
      }
      if (auto it = e.find("priority"); it != e.end() && !it->is_null()) {
        if (!it->is_array()) return fail(where + ".priority is not a list");
        for (auto& p : *it) {
          int n = 0;
          if (!AsInt(p, n)) return fail(where + ".priority holds a value that is not an integer");
          d.priority.push_back(n);
        }
      }
      if (auto it = e.find("timeBetweenShow"); it != e.end() && !it->is_null()) {
        if (!it->is_number()) return fail(where + ".timeBetweenShow is not a number");
        // A runtime_error from ReadFloat becomes an ordinary refusal that names the entry, instead
        // of escaping to the fetch handler.
        try {
          d.timeBetweenShow = ReadFloat(*it);
        } catch (const std::runtime_error& e) {
          return fail(where + ".timeBetweenShow " + e.what());
        }
      }
      entries.push_back(std::move(d));
    }
    last = std::move(entries);
  }
  return last;
}

void AdsRemoteConfigManager::OnRemoteConfigFetched(const void* /*sender*/, bool isSucess) {
  engine::Log::Info(std::string("Firebase RMCF success ") + (isSucess ? "True" : "False"));
  isFirebaseFetched = isSucess;
  RemoteConfigSettingData s;
  // Without a manager, a default-constructed setting supplies the keys and fallbacks.
  if (auto* mgr = TavroAdsManager::Existing()) s = mgr->RemoteConfigSetting();
  AD_LOAD_TIME_OUT = RemoteValues::GetInt(s.ad_time_out_key, s.AD_LOAD_TIME_OUT);
  TIME_BETWEEN_INTER_SEC = RemoteValues::GetInt(s.time_between_inter_sec_key, s.TIME_BETWEEN_INTER_SEC);
  SESSION_BEFORE_FIRST_OPENAD =
      RemoteValues::GetInt(s.session_before_first_openAd_key, s.SESSION_BEFORE_FIRST_OPENAD);
  IS_USING_COLLAPSIBLE = RemoteValues::GetBool(s.is_using_collapsible_key, s.IS_USING_COLLAPSIBLE);
  SetupAdsPlacementRemoteConfig();
}

void AdsRemoteConfigManager::SetupAdsPlacementRemoteConfig() {
  RemoteConfigSettingData s;
  if (auto* mgr = TavroAdsManager::Existing()) s = mgr->RemoteConfigSetting();
  const std::string text = RemoteValues::GetString(s.ads_Placement_Config_Key, "");
  // Missing text leaves the table alone, unlike a readable value whose last list is empty, which
  // replaces it with an empty table.
  if (text.empty()) {
    engine::Log::Error("RemoteConfigAdsPlacement: ads_placement_config is null");
    return;
  }
  std::string why;
  auto entries = ParsePlacementConfig(text, &why);
  if (!entries) {
    engine::Log::Errorf(
        "RemoteConfigAdsPlacement: ads_placement_config cannot be read ({}); placements unchanged",
        engine::Log::Shown(why, 300));
    return;
  }
  // Built aside and moved in whole, so placements absent from the new value disappear instead of
  // lingering from an earlier fetch.
  std::map<std::string, RemoteConfigAdData> table;
  for (auto& e : *entries) {
    // Lookups compare this exact decimal form: "501" finds entry 501, "0501" does not.
    const std::string key = std::to_string(e.placementID);
    if (table.count(key))
      engine::Log::Warningf("RemoteConfigAdsPlacement: placement {} is listed twice; the last entry is used",
                            key);
    table[key] = std::move(e);
  }
  configData = std::move(table);
}

// Placements show unless the table says otherwise. An entry that leaves out "show" does say
// otherwise, because the field defaults to false.
bool AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig(const std::string& placementID) {
  if (placementID.empty()) return true;
  auto it = configData.find(placementID);
  return it == configData.end() || it->second.show;
}

bool AdsRemoteConfigManager::CheckCanGetPlacementIDDataFromRemoteConfig(const std::string& placementID) {
  if (placementID.empty()) return false;
  return configData.count(placementID) > 0;
}

// Leaves the placement table and the fetch flag untouched, and changes nothing when there is no
// manager.
void AdsRemoteConfigManager::SetDefaultValuesWithOutFirebase() {
  auto* mgr = TavroAdsManager::Instance();
  if (!mgr) return;
  const auto& s = mgr->RemoteConfigSetting();
  AD_LOAD_TIME_OUT = s.AD_LOAD_TIME_OUT;
  TIME_BETWEEN_INTER_SEC = s.TIME_BETWEEN_INTER_SEC;
  SESSION_BEFORE_FIRST_OPENAD = s.SESSION_BEFORE_FIRST_OPENAD;
  IS_USING_COLLAPSIBLE = s.IS_USING_COLLAPSIBLE;
}

}  // namespace TavroGames::TavroAdsManager
