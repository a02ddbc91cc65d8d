// When and on which thread the stand-in services answer. Every latency runs on the engine's clock (real
// time, virtual when headless), never on a sleep: an answer that falls due is handed, at the start of
// that frame, to the sandbox worker thread, which calls the client's callback there as a vendor SDK would;
// the frame waits until the worker has delivered everything that was due. So callbacks really arrive off
// the main thread, and a run with the same seed is still identical. With callbacks on the worker switched
// off (profile "callbacksOnWorker": false) the answers run on the main thread at the same point.
//
// Answers due in the same frame are delivered in order of due time, then of scheduling. The frame hook
// sits on World::onInput, before the main-thread queue is drained, so what a callback posts with
// engine::MainThread::Post reaches the game in the same frame.
// Depends on: engine/core (World, Statics, MainThread), engine/time.
#pragma once
#include <cstddef>
#include <functional>

namespace sandbox {

class Dispatcher {
 public:
  // Delivers `fn` `delaySeconds` (>= 0) of engine real time from Now(). Callable from any thread; from the
  // main thread it also hooks the dispatcher into the current world's frame.
  static void Schedule(double delaySeconds, std::function<void()> fn);
  // Engine real time in seconds since start; on the worker, the time of the frame being delivered; on the
  // main thread, the time of the current frame's start.
  [[nodiscard]] static double Now();
  // How close before its due time an answer is taken at a frame's start: a wake-up's wander on the real
  // clock, next to nothing on the virtual one.
  [[nodiscard]] static double DueTolerance();
  // Where callbacks run. Default: the worker.
  static void SetCallbacksOnWorker(bool onWorker);
  [[nodiscard]] static bool CallbacksOnWorker();
  // True on the sandbox worker thread.
  [[nodiscard]] static bool OnWorkerThread();
  // Answers not yet delivered.
  [[nodiscard]] static size_t Pending();
  // Delivers what is due at the current engine time (the frame hook calls it; main thread only).
  static void DeliverDue();
};

}  // namespace sandbox
