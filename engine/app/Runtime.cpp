/*
 * Builds the world and connects the engine's systems to its frame and to the application's pause
 * and focus events, then undoes this on destruction. The order matters: the data folder is set
 * before its path goes to Application, and the world exists before anything hooks into it.
 * Subscriptions gathered in _hooks are what the destructor uses to detach the callbacks.
 */
#include "engine/app/Runtime.h"

#include "engine/app/Application.h"
#include "engine/app/BuiltinLoaders.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"
#include "engine/screens/ScreenManager.h"
#include "engine/time/Time.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputBridge.h"

namespace engine {

Runtime::Runtime(Options options) : _options(std::move(options)) {
  if (!_options.dataDir.empty()) DataFolder::Set(_options.dataDir);
  RegisterBuiltinLoaders();
  Random::SetSeed(_options.seed);
  Application::SetPersistentDataPath(DataFolder::Path().string());
  _world =
      std::make_unique<World>(World::Options{_options.virtualClock, _options.fixedDt, _options.interactive});
  ScreenManager::Install();
  World* w = _world.get();
  _hooks.push_back(
      w->onAfterRoutines.Add([] { TweenManager::Update(Time::deltaTime(), Time::unscaledDeltaTime()); }));
  _hooks.push_back(Input::Install(*w));
  _hooks.push_back(AudioSystem::Install(*w));
  _hooks.push_back(UIInputBridge::Install(*w));
  _hooks.push_back(Application::onPause.Add([w](bool paused) {
    AudioSystem::SetPaused(paused);
    if (paused) EventSystem::CancelAll();
    w->DispatchPause(paused);
  }));
  _hooks.push_back(Application::onFocus.Add([w](bool focused) { w->DispatchFocus(focused); }));
}

Runtime::~Runtime() {
  // The pause and focus callbacks hold a raw pointer to the world, so they are detached before it
  // is destroyed.
  for (auto& h : _hooks) h.Remove();
  _world.reset();
  Prefs::Close();
}

}  // namespace engine
