// Frame cost of the engine core: updating components and routines, raising events.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"

namespace {

// Gives the update benchmark a small real load: each call turns the object by half a degree and
// writes the running angle to its transform.
struct Spinner : engine::Component {
  float angle = 0;
  void Update() override { transform()->localEulerAngles.z = angle += 0.5f; }
};

struct Host : engine::Component {};

// Never finishes by itself: each resume adds one to the counter and suspends until the next frame.
// The counter is held by pointer, so it must outlive the last resume.
engine::Routine Loop(int* counter) {
  for (;;) {
    ++*counter;
    co_await engine::NextFrame();
  }
}

engine::Runtime::Options Headless() {
  engine::Runtime::Options o;
  o.virtualClock = true;
  return o;
}

void BM_FrameWith1000UpdatingComponents(benchmark::State& state) {
  engine::Statics::ResetAll();
  engine::Runtime rt(Headless());
  for (int i = 0; i < 1000; ++i) engine::GameObject::Create("s")->AddComponent<Spinner>();
  // An untimed first step keeps one-off first-frame work out of the measured loop.
  rt.Step();
  for (auto _ : state) rt.Step();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameWith1000UpdatingComponents);

void BM_Start10000Routines(benchmark::State& state) {
  engine::Statics::ResetAll();
  engine::Runtime rt(Headless());
  auto* host = engine::GameObject::Create("h")->AddComponent<Host>();
  int counter = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) host->StartCoroutine(Loop(&counter));
    // Stopping is left out of the timing, so only the starts count. Without it each iteration
    // would add another 10000 live routines to the host.
    state.PauseTiming();
    host->StopAllCoroutines();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Start10000Routines);

void BM_Resume10000Routines(benchmark::State& state) {
  engine::Statics::ResetAll();
  engine::Runtime rt(Headless());
  int counter = 0;
  // Spread over 100 hosts, as a game would have them.
  for (int h = 0; h < 100; ++h) {
    auto* host = engine::GameObject::Create("h")->AddComponent<Host>();
    for (int i = 0; i < 100; ++i) host->StartCoroutine(Loop(&counter));
  }
  rt.Step();
  for (auto _ : state) rt.Step();
  // Each step resumes 100 hosts × 100 routines = 10000, so the reported rate is per resume.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Resume10000Routines);

// One raise over N handlers: the cost per handler stays flat as N grows (a raise is linear).
void BM_RaiseEvent(benchmark::State& state) {
  engine::Event<int> e;
  int sum = 0;
  // Declared after the event and the sum, so the subscriptions are destroyed before both.
  std::vector<engine::Subscription> subs;
  for (int64_t i = 0; i < state.range(0); ++i) subs.push_back(e.Add([&sum](int v) { sum += v; }));
  for (auto _ : state) e.Invoke(1);
  benchmark::DoNotOptimize(sum);
  // Counts handler calls, not raises: with 512 handlers, one iteration is 512 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RaiseEvent)->Arg(8)->Arg(512)->Arg(4096);

}  // namespace
