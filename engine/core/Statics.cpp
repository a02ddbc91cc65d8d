/*
 * Collects reset callbacks under a mutex and runs them in order on request.
 */
#include "engine/core/Statics.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {
struct Registry {
  std::mutex mutex;
  std::vector<std::function<void()>> resets;
};
Registry& registry() {
  static Registry r;  // function-local: usable from any static initialiser
  return r;
}
}  // namespace

void Statics::OnReset(std::function<void()> reset) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.resets.push_back(std::move(reset));
}

void Statics::ResetAll() {
  std::vector<std::function<void()>> copy;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Copied so that resets run unlocked: one may call OnReset, and what it adds waits for the
    // next ResetAll.
    copy = r.resets;
  }
  for (auto& reset : copy) reset();
}

}  // namespace engine
