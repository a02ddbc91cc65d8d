/*
 * Answers ad-unit and manager lookups from the facade's network setting, which is fetched again at
 * each call, so nothing is cached here. A missing setting is not fatal: id lookups come back empty
 * and the selected manager is null.
 */
#include "ads/NetworkFactory.h"

#include "ads/AdsNetworkSetting.h"
#include "ads/MaxAdsManager.h"
#include "ads/TavroAdsManager.h"
#include "engine/log/Log.h"

namespace TavroGames::TavroAdsManager {

const AdsNetworkSetting* NetworkFactory::Setting() {
  auto* mgr = TavroAdsManager::Instance();
  return mgr ? mgr->AdsSetting() : nullptr;
}

AbstractNetworkAdsManager* NetworkFactory::GetSelectedNetworkAdsManager() {
  const AdsNetworkSetting* s = Setting();
  // A missing setting and a different selected network end in the same error line.
  if (s && s->SelectedNework == API::AdsNetwork::AppLovinMAX) return MaxAdsManager::Instance();
  engine::Log::Error("CANT GET SELECTED NETWORK, CHECK PREDEFINED SYMBOL AND MAKE SURE TO INSTALL ALL SDK");
  return nullptr;
}

AbstractNetworkAdsManager* NetworkFactory::GetNetworkAdsManager(API::AdsNetwork network) {
  if (network == API::AdsNetwork::AppLovinMAX) return MaxAdsManager::Instance();
  engine::Log::Info("CANT GET SELECTED NETWORK, CHECK PREDEFINED SYMBOL AND MAKE SURE TO INSTALL ALL SDK");
  return nullptr;
}

// If two entries list "301", the earlier one's AndroidAdID wins. A blank AndroidAdID looks the
// same to the caller as no match.
std::string NetworkFactory::GetNetWorkAdID(const std::string& placementID) {
  const AdsNetworkSetting* s = Setting();
  if (!s) return {};
  for (auto& ids : s->AdsFormatIDs)
    for (auto& p : ids.AdsPlacementIDs)
      if (p.PlacementID == placementID) return ids.AndroidAdID;
  return {};
}

namespace {
// The first entry of the format ends the search even if its id is blank.
std::string FirstOf(const AdsNetworkSetting* s, API::AdFormat format) {
  if (!s) return {};
  for (auto& ids : s->AdsFormatIDs)
    if (ids.AdType == format) return ids.AndroidAdID;
  return {};
}
}  // namespace

std::string NetworkFactory::GetOpenAdID() { return FirstOf(Setting(), API::AdFormat::OpenAd); }
std::string NetworkFactory::GetInterstitialID() { return FirstOf(Setting(), API::AdFormat::Interstitial); }

// Blank ids are kept too, so the result has one element per Rewarded entry.
std::vector<std::string> NetworkFactory::GetRewardedAdIDs() {
  std::vector<std::string> out;
  if (const AdsNetworkSetting* s = Setting())
    for (auto& ids : s->AdsFormatIDs)
      if (ids.AdType == API::AdFormat::Rewarded) out.push_back(ids.AndroidAdID);
  return out;
}

}  // namespace TavroGames::TavroAdsManager
