/*
 * Carries closures from other threads to the one that drains them: Post appends under the mutex
 * and raises an atomic flag, Drain swaps the whole list out and runs it in posting order.
 */
#include "engine/core/MainThread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Statics.h"
#include "engine/core/World.h"

namespace engine {
namespace {
std::mutex mutex;
std::vector<std::function<void()>> queue;
// Whether queue may hold actions: the frame asks without the lock, which most frames need not take.
std::atomic<bool> queued{false};
std::thread::id mainId = std::this_thread::get_id();
}  // namespace

FACEDROP_ON_RESET(MainThread) {
  std::lock_guard lock(mutex);
  queue.clear();
  queued.store(false, std::memory_order_release);
}

void MainThread::Post(std::function<void()> action) {
  std::lock_guard lock(mutex);
  queue.push_back(std::move(action));
  queued.store(true, std::memory_order_release);
}

void MainThread::Drain() {
  if (!queued.load(std::memory_order_acquire)) return;
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex);
    batch.swap(queue);
    // Lowered under the same lock as the swap, so a concurrent Post either lands in this batch or
    // raises the flag again.
    queued.store(false, std::memory_order_release);
  }
  // Runs unlocked, so an action may itself call Post.
  for (auto& a : batch) World::Guard("main-thread action", a);
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == mainId; }
void MainThread::BindToCurrentThread() { mainId = std::this_thread::get_id(); }

}  // namespace engine
