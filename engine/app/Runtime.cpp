#include "engine/app/Runtime.h"

#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"
#include "engine/screens/ScreenManager.h"

namespace engine {

Runtime::Runtime(Options options) : _options(std::move(options)) {
  if (!_options.dataDir.empty()) DataFolder::Set(_options.dataDir);
  _world = std::make_unique<World>(World::Options{_options.virtualClock, _options.fixedDt});
  ScreenManager::Install();
}

Runtime::~Runtime() {
  for (auto& h : _hooks) h.Remove();
  _world.reset();
  Prefs::Close();
}

}  // namespace engine
