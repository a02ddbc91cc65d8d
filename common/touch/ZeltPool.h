// A stack of idle instances per type, so that records recycled every press (fingers, snapshots) stop
// allocating once warmed up. No size limit; it never shrinks (a process-state reset empties it).
// A recycled instance keeps the field values it had: the caller resets what it uses.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Statics.h"

namespace Zeltor::Common {

template <typename T>
class ZeltPool {
 public:
  // The top idle instance; a newly constructed one when the stack is empty.
  static std::unique_ptr<T> Pop() {
    auto& pool = Pool();
    if (pool.empty()) pool.push_back(std::unique_ptr<T>(new T()));
    std::unique_ptr<T> t = std::move(pool.back());
    pool.pop_back();
    return t;
  }
  // Pushes an instance (no check for duplicates or a limit).
  static void Push(std::unique_ptr<T> t) {
    if (t) Pool().push_back(std::move(t));
  }
  // The idle instances, top last.
  static std::vector<std::unique_ptr<T>>& Pool() {
    static std::vector<std::unique_ptr<T>> pool;
    [[maybe_unused]] static const bool reset = (engine::Statics::OnReset([] { Pool().clear(); }), true);
    return pool;
  }
};

}  // namespace Zeltor::Common
