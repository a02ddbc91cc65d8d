// The stored "REMOTE_CONFIG_CACHE" as the cache reads it: a text that reads must write back a text that
// reads to the same values, and every cached value goes through the typed reads the game makes.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "analytics/CacheRemoteConfig.h"
#include "fuzz/FuzzSupport.h"

using Brevant::FirebaseManagerNS::CacheRemoteConfig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  std::string error;
  const auto cache = CacheRemoteConfig::FromJson(fuzz::Text(data, size), &error);
  if (!cache) return 0;
  for (const auto& entry : cache->configData) {
    const auto& value = entry.second;
    (void)value.StringValue();
    // Each throws on a text that is not of its type; the remote-config helper then answers the default.
    fuzz::Absorbed([&] { (void)value.LongValue(); });
    fuzz::Absorbed([&] { (void)value.DoubleValue(); });
    fuzz::Absorbed([&] { (void)value.BooleanValue(); });
  }
  const std::string saved = CacheRemoteConfig::ToJson(*cache);
  const auto again = CacheRemoteConfig::FromJson(saved, &error);
  if (!again) {
    std::fprintf(stderr, "saved cache does not read back (%s):\n%s\n", error.c_str(), saved.c_str());
    std::abort();
  }
  if (CacheRemoteConfig::ToJson(*again) != saved) {
    std::fprintf(stderr, "saved cache changes on a second save:\n%s\n", saved.c_str());
    std::abort();
  }
  return 0;
}
