// Frame cost of the gameplay screen while a part falls, on the whole game (start-up scene, sandbox
// services, ads manager, the gameplay screen of face s_7 at Medium opened by the direct start):
//   BM_GameplayUpdate       the world step with the null renderer (goal: ≤ 50 µs a frame);
//   BM_GameplayDraw         the same step drawn by the headless software renderer;
//   BM_GameplayBareSdl      the quads of one such frame drawn straight with SDL2 in this binary, the
//                           floor for the drawing (goal: Draw ≤ 1.3 × BareSdl).
// Only frames in which a part is falling are timed: between parts and after the result the clock is
// stopped, and a finished stage is opened again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/AnalyticsStartup.h"
#include "app/DirectStart.h"
#include "app/GameDevice.h"
#include "app/ScriptPlayer.h"
#include "app/StartupScene.h"
#include "bench/BenchSupport.h"
#include "engine/app/Application.h"
#include "engine/app/Runtime.h"
#include "engine/core/Ref.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/screens/ScreenManager.h"
#include "game/GameplayController.h"

using game::GameplayController;

namespace {
constexpr int W = 540, H = 960;
constexpr const char* START = "Gameplay:s_7:Medium";

// The game from a fresh process state up to the gameplay screen with play begun.
class GameplaySession {
 public:
  explicit GameplaySession(std::unique_ptr<engine::RenderDevice> device) {
    engine::Statics::ResetAll();
    engine::Log::SetConsoleEnabled(false);
    std::string tmpl = (std::filesystem::temp_directory_path() / "facedrop-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary data folder");
    _dataDir = tmpl;
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    engine::Runtime::Options o;
    o.virtualClock = true;
    o.dataDir = _dataDir;
    _runtime = std::make_unique<engine::Runtime>(o);
    _render = device ? std::make_unique<engine::RenderSystem>(std::move(device))
                     : engine::RenderSystem::CreateNull();
    _render->Attach(_runtime->world());
    facedrop_app::SetSandboxCommandLine("", "", std::string("bench --start ") + START);
    facedrop_app::BuildStartupScene();
    std::string why;
    if (!facedrop_app::DirectStart(START, &why)) throw std::runtime_error(why);
    Play("wait-screen Gameplay 30\n");
    _controller =
        engine::Ref<GameplayController>(engine::World::Current()->FindObjectOfType<GameplayController>());
    _data = _controller->sceneData();
    BeginPlay();
  }
  ~GameplaySession() {
    _render.reset();
    _runtime.reset();
    engine::Statics::ResetAll();
    std::error_code ec;
    std::filesystem::remove_all(_dataDir, ec);
  }

  void Step() { _runtime->Step(); }

  // Whether a part is falling now.
  bool PartFalling() {
    GameplayController* c = _controller.get();
    if (!c || c->state() != GameplayController::State::Playing) return false;
    const int i = c->currentIndex();
    if (i < 0 || i >= static_cast<int>(c->steps().size())) return false;
    const auto& s = c->steps()[static_cast<size_t>(i)];
    return s.Initialize() && !s.EndStep();
  }

  // Steps (untimed) until a part falls, opening the stage again once it has ended.
  void UntilPartFalls() {
    for (int frames = 0; !PartFalling(); ++frames) {
      GameplayController* c = _controller.get();
      if (!c || c->state() == GameplayController::State::Result || frames > 60 * 30) {
        engine::ScreenManager::Load(GameplayController::SCENE_NAME, _data);
        Play("wait-load Gameplay 30\n");
        _controller =
            engine::Ref<GameplayController>(engine::World::Current()->FindObjectOfType<GameplayController>());
        BeginPlay();
        frames = 0;
      }
      Step();
    }
  }

  engine::RenderSystem& render() { return *_render; }

 private:
  void BeginPlay() { Play("press TapToPlay 30\n"); }
  void Play(const std::string& script) {
    facedrop_app::GameDevice device;
    std::ostringstream out;
    facedrop_app::ScriptPlayer player(*_runtime, device, out);
    std::string error;
    if (!player.Parse(script, &error) || player.Run() != 0)
      throw std::runtime_error("bench script failed: " + error + out.str());
  }

  std::filesystem::path _dataDir;
  std::unique_ptr<engine::Runtime> _runtime;
  std::unique_ptr<engine::RenderSystem> _render;
  engine::Ref<GameplayController> _controller;
  GameplayController::SceneData _data;
};

void RunFallingFrames(benchmark::State& state, GameplaySession& s) {
  s.UntilPartFalls();
  for (int i = 0; i < 30; ++i) s.Step();  // warm: uploads, caches
  int64_t frames = 0;
  for (auto _ : state) {
    if (!s.PartFalling()) {
      state.PauseTiming();
      s.UntilPartFalls();
      state.ResumeTiming();
    }
    s.Step();
    ++frames;
  }
  state.SetItemsProcessed(frames);
}

void BM_GameplayUpdate(benchmark::State& state) {
  GameplaySession s(nullptr);
  RunFallingFrames(state, s);
}
BENCHMARK(BM_GameplayUpdate)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_GameplayDraw(benchmark::State& state) {
  GameplaySession s(engine::CreateSoftwareRenderDevice(W, H));
  RunFallingFrames(state, s);
  const auto stats = s.render().device().stats();
  state.counters["draws/frame"] =
      double(stats.draws) / double(std::max<int64_t>(1, s.render().framesDrawn()));
}
BENCHMARK(BM_GameplayDraw)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_GameplayBareSdl(benchmark::State& state) {
  auto rec = std::make_unique<bench::RecordingDevice>(engine::CreateSoftwareRenderDevice(W, H));
  bench::RecordingDevice* device = rec.get();
  GameplaySession s(std::move(rec));
  s.UntilPartFalls();
  for (int i = 0; i < 30; ++i) s.Step();
  s.UntilPartFalls();
  device->recording = true;
  s.Step();
  device->recording = false;
  bench::BareSdlReplay replay(device->calls, W, H);
  for (auto _ : state) replay.Frame();
  state.counters["draws/frame"] = double(replay.draws());
}
BENCHMARK(BM_GameplayBareSdl)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
