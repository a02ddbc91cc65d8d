// From the game's placement ids to the network's ad units, through the network setting the facade
// holds, and the choice of the network ads manager. Texts use "" for none.
// Depends on: ads/AdsNetworkSetting, ads/TavroAdsManager (the setting), ads/MaxAdsManager.
#pragma once
#include <string>
#include <vector>

#include "ads/api/AdTypes.h"

namespace TavroGames::TavroAdsManager {

class AbstractNetworkAdsManager;
class AdsNetworkSetting;

class NetworkFactory {
 public:
  // MaxAdsManager::Instance() when the setting selects AppLovinMAX; otherwise the error "CANT GET
  // SELECTED NETWORK, CHECK PREDEFINED SYMBOL AND MAKE SURE TO INSTALL ALL SDK" and nullptr.
  static AbstractNetworkAdsManager* GetSelectedNetworkAdsManager();
  // The same test on the argument; a miss is an ordinary log line.
  static AbstractNetworkAdsManager* GetNetworkAdsManager(API::AdsNetwork network);
  // The AndroidAdID of the first ad unit listing placementID (exact text; "" matches only an empty
  // entry), in list order; "" when none.
  static std::string GetNetWorkAdID(const std::string& placementID);
  // The AndroidAdID of the first OpenAd / Interstitial entry; "" when there is none.
  static std::string GetOpenAdID();
  static std::string GetInterstitialID();
  // The AndroidAdID of every Rewarded entry, in list order (duplicates kept).
  static std::vector<std::string> GetRewardedAdIDs();

 private:
  static const AdsNetworkSetting* Setting();
};

}  // namespace TavroGames::TavroAdsManager
