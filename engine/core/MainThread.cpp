#include "engine/core/MainThread.h"

#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Statics.h"
#include "engine/core/World.h"

namespace engine {
namespace {
std::mutex mutex;
std::vector<std::function<void()>> queue;
std::thread::id mainId = std::this_thread::get_id();
}  // namespace

FACEDROP_ON_RESET(MainThread) {
  std::lock_guard lock(mutex);
  queue.clear();
}

void MainThread::Post(std::function<void()> action) {
  std::lock_guard lock(mutex);
  queue.push_back(std::move(action));
}

void MainThread::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex);
    batch.swap(queue);
  }
  for (auto& a : batch) World::Guard("main-thread action", a);
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == mainId; }
void MainThread::BindToCurrentThread() { mainId = std::this_thread::get_id(); }

}  // namespace engine
