// Typed publish/subscribe bus: EventBus<T>::Trigger(value) delivers synchronously to every listener of
// T, the most recently subscribed first. Listeners may subscribe or unsubscribe while a trigger runs.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Statics.h"

namespace engine {

template <typename T>
class EventBus {
 public:
  using Listener = std::function<void(const T&)>;

  static Subscription Subscribe(Listener listener) {
    auto& s = state();
    const uint64_t id = ++s.nextId;
    s.listeners.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return Subscription([id] { std::erase_if(state().listeners, [id](auto& e) { return e.id == id; }); });
  }

  static void Trigger(const T& value) {
    auto copy = state().listeners;
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
      const uint64_t id = it->id;
      auto& live = state().listeners;
      if (std::none_of(live.begin(), live.end(), [id](auto& e) { return e.id == id; })) continue;
      (*it->fn)(value);
    }
  }

  [[nodiscard]] static size_t ListenerCount() { return state().listeners.size(); }

 private:
  struct Entry {
    uint64_t id;
    std::shared_ptr<Listener> fn;
  };
  struct State {
    uint64_t nextId = 0;
    std::vector<Entry> listeners;
    State() {
      Statics::OnReset([] { state().listeners.clear(); });
    }
  };
  static State& state() {
    static State s;
    return s;
  }
};

}  // namespace engine
