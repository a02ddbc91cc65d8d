#include "sandbox/Dispatcher.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/MainThread.h"
#include "engine/core/Statics.h"
#include "engine/core/Threads.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "sandbox/DueList.h"

namespace sandbox {
namespace {

struct Item {
  double due;
  uint64_t seq;
  std::function<void()> fn;
};

struct State {
  std::mutex mutex;
  DueList<Item> items;
  uint64_t nextSeq = 0;
  bool onWorker = true;
  // Frame hook.
  engine::World* hooked = nullptr;
  engine::Subscription hook;
  // Worker hand-off: the main thread hands a batch over and waits until it has been run.
  std::condition_variable wake;
  std::condition_variable done;
  std::vector<Item> batch;
  double batchTime = 0;
  bool batchPending = false;
  bool workerStarted = false;
  std::thread::id workerId;
};

// Never destroyed, so that a late call at process exit finds a live mutex and the worker never runs
// into a dead state.
State& state() {
  static State* s = new State;
  return *s;
}

thread_local double deliveryTime = -1;  // the frame's time while this thread delivers a batch, else < 0

// On the real clock a paced frame starts a little late or early (the wake-up after the pacing sleep
// wanders by a fraction of a millisecond, a few under load): an answer due that close to a frame's start
// is that frame's, so a latency of whole frames keeps its frame count as it does on the virtual clock.
constexpr double kRealClockTolerance = 0.002;

void Run(Item& item) {
  try {
    item.fn();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("sandbox: a service callback threw: ") + e.what());
  } catch (...) {
    engine::Log::Error("sandbox: a service callback threw an unknown exception");
  }
}

void WorkerLoop() {
  State& s = state();
  for (;;) {
    std::vector<Item> work;
    {
      std::unique_lock lock(s.mutex);
      s.wake.wait(lock, [&] { return s.batchPending && !s.batch.empty(); });
      work.swap(s.batch);
      deliveryTime = s.batchTime;
    }
    for (auto& item : work) Run(item);
    deliveryTime = -1;
    {
      std::lock_guard lock(s.mutex);
      s.batchPending = false;
    }
    s.done.notify_all();
  }
}

// Main thread: hooks DeliverDue into the current world's frame once per world.
void EnsureHooked() {
  if (!engine::MainThread::IsMainThread()) return;
  engine::World* w = engine::World::Current();
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!w || s.hooked == w) return;
  s.hook.Remove();
  s.hooked = w;
  s.hook = w->onInput.Add([] { Dispatcher::DeliverDue(); });
}

}  // namespace

FACEDROP_ON_RESET(SandboxDispatcher) {
  State& s = state();
  engine::Subscription hook;
  {
    std::lock_guard lock(s.mutex);
    s.items.Clear();
    s.onWorker = true;
    s.hooked = nullptr;
    hook = s.hook;
    s.hook = {};
  }
  hook.Remove();
}

void Dispatcher::Schedule(double delaySeconds, std::function<void()> fn) {
  if (!fn) return;
  EnsureHooked();
  const double due = Now() + std::max(0.0, delaySeconds);
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.items.Add({due, s.nextSeq++, std::move(fn)});
}

double Dispatcher::Now() {
  if (deliveryTime >= 0) return deliveryTime;
  // A request made during a frame is timed from the frame's start, as on the virtual clock, where the
  // whole frame has one time: timing it from the moment of the call would add the rest of that frame to
  // every hop of a chain of services.
  if (engine::MainThread::IsMainThread()) return engine::Time::frameStartRealtime();
  return engine::Time::realtimeSinceStartupAsDouble();
}

double Dispatcher::DueTolerance() {
  // A tiny tolerance on the virtual clock, so that a latency that is a whole number of frames falls due in
  // that frame.
  const engine::Clock* clock = engine::Time::clock();
  return clock && !clock->IsVirtual() ? kRealClockTolerance : 1e-9;
}

void Dispatcher::SetCallbacksOnWorker(bool onWorker) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.onWorker = onWorker;
}

bool Dispatcher::CallbacksOnWorker() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.onWorker;
}

bool Dispatcher::OnWorkerThread() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.workerStarted && std::this_thread::get_id() == s.workerId;
}

size_t Dispatcher::Pending() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.items.size();
}

void Dispatcher::DeliverDue() {
  State& s = state();
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  const double tolerance = DueTolerance();
  // Most frames have nothing due: no lock, no buffers.
  if (s.items.NothingDueBy(now + tolerance)) return;
  std::vector<Item> due;
  bool onWorker;
  {
    std::lock_guard lock(s.mutex);
    due = s.items.TakeDueBy(now + tolerance);
    onWorker = s.onWorker && engine::kThreadsAvailable;
  }
  if (due.empty()) return;
  if (!onWorker) {
    deliveryTime = now;
    for (auto& item : due) Run(item);
    deliveryTime = -1;
    return;
  }
  std::unique_lock lock(s.mutex);
  if (!s.workerStarted) {
    std::thread t(WorkerLoop);
    s.workerId = t.get_id();
    s.workerStarted = true;
    t.detach();  // lives for the process; it holds no resources between batches
  }
  s.batch = std::move(due);
  s.batchTime = now;
  s.batchPending = true;
  s.wake.notify_one();
  s.done.wait(lock, [&] { return !s.batchPending; });
}

}  // namespace sandbox
