// The network setting asset "NetworkConfig": which network serves the ads, its ad units per format and
// the game's placement ids listed under each ad unit. Members are read by their field names (enums by
// number); a member of the wrong type is reported with an error line and keeps its default.
// Depends on: ads/api, engine/resources.
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/api/AdTypes.h"

namespace TavroGames::TavroAdsManager {

class AdsNetworkSetting {
 public:
  struct PlacementIDsData {
    std::string PlacementName;  // a label
    std::string PlacementID;    // the game's placement id
  };
  struct AdsIDsData {
    API::AdFormat AdType = API::AdFormat::Banner;
    std::string AndroidAdID;
    std::string iOSAdID;  // not read on this platform
    std::vector<PlacementIDsData> AdsPlacementIDs;
  };

  API::AdsNetwork SelectedNework = API::AdsNetwork::GoogleAdmob;  // only AppLovinMAX works
  std::string SDKKey;                                             // held, not passed on
  std::vector<AdsIDsData> AdsFormatIDs;

  // Loads the resource "NetworkConfig"; nullptr with the error "CANT LOAD CONFIF AT PATH: NetworkConfig"
  // when it is missing or unreadable.
  static std::shared_ptr<const AdsNetworkSetting> LoadInstance();
  static void RegisterLoader();
};

void from_json(const nlohmann::ordered_json& j, AdsNetworkSetting& s);

}  // namespace TavroGames::TavroAdsManager
