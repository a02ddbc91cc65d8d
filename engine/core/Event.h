// Multicast events (the C# `event` of the game code) and scoped subscriptions. The one multicast type
// of the code: services, reactive values and the typed bus are built on it.
//
// The rule while an event is being raised:
// - the raise calls the handlers that were subscribed when it began, in subscription order (or newest
//   first, InvokeNewestFirst), each at most once, in time linear in their number;
// - a handler removed before its turn is not called: removal usually means its owner is going away;
// - a handler added during the raise is not called by it; the next raise calls it;
// - a handler may remove itself (it finishes its call), raise the same event again (that raise sees the
//   handlers subscribed by then) or destroy the event, which ends the raise after that handler;
// - an exception from a handler ends the raise and reaches the caller (InvokeEach reports it and goes
//   on); the event stays usable.
// An event with no listener does nothing. Main thread only, like everything it serves.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// Handle of one subscription. Remove() unsubscribes; a default-constructed handle does nothing.
// Not scoped: the subscription stays until Remove() or until the event dies. Use ScopedSubscription
// to unsubscribe on destruction. Copies share the subscription.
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
  // A raise in progress keeps the handler list alive and stops after the handler that destroyed us.
  ~Event() { _state->Clear(); }

  // Adds a handler; the returned handle removes it. Handlers run in the order they were added.
  Subscription Add(Handler handler) {
    State& s = *_state;
    const uint64_t id = ++s.nextId;
    s.entries.push_back({id, std::make_unique<Handler>(std::move(handler))});
    ++s.live;
    std::weak_ptr<State> weak = _state;
    return Subscription([weak, id] {
      if (auto st = weak.lock()) st->Remove(id);
    });
  }
  Subscription operator+=(Handler handler) { return Add(std::move(handler)); }

  // Calls the handlers subscribed when the raise began and not removed since, oldest first.
  void Invoke(Args... args) const {
    Raise<false>([&](const Handler& fn) { fn(args...); });
  }
  void operator()(Args... args) const { Invoke(args...); }
  // The same, newest first (the typed bus delivers to the latest listener first).
  void InvokeNewestFirst(Args... args) const {
    Raise<true>([&](const Handler& fn) { fn(args...); });
  }
  // As Invoke, but a handler that throws is reported to `onError` (with the exception) and the remaining
  // handlers still run: for raisers whose own bookkeeping must go on whatever a subscriber does.
  template <typename OnError>
  void InvokeEach(OnError&& onError, Args... args) const {
    Raise<false>([&](const Handler& fn) {
      try {
        fn(args...);
      } catch (...) {
        onError(std::current_exception());
      }
    });
  }

  [[nodiscard]] bool Empty() const { return _state->live == 0; }
  [[nodiscard]] size_t Count() const { return _state->live; }
  // Removes every handler; during a raise, the ones not yet called are not called.
  void Clear() { _state->Clear(); }

 private:
  // The handler sits behind a pointer so that it stays where it is while a handler it calls adds
  // entries (the vector may move them); id 0 marks an entry removed during a raise, erased after it.
  struct Entry {
    uint64_t id;
    std::unique_ptr<Handler> fn;
  };
  struct State {
    uint64_t nextId = 0;
    std::vector<Entry> entries;
    size_t live = 0;
    int raising = 0;  // nesting depth of raises in progress
    bool removedDuringRaise = false;

    void Remove(uint64_t id) {
      auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
      if (it == entries.end()) return;
      --live;
      if (raising > 0) {
        it->id = 0;  // the handler may be running right now: erase it once the raise is over
        removedDuringRaise = true;
      } else {
        entries.erase(it);
      }
    }
    void Clear() {
      live = 0;
      if (raising > 0) {
        for (Entry& e : entries) e.id = 0;
        removedDuringRaise = true;
      } else {
        entries.clear();
      }
    }
    void EndRaise() {
      if (--raising > 0 || !removedDuringRaise) return;
      removedDuringRaise = false;
      std::erase_if(entries, [](const Entry& e) { return e.id == 0; });
    }
  };

  template <bool NewestFirst, typename Call>
  void Raise(Call&& call) const {
    if (_state->entries.empty()) return;
    const std::shared_ptr<State> state = _state;  // a handler may destroy this event
    State& s = *state;
    const size_t n = s.entries.size();  // entries added from here on wait for the next raise
    ++s.raising;
    struct EndGuard {
      State& s;
      ~EndGuard() { s.EndRaise(); }
    } guard{s};
    for (size_t k = 0; k < n; ++k) {
      const Entry& e = s.entries[NewestFirst ? n - 1 - k : k];
      if (e.id == 0) continue;
      const Handler& fn = *e.fn;
      if (fn) call(fn);
    }
  }

  std::shared_ptr<State> _state;
};

}  // namespace engine
