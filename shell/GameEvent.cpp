#include "shell/GameEvent.h"

#include "engine/core/EventBus.h"
#include "engine/core/Statics.h"

namespace shell {

GameEvent GameEvent::e;

FACEDROP_ON_RESET(GameEvent) { GameEvent::e = GameEvent{}; }

void GameEvent::Trigger(std::string_view name) {
  e.name = std::string(name);
  // Listeners get a copy: one that triggers another event must not change the name the rest of this
  // trigger's listeners see.
  const GameEvent record = e;
  engine::EventBus<GameEvent>::Trigger(record);
}

}  // namespace shell
