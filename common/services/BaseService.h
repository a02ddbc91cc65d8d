// Named callback services: BaseService<T> holds a multicast callback taking a T; CallbackService is
// the plain service whose callbacks receive the service itself.
#pragma once
#include <functional>
#include <utility>

#include "common/services/CallbackDisposable.h"
#include "engine/core/Event.h"

namespace Zeltor::Common {

template <typename T = void>
class BaseService;

// BaseService<> is the empty base, so that services of all types can be stored together.
template <>
class BaseService<void> {
 public:
  virtual ~BaseService() = default;
};

template <typename T>
class BaseService : public BaseService<> {
 public:
  using Action = std::function<void(T&)>;

  // Appends action; disposing the handle removes it again.
  virtual CallbackDisposable Add(Action a) { return Disposable(_action.Add(std::move(a))); }
  // Replaces the whole list by action alone; disposing the handle removes action.
  virtual CallbackDisposable Override(Action a) {
    _action.Clear();
    return Disposable(_action.Add(std::move(a)));
  }
  // Calls every callback with the service itself.
  virtual void Execute() {
    if (!_action.Empty()) _action.Invoke(static_cast<T&>(*this));
  }
  // Calls every callback with t.
  virtual void Execute(T& t) {
    if (!_action.Empty()) _action.Invoke(t);
  }
  [[nodiscard]] size_t CallbackCount() const { return _action.Count(); }

 private:
  static CallbackDisposable Disposable(engine::Subscription s) {
    return CallbackDisposable([s]() mutable { s.Remove(); });
  }
  engine::Event<T&> _action;
};

class CallbackService : public BaseService<CallbackService> {};

}  // namespace Zeltor::Common
