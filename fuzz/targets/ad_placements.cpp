// The remote placement JSON ("ads_placement_config_2") through the ads manager's fetch handler, served by
// the remote-value hooks, then the reads the ad formats make of the resulting table.
#include "ads/AdsRemoteConfigManager.h"
#include "ads/RemoteValues.h"
#include "fuzz/FuzzSupport.h"

using namespace TavroGames::TavroAdsManager;

namespace {
std::string& served() {
  static std::string text;
  return text;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  RemoteValues::Install([](const std::string&, int d) { return d; },
                        [](const std::string&, float d) { return d; },
                        [](const std::string&, bool d) { return d; },
                        [](const std::string& key, const std::string& d) {
                          return key == "ads_placement_config_2" ? served() : d;
                        },
                        [](std::function<void(bool)> callback) { callback(true); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  served() = fuzz::Text(data, size);
  AdsRemoteConfigManager::Reset();
  AdsRemoteConfigManager::OnRemoteConfigFetched(nullptr, true);
  for (auto& [id, entry] : AdsRemoteConfigManager::configData) {
    (void)entry.GetAdNetworkPriority();
    (void)entry.ToString();
    (void)AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig(id);
    (void)AdsRemoteConfigManager::CheckCanGetPlacementIDDataFromRemoteConfig(id);
  }
  return 0;
}
