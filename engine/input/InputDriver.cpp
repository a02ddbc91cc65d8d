/*
 * Queues injected touch, mouse or key events and steps the world after each change, so a press, a
 * move and a release each get a step of their own. Press chooses finger or mouse, and the id it
 * returns keeps Drag and Release on the same one.
 */
#include "engine/input/InputDriver.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine::testing {

InputDriver::InputDriver(World& world) : _world(world), _poll(Input::Install(world)) {}

int InputDriver::Press(Vector2 p) {
  int id = -1;
  if (Input::touchSupported()) {
    id = InputInjector::FreeFingerId();
    InputInjector::TouchDown(id, p);
  } else {
    InputInjector::MouseMove(p);
    InputInjector::MouseDown(p);
  }
  _world.Step();
  return id;
}

void InputDriver::Release(int id, Vector2 p) {
  if (id >= 0) {
    InputInjector::TouchUp(id, p);
  } else {
    InputInjector::MouseUp(p);
  }
  _world.Step();
}

void InputDriver::Tap(float x, float y) {
  const Vector2 p{x, y};
  Release(Press(p), p);
}

void InputDriver::Drag(Vector2 from, Vector2 to, int frames) {
  frames = std::max(1, frames);
  const int id = Press(from);
  for (int i = 1; i <= frames; ++i) {
    // Counts from 1 because Press already sent `from`: 0 to 100 over 4 frames gives 25, 50, 75,
    // 100.
    const Vector2 p = from + (to - from) * (float(i) / float(frames));
    if (id >= 0) {
      InputInjector::TouchMove(id, p);
    } else {
      InputInjector::MouseMove(p);
    }
    _world.Step();
  }
  Release(id, to);
}

void InputDriver::Key(KeyCode key) {
  InputInjector::KeyDown(key);
  _world.Step();
  InputInjector::KeyUp(key);
  _world.Step();
}

}  // namespace engine::testing
