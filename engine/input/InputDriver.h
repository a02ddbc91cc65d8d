// Test and script helper: drives a world through injected input, the way a player would, so tests and
// the script player never call a handler directly. Touches when the device reports touch support
// (headless default), mouse button 0 otherwise. Positions are screen pixels, origin bottom left.
//
//   engine::testing::TestWorld w;
//   engine::testing::InputDriver input(w.world());
//   input.Tap(540, 960);   // two frames: pressed in the first, released in the second
#pragma once
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine {
class World;
}

namespace engine::testing {

class InputDriver {
 public:
  // Makes sure the world polls input (harmless when the runtime already does).
  explicit InputDriver(World& world);

  // Down in the next frame, up in the one after; runs both frames.
  void Tap(float x, float y);
  void Tap(Vector2 p) { Tap(p.x, p.y); }
  // Down, `frames` frames of evenly spaced moves to `to`, then up; runs 1 + frames + 1 frames.
  void Drag(Vector2 from, Vector2 to, int frames = 10);
  // Key down in the next frame, up in the one after; runs both frames.
  void Key(KeyCode key);
  // Presses without releasing, and releases: one frame each. Returns the finger id used (or -1 for the
  // mouse); pass it to Release.
  int Press(Vector2 p);
  void Release(int id, Vector2 p);

  [[nodiscard]] World& world() { return _world; }

 private:
  World& _world;
  ScopedSubscription _poll;
};

}  // namespace engine::testing
