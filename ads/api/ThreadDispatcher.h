// The ads manager's main-thread dispatcher: SDK reports that arrive on other threads are queued here
// and run on the main thread, in the order queued, when the dispatcher ticks (its Update, every frame).
// An action queued while the queue drains runs in the same frame. The queue is shared by every
// dispatcher and guarded by a lock; the actions run outside it. The ads manager's object carries the
// dispatcher from start-up on.
// Depends on: engine/core.
#pragma once
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace TavroGames::TavroAdsManager {

class ThreadDispatcher : public engine::Component {
 public:
  // The live dispatcher, else one found in the loaded scenes, else a new object "ThreadDispatcher"
  // (kept across screen loads) carrying a new one.
  static ThreadDispatcher* Instance();
  // Queues an action for the main thread; any thread may call it. An empty action throws
  // std::invalid_argument naming "action" and queues nothing.
  static void ExecuteOnMainThread(std::function<void()> action);
  // Actions waiting in the queue (tests, diagnostics).
  [[nodiscard]] static size_t PendingCount();
  // Runs every queued action now, on the calling (main) thread; what Update does each frame.
  static void Drain();

 protected:
  void Awake() override;
  void Update() override;

 private:
  static engine::Ref<ThreadDispatcher> _instance;
};

}  // namespace TavroGames::TavroAdsManager
