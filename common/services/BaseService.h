// Named callback services: BaseService<T> holds a multicast callback taking a T; CallbackService is
// the plain service whose callbacks receive the service itself.
#pragma once
#include <memory>

#include "common/services/CallbackDisposable.h"
#include "common/services/CallbackList.h"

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
  virtual CallbackDisposable Add(Action a) {
    const uint64_t id = _action->Add(std::move(a));
    return Remover(id);
  }
  // Replaces the whole list by action alone; disposing the handle removes action.
  virtual CallbackDisposable Override(Action a) {
    const uint64_t id = _action->ReplaceAll(std::move(a));
    return Remover(id);
  }
  // Calls every callback with the service itself.
  virtual void Execute() {
    if (!_action->Empty()) _action->Invoke(static_cast<T&>(*this));
  }
  // Calls every callback with t.
  virtual void Execute(T& t) {
    if (!_action->Empty()) _action->Invoke(t);
  }
  [[nodiscard]] size_t CallbackCount() const { return _action->Count(); }

 private:
  CallbackDisposable Remover(uint64_t id) {
    std::weak_ptr<CallbackList<T&>> list = _action;
    return CallbackDisposable([list, id] {
      if (auto l = list.lock()) l->Remove(id);
    });
  }
  std::shared_ptr<CallbackList<T&>> _action = std::make_shared<CallbackList<T&>>();
};

class CallbackService : public BaseService<CallbackService> {};
