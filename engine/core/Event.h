// Multicast events (the C# `event` of the game code) and scoped subscriptions.
// Raising copies the handler list first, so a handler may add or remove handlers (its own included)
// while the event runs; an event with no listener does nothing.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// Handle of one subscription. Remove() unsubscribes; a default-constructed handle does nothing.
// Not scoped: the subscription stays until Remove() or until the event dies. Use ScopedSubscription
// to unsubscribe on destruction.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> remove)
      : _remove(std::make_shared<std::function<void()>>(std::move(remove))) {}
  void Remove() {
    if (_remove && *_remove) {
      auto fn = std::move(*_remove);
      *_remove = nullptr;
      fn();
    }
  }
  [[nodiscard]] bool Active() const { return _remove && *_remove; }

 private:
  std::shared_ptr<std::function<void()>> _remove;
};

// Unsubscribes when destroyed.
class ScopedSubscription {
 public:
  ScopedSubscription() = default;
  ScopedSubscription(Subscription s) : _s(std::move(s)) {}  // NOLINT: implicit on purpose
  ScopedSubscription(ScopedSubscription&& o) noexcept : _s(std::exchange(o._s, {})) {}
  ScopedSubscription& operator=(ScopedSubscription&& o) noexcept {
    if (this != &o) {
      _s.Remove();
      _s = std::exchange(o._s, {});
    }
    return *this;
  }
  ScopedSubscription(const ScopedSubscription&) = delete;
  ScopedSubscription& operator=(const ScopedSubscription&) = delete;
  ~ScopedSubscription() { _s.Remove(); }
  void Remove() { _s.Remove(); }

 private:
  Subscription _s;
};

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : _state(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Adds a handler; the returned handle removes it. Handlers run in the order they were added.
  Subscription Add(Handler handler) {
    const uint64_t id = ++_state->nextId;
    _state->handlers.push_back({id, std::make_shared<Handler>(std::move(handler))});
    std::weak_ptr<State> weak = _state;
    return Subscription([weak, id] {
      if (auto s = weak.lock()) s->Remove(id);
    });
  }
  Subscription operator+=(Handler handler) { return Add(std::move(handler)); }

  // Calls every handler that was subscribed when the raise began and is still subscribed.
  void Invoke(Args... args) const {
    if (_state->handlers.empty()) return;
    auto copy = _state->handlers;
    for (auto& entry : copy) {
      if (!_state->Contains(entry.id)) continue;  // removed by an earlier handler of this raise
      (*entry.fn)(args...);
    }
  }
  void operator()(Args... args) const { Invoke(args...); }

  // As Invoke, but a handler that throws is reported to `onError` (with the exception) and the remaining
  // handlers still run: for raisers whose own bookkeeping must go on whatever a subscriber does.
  template <typename OnError>
  void InvokeEach(OnError&& onError, Args... args) const {
    if (_state->handlers.empty()) return;
    auto copy = _state->handlers;
    for (auto& entry : copy) {
      if (!_state->Contains(entry.id)) continue;
      try {
        (*entry.fn)(args...);
      } catch (...) {
        onError(std::current_exception());
      }
    }
  }

  [[nodiscard]] bool Empty() const { return _state->handlers.empty(); }
  [[nodiscard]] size_t Count() const { return _state->handlers.size(); }
  void Clear() { _state->handlers.clear(); }

 private:
  struct Entry {
    uint64_t id;
    std::shared_ptr<Handler> fn;
  };
  struct State {
    uint64_t nextId = 0;
    std::vector<Entry> handlers;
    void Remove(uint64_t id) {
      for (auto it = handlers.begin(); it != handlers.end(); ++it)
        if (it->id == id) {
          handlers.erase(it);
          return;
        }
    }
    bool Contains(uint64_t id) const {
      for (auto& e : handlers)
        if (e.id == id) return true;
      return false;
    }
  };
  std::shared_ptr<State> _state;
};

}  // namespace engine
