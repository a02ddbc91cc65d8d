// The engine runtime: the world plus the engine's own systems hooked into its frame (screens,
// tweens, application notifications). The game's main() and the tests' TestWorld both stand on it.
#pragma once
#include <filesystem>
#include <memory>

#include "engine/core/World.h"

namespace engine {

class Runtime {
 public:
  struct Options {
    bool virtualClock = true;       // headless runs and tests
    double fixedDt = 1.0 / 60.0;    // the virtual clock's step (--fixed-dt)
    bool interactive = false;       // a virtual clock with a player at the controls (a recorded window)
    std::filesystem::path dataDir;  // empty: the default data folder
    uint64_t seed = 20240531;       // --seed (Random::DEFAULT_SEED)
  };

  explicit Runtime(Options options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  [[nodiscard]] World& world() { return *_world; }
  [[nodiscard]] const Options& options() const { return _options; }
  void Step() { _world->Step(); }

 private:
  Options _options;
  std::unique_ptr<World> _world;
  std::vector<Subscription> _hooks;
};

}  // namespace engine
