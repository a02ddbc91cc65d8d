// How ad components hand SDK reports to the main thread: through the ads manager's dispatcher, and only
// while the component still lives when the action runs.
#pragma once
#include <functional>

#include "engine/core/GameObject.h"

namespace TavroGames::TavroAdsManager {

// Queues `action` on the ThreadDispatcher; it runs on the main thread unless `owner` has been destroyed
// by then. Any thread may call it.
void RunOnMainThread(const engine::Component* owner, std::function<void()> action);

// Elapsed real seconds since `since` (the virtual clock's when headless).
double RealSecondsSince(double since);
double RealNow();

}  // namespace TavroGames::TavroAdsManager
