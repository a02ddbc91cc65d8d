// The game's event record on the engine's typed event bus: one name per event. Trigger delivers it
// synchronously to every listener of GameEvent, the most recently subscribed first; listeners compare
// the name with the ones they handle.
//
//   engine::ScopedSubscription sub = engine::EventBus<GameEvent>::Subscribe([](const GameEvent& e) {
//     if (e.name == GameEvent::AcceptPolicy) ...;
//   });
//   GameEvent::Trigger(GameEvent::AcceptPolicy);
#pragma once
#include <string>
#include <string_view>

namespace shell {

struct GameEvent {
  std::string name;

  static constexpr std::string_view AcceptPolicy = "AcceptPolicy";
  static constexpr std::string_view CloseShop = "CloseShop";
  static constexpr std::string_view GameLoaded = "GameLoaded";

  // The one record reused by every trigger (reset with the engine's statics).
  static GameEvent e;
  // Sets e.name and triggers e on the bus.
  static void Trigger(std::string_view name);
};

}  // namespace shell
