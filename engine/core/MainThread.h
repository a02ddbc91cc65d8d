// The main-thread queue: Post() from any thread; the frame loop drains it once per frame, after input
// and before Update, so services that answer on other threads reach the game on its own thread.
#pragma once
#include <functional>

namespace engine {

class MainThread {
 public:
  static void Post(std::function<void()> action);
  // Runs everything posted so far (actions posted while draining run in the next frame).
  static void Drain();
  [[nodiscard]] static bool IsMainThread();
  // The thread that drains; set by the world.
  static void BindToCurrentThread();
};

}  // namespace engine
