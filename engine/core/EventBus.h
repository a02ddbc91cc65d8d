// Typed publish/subscribe bus: EventBus<T>::Trigger(value) delivers synchronously to every listener of
// T, the most recently subscribed first. One engine::Event per type, so a trigger follows its rule:
// listeners may subscribe or unsubscribe while it runs (see Event.h).
#pragma once
#include <cstddef>
#include <functional>
#include <utility>

#include "engine/core/Event.h"
#include "engine/core/Statics.h"

namespace engine {

template <typename T>
class EventBus {
 public:
  using Listener = std::function<void(const T&)>;

  static Subscription Subscribe(Listener listener) { return event().Add(std::move(listener)); }
  static void Trigger(const T& value) { event().InvokeNewestFirst(value); }
  [[nodiscard]] static size_t ListenerCount() { return event().Count(); }

 private:
  static Event<const T&>& event() {
    static Event<const T&> e;
    [[maybe_unused]] static const bool registered = (Statics::OnReset([] { e.Clear(); }), true);
    return e;
  }
};

}  // namespace engine
