// The remotely tunable numbers of the ads manager (load time-out, interstitial pacing, launches before
// the first splash ad, collapsible banners) and the per-placement switches read from one remote JSON
// value. One set per process, starting at the defaults; a Statics reset goes back to them.
//
// Placement JSON: an object whose members are lists of entries {"placementID": int, "show": bool,
// "priority": [int], "timeBetweenShow": number}; only the last member counts. A value that does not
// have that shape leaves the table as it was (an error line says why). Two entries with the same
// placement id: the last one wins, with a warning.
// Depends on: ads/RemoteValues, ads/TavroAdsManager (the key names and defaults).
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ads/api/AdTypes.h"

namespace TavroGames::TavroAdsManager {

class RemoteConfigAdData {
 public:
  int placementID = 0;
  bool show = false;          // a missing member reads as false, as an unset field
  std::vector<int> priority;  // network order as AdNetwork numbers
  float timeBetweenShow = 0;  // carried, not read

  // `priority` as networks, built once on first request.
  const std::vector<API::AdNetwork>& GetAdNetworkPriority();
  // "{0}: show:{1}, priority:{2}" with placementID, show ("True"/"False") and the priority list.
  [[nodiscard]] std::string ToString() const;

 private:
  std::optional<std::vector<API::AdNetwork>> adNetworkPriority;
};

class AdsRemoteConfigManager {
 public:
  static int AD_LOAD_TIME_OUT;             // s a show request waits for an ad still loading; 7
  static int TIME_BETWEEN_INTER_SEC;       // s between two interstitials; 20
  static int SESSION_BEFORE_FIRST_OPENAD;  // launches before the splash ad; 2
  static bool IS_USING_COLLAPSIBLE;        // collapsible banners allowed; true
  static bool ENABLE_GDPR;                 // not read; true
  static bool isFirebaseFetched;           // the last fetch report said success
  static std::string adsplacementsConfig;  // not used
  static std::map<std::string, RemoteConfigAdData> configData;  // by placement id as decimal text

  static bool IsFirebaseFeteched() { return isFirebaseFetched; }

  // The fetch handler: reads the four numbers (whatever isSucess says), then the placement table.
  static void OnRemoteConfigFetched(const void* sender, bool isSucess);
  // True for an empty id, an id without entry, or an entry that shows.
  static bool CheckCanShowAdFromRemoteConfig(const std::string& placementID);
  // False for an empty id, else whether the table has an entry for it.
  static bool CheckCanGetPlacementIDDataFromRemoteConfig(const std::string& placementID);
  // Copies the four numbers from the facade's remote-config setting.
  static void SetDefaultValuesWithOutFirebase();
  // Reads the placement value into the table (step 4 of the fetch handler).
  static void SetupAdsPlacementRemoteConfig();
  // Parses a placement value: the entries of its last member, or nullopt with `error` set.
  static std::optional<std::vector<RemoteConfigAdData>> ParsePlacementConfig(const std::string& text,
                                                                             std::string* error);
  static void Reset();
};

}  // namespace TavroGames::TavroAdsManager
