// The ads network setting asset "NetworkConfig" through its resource loader.
#include "ads/AdsNetworkSetting.h"
#include "engine/resources/Resources.h"
#include "fuzz/FuzzSupport.h"

using TavroGames::TavroAdsManager::AdsNetworkSetting;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  fuzz::Assets().Add("NetworkConfig.json", fuzz::Text(data, size));
  engine::Resources::UnloadAll();
  (void)AdsNetworkSetting::LoadInstance();
  return 0;
}
