/*
 * Reads the ad network configuration from JSON and hands it out as a shared resource. LoadInstance
 * registers the loader and asks Resources for the asset, whose conversion is from_json. Parsing is
 * lenient: a value of the wrong type is logged with its path and ignored, and the rest is still
 * read.
 */
#include "ads/AdsNetworkSetting.h"

#include <mutex>

#include "engine/log/Log.h"
#include "engine/resources/Resources.h"

namespace TavroGames::TavroAdsManager {
namespace {
using Json = nlohmann::ordered_json;

void Bad(const std::string& where, const char* expected) {
  engine::Log::Errorf("NetworkConfig: {} must be {}; ignored", where, expected);
}

// A missing or null field gives an empty string without a log line; only a value of another type
// is reported.
std::string Text(const Json& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  if (!it->is_string()) {
    Bad(where + "." + key, "a string");
    return {};
  }
  return it->get<std::string>();
}
}  // namespace

void from_json(const Json& j, AdsNetworkSetting& s) {
  if (!j.is_object()) {
    Bad("the document", "an object");
    return;
  }
  // A missing or mistyped network number leaves the member at the value it already had.
  if (auto it = j.find("SelectedNework"); it != j.end()) {
    if (it->is_number_integer())
      s.SelectedNework = static_cast<API::AdsNetwork>(it->get<int>());
    else
      Bad("SelectedNework", "a network number");
  }
  s.SDKKey = Text(j, "SDKKey", "");
  auto ids = j.find("AdsFormatIDs");
  if (ids == j.end() || ids->is_null()) return;
  if (!ids->is_array()) {
    Bad("AdsFormatIDs", "a list");
    return;
  }
  for (size_t i = 0; i < ids->size(); ++i) {
    const Json& e = (*ids)[i];
    // The index goes into the path so that a log line points at the entry, as in
    // "AdsFormatIDs[2].AdsPlacementIDs[0]".
    const std::string where = "AdsFormatIDs[" + std::to_string(i) + "]";
    if (!e.is_object()) {
      Bad(where, "an object");
      // Drops this entry alone; the later ones are still read.
      continue;
    }
    AdsNetworkSetting::AdsIDsData d;
    // A bad AdType does not drop the entry: it is kept with the default format.
    if (auto t = e.find("AdType"); t != e.end()) {
      if (t->is_number_integer())
        d.AdType = static_cast<API::AdFormat>(t->get<int>());
      else
        Bad(where + ".AdType", "an ad format number");
    }
    d.AndroidAdID = Text(e, "AndroidAdID", where);
    d.iOSAdID = Text(e, "iOSAdID", where);
    if (auto p = e.find("AdsPlacementIDs"); p != e.end() && !p->is_null()) {
      if (!p->is_array()) {
        Bad(where + ".AdsPlacementIDs", "a list");
      } else {
        for (size_t k = 0; k < p->size(); ++k) {
          const Json& pe = (*p)[k];
          const std::string pw = where + ".AdsPlacementIDs[" + std::to_string(k) + "]";
          if (!pe.is_object()) {
            Bad(pw, "an object");
            continue;
          }
          // A placement lacking either text is still added, with an empty string in its place.
          d.AdsPlacementIDs.push_back({Text(pe, "PlacementName", pw), Text(pe, "PlacementID", pw)});
        }
      }
    }
    s.AdsFormatIDs.push_back(std::move(d));
  }
}

void AdsNetworkSetting::RegisterLoader() {
  // Guards the registration, since LoadInstance calls this on every load and may do so from
  // several threads.
  static std::once_flag once;
  std::call_once(once, [] { engine::Resources::RegisterJsonAsset<AdsNetworkSetting>(); });
}

std::shared_ptr<const AdsNetworkSetting> AdsNetworkSetting::LoadInstance() {
  RegisterLoader();
  auto setting = engine::Resources::Load<AdsNetworkSetting>("NetworkConfig");
  // The null pointer is still returned after the log line, so callers must check for it.
  if (!setting) engine::Log::Error("CANT LOAD CONFIF AT PATH: NetworkConfig");
  return setting;
}

}  // namespace TavroGames::TavroAdsManager
