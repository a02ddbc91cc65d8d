// The served remote-config document ("config/remote_config.json", --remote-config FILE) through the
// sandbox's loader, then every served text through the typed reads the game makes of a remote value.
#include <nlohmann/json.hpp>

#include "analytics/CacheRemoteConfig.h"
#include "fuzz/FuzzSupport.h"
#include "sandbox/remoteconfig/RemoteConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  const std::string text = fuzz::Text(data, size);
  fuzz::Assets().Add("config/remote_config.json", text);
  if (!sandbox::RemoteConfig::LoadServedDocument("")) return 0;
  const auto doc = nlohmann::ordered_json::parse(text);
  for (const auto& [key, served] : sandbox::RemoteConfig::ServedValues(doc)) {
    const sandbox::ConfigValue sdk{served, sandbox::ValueSource::RemoteValue};
    fuzz::Absorbed([&] { (void)sdk.LongValue(); });
    fuzz::Absorbed([&] { (void)sdk.DoubleValue(); });
    fuzz::Absorbed([&] { (void)sdk.BooleanValue(); });
    const Brevant::FirebaseManagerNS::CacheConfigValue cached{key, served};
    fuzz::Absorbed([&] { (void)cached.LongValue(); });
    fuzz::Absorbed([&] { (void)cached.DoubleValue(); });
    fuzz::Absorbed([&] { (void)cached.BooleanValue(); });
  }
  return 0;
}
