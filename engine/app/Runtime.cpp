#include "engine/app/Runtime.h"

#include "engine/screens/ScreenManager.h"

namespace engine {

Runtime::Runtime(Options options) : _options(std::move(options)) {
  _world = std::make_unique<World>(World::Options{_options.virtualClock, _options.fixedDt});
  ScreenManager::Install();
}

Runtime::~Runtime() {
  for (auto& h : _hooks) h.Remove();
  _world.reset();
}

}  // namespace engine
