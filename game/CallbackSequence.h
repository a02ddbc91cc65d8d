// Timed callbacks for screen layouts: Play() raises each entry's callback in order and waits its
// duration of game time before the next; each Play() starts an independent run that ends after the last
// wait (or with the component).
#pragma once
#include <deque>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace game {

class CallbackSequence : public engine::Component {
 public:
  struct Entry {
    std::string name;          // a label for the layout's reader
    engine::Event<> callback;  // raised when the entry is reached
    float duration = 0;        // game seconds waited after it
  };

  std::deque<Entry> _callbacks;  // a deque: entries (and their events) never move

  // Adds an entry at the end (layouts build their sequence with it).
  Entry& Add(std::string name, float duration);
  void Play();

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::Routine Co_Play();
};

}  // namespace game
