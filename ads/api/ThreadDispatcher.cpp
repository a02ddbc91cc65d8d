/*
 * Carries work from any thread to the main thread through one locked queue. ExecuteOnMainThread
 * appends to it, and the registered dispatcher empties it from Update. The queue belongs to the
 * process and not to a component, so actions can be queued before a dispatcher exists and wait
 * until one ticks.
 */
#include "ads/api/ThreadDispatcher.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "engine/core/Statics.h"
#include "engine/core/World.h"

namespace TavroGames::TavroAdsManager {
namespace {
// Guards executionQueue; queuedCount is also written only while this is held, so the two agree
// whenever the lock is free.
std::mutex queueMutex;
std::deque<std::function<void()>> executionQueue;
// The queue's length, kept beside it so that the per-frame drain skips the lock when nothing waits.
std::atomic<size_t> queuedCount{0};
}  // namespace

engine::Ref<ThreadDispatcher> ThreadDispatcher::_instance;

// Actions still waiting are dropped without being run.
FACEDROP_ON_RESET(ThreadDispatcher) {
  std::lock_guard lock(queueMutex);
  executionQueue.clear();
  queuedCount.store(0, std::memory_order_release);
}

// Returns null when there is no current world. A registered dispatcher that is already destroyed
// is passed over and replaced.
ThreadDispatcher* ThreadDispatcher::Instance() {
  if (auto* live = _instance.get(); live && !live->IsDestroyed()) return live;
  engine::World* w = engine::World::Current();
  if (!w) return nullptr;
  if (auto* found = w->FindObjectOfType<ThreadDispatcher>(true)) {
    _instance = found;
    return found;
  }
  engine::GameObject* go = engine::GameObject::Create("ThreadDispatcher");
  engine::GameObject::DontDestroyOnLoad(go);
  auto* d = go->AddComponent<ThreadDispatcher>();
  _instance = d;
  return d;
}

void ThreadDispatcher::ExecuteOnMainThread(std::function<void()> action) {
  if (!action) throw std::invalid_argument("action");
  std::lock_guard lock(queueMutex);
  executionQueue.push_back(std::move(action));
  queuedCount.store(executionQueue.size(), std::memory_order_release);
}

size_t ThreadDispatcher::PendingCount() {
  std::lock_guard lock(queueMutex);
  return executionQueue.size();
}

void ThreadDispatcher::Drain() {
  for (;;) {
    // An action pushed just after this reads zero is not lost; it waits for the next drain.
    if (queuedCount.load(std::memory_order_acquire) == 0) return;
    // Taken out under the lock but run after its release, so an action may itself call
    // ExecuteOnMainThread; std::mutex is not recursive.
    std::function<void()> action;
    {
      std::lock_guard lock(queueMutex);
      // Another caller may have emptied the queue between the count test and the lock.
      if (executionQueue.empty()) return;
      action = std::move(executionQueue.front());
      executionQueue.pop_front();
      queuedCount.store(executionQueue.size(), std::memory_order_release);
    }
    // One failing report must not hold back the rest of the queue.
    engine::World::Guard("ThreadDispatcher action", action);
  }
}

// The first dispatcher registers itself; a later one does not displace it while it is live.
void ThreadDispatcher::Awake() {
  if (!_instance || _instance.get()->IsDestroyed()) _instance = this;
}

void ThreadDispatcher::Update() {
  // Only one dispatcher drains, so a stray second one cannot reorder actions.
  if (_instance.get() != this) {
    // If the registered dispatcher is gone, this one takes over and drains in the same tick.
    if (_instance && !_instance.get()->IsDestroyed()) return;
    _instance = this;
  }
  Drain();
}

}  // namespace TavroGames::TavroAdsManager
