/*
 * Keeps builder functions in a mutex-guarded map by name and runs them on request. Instantiate
 * looks up the builder, loads the optional JSON config through Resources, then calls the builder
 * with it.
 */
#include "engine/resources/Templates.h"

#include <mutex>
#include <unordered_map>

#include "engine/log/Log.h"
#include "engine/resources/Resources.h"

namespace engine {
namespace {
struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, Templates::Builder> builders;
};
Registry& registry() {
  // Constructed on first use, so static initialisers in other source files can register in
  // whatever order they run.
  static Registry r;
  return r;
}
}  // namespace

void Templates::Register(const std::string& name, Builder builder) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.builders[name] = std::move(builder);
}

bool Templates::Has(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.builders.find(name);
  // A name registered with an empty function counts as missing, as in Instantiate.
  return it != r.builders.end() && it->second;
}

GameObject* Templates::Instantiate(const std::string& name) {
  Builder builder;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Copied so the builder runs unlocked: it may itself call Register or Instantiate, which would
    // deadlock on this non-recursive mutex.
    if (auto it = r.builders.find(name); it != r.builders.end()) builder = it->second;
  }
  if (!builder) {
    Log::Errorf("Templates: no template named '{}'", name);
    return nullptr;
  }
  // A broken config has already been logged by the load; the builder then uses its defaults.
  std::shared_ptr<const nlohmann::ordered_json> config;
  // Both checks come before Load because a refused path or missing file would log an error there,
  // though a config is optional.
  if (Resources::IsValidPath(name) && Resources::Exists<nlohmann::ordered_json>(name))
    config = Resources::Load<nlohmann::ordered_json>(name);
  try {
    // The local shared_ptr keeps the config alive during the call, even if the cache is cleared
    // meanwhile.
    return builder(config.get());
  } catch (const std::exception& e) {
    Log::Errorf("Templates: building '{}' failed: {}", name, e.what());
    return nullptr;
  }
}

}  // namespace engine
