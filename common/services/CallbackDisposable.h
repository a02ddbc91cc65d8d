// A disposable handle that runs its action on Dispose() (each call runs it again: no guard).
#pragma once
#include <functional>
#include <utility>

namespace Zeltor::Common {

class CallbackDisposable {
 public:
  CallbackDisposable() = default;
  explicit CallbackDisposable(std::function<void()> action) : action(std::move(action)) {}
  void Dispose() const {
    if (action) action();
  }
  std::function<void()> action;
};

}  // namespace Zeltor::Common
