#include "game/CallbackSequence.h"

namespace game {

CallbackSequence::Entry& CallbackSequence::Add(std::string name, float duration) {
  Entry& e = _callbacks.emplace_back();
  e.name = std::move(name);
  e.duration = duration;
  return e;
}

void CallbackSequence::Play() { StartCoroutine(Co_Play()); }

engine::Routine CallbackSequence::Co_Play() {
  // By index: a callback may add entries to the sequence while it runs.
  for (size_t i = 0; i < _callbacks.size(); ++i) {
    _callbacks[i].callback.Invoke();
    co_await engine::WaitForSeconds(_callbacks[i].duration);
  }
}

}  // namespace game
