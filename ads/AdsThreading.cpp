/*
 * Defers component work to the main thread through the dispatcher and measures elapsed real time.
 */
#include "ads/AdsThreading.h"

#include "ads/api/ThreadDispatcher.h"
#include "engine/time/Time.h"

namespace TavroGames::TavroAdsManager {

void RunOnMainThread(const engine::Component* owner, std::function<void()> action) {
  // A weak reference lets the component die while the action waits.
  std::weak_ptr<const engine::Component> weak = owner->weak_from_this();
  ThreadDispatcher::ExecuteOnMainThread([weak, action = std::move(action)] {
    // Holding the lock result keeps the component's memory valid throughout the action.
    auto alive = weak.lock();
    if (alive && !alive->IsDestroyed()) action();
  });
}

double RealNow() { return engine::Time::realtimeSinceStartupAsDouble(); }
double RealSecondsSince(double since) { return RealNow() - since; }

}  // namespace TavroGames::TavroAdsManager
