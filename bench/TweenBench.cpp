// One frame of the tween manager with 10,000 running float tweens, each a getter/setter pair over its
// own float (the common case of the game's interface tweens), plus the same with yoyo loops.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Statics.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"

namespace {

void RunUpdates(benchmark::State& state, bool looping) {
  engine::Statics::ResetAll();
  const int count = static_cast<int>(state.range(0));
  std::vector<float> values(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    float* v = &values[static_cast<size_t>(i)];
    // Long enough that none completes while the benchmark runs, so every update does the full work.
    const float duration = looping ? 1.f + static_cast<float>(i % 7) : 1e6f;
    auto t = engine::Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, duration);
    if (looping) t.SetLoops(-1, engine::LoopType::Yoyo);
  }
  engine::TweenManager::Update(0, 0);  // start them all
  for (auto _ : state) {
    engine::TweenManager::Update(1 / 60.f, 1 / 60.f);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_tween"] =
      benchmark::Counter(static_cast<double>(count),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  engine::Statics::ResetAll();
}

void BM_TweenUpdate(benchmark::State& state) { RunUpdates(state, false); }
void BM_TweenUpdateYoyoLoops(benchmark::State& state) { RunUpdates(state, true); }
BENCHMARK(BM_TweenUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenUpdateYoyoLoops)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
