#include "app/web/BrowserMain.h"

#include <SDL.h>
#include <emscripten.h>

#include <array>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "app/DirectStart.h"
#include "app/EventsCommand.h"
#include "app/GameDevice.h"
#include "app/ScriptPlayer.h"
#include "app/StartupScene.h"
#include "engine/app/Application.h"
#include "engine/app/Runtime.h"
#include "engine/audio/sdl/SdlAudioBackend.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/sdl/SdlInput.h"
#include "engine/log/Log.h"
#include "engine/platform/sdl/Window.h"
#include "engine/platform/sdl/WindowInput.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/screens/ScreenManager.h"
#include "engine/ui/UIQuery.h"
#include "game/GameplayController.h"

namespace facedrop_app {
using game::GameplayController;

namespace {

// Engine step times of the latest frames, and whether a part was falling in each (for the benchmark).
struct FrameLog {
  static constexpr size_t SIZE = 2048;
  std::array<float, SIZE> ms{};
  std::array<bool, SIZE> falling{};
  size_t count = 0;
  void Add(float stepMs, bool partFalling) {
    ms[count % SIZE] = stepMs;
    falling[count % SIZE] = partFalling;
    ++count;
  }
};

// Everything the page's frames use: allocated once, never freed (the page ends with it).
struct BrowserGame {
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<engine::Runtime> runtime;
  std::unique_ptr<engine::RenderSystem> render;
  std::vector<engine::Subscription> hooks;
  bool audioOpen = false;
  std::string reportedScreen = "-";
  bool reportedReady = false;
  FrameLog frames;
};

BrowserGame* game = nullptr;

bool PartFalling() {
  // Found once per screen: searching the objects every frame would cost more than the frame.
  static engine::Ref<GameplayController> last;
  GameplayController* c = last.get();
  if (!c || c->gameObject()->IsDestroyed() || !c->gameObject()->activeInHierarchy()) {
    engine::World* w = engine::World::Current();
    c = w && engine::ScreenManager::TopName() == "Gameplay" ? w->FindObjectOfType<GameplayController>()
                                                            : nullptr;
    last = engine::Ref<GameplayController>(c);
  }
  return c && c->state() == GameplayController::State::Playing;
}

void ReportScreen(BrowserGame& g) {
  const std::string top = engine::ScreenManager::TopName();
  engine::Controller* c = engine::ScreenManager::Top();
  const bool ready = c && c->isShown() && !engine::ScreenManager::Busy();
  if (top != g.reportedScreen) engine::web::Report("screen", g.reportedScreen = top);
  if (ready != g.reportedReady) engine::web::Report("ready", (g.reportedReady = ready) ? "1" : "0");
}

int Fail(const std::string& why) {
  std::cerr << "facedrop: " << why << "\n";
  engine::web::Report("error", why);
  return 2;
}

bool OpenWindow(BrowserGame& g, std::string* why) {
  engine::Window::Options wo;
  wo.width = EM_ASM_INT({ return window.innerWidth; });
  wo.height = EM_ASM_INT({ return window.innerHeight; });
  g.window = engine::Window::Open(wo, why);
  if (!g.window) return false;
  engine::sdl::InitInput(g.window->sdlWindow());
  g.hooks.push_back(g.window->onSdlEvent.Add([](const SDL_Event& e) { engine::sdl::FeedInputEvent(e); }));
  g.hooks.push_back(g.window->onPause.Add([](bool p) { engine::Application::NotifyPause(p); }));
  g.hooks.push_back(g.window->onFocus.Add([](bool f) { engine::Application::NotifyFocus(f); }));
  g.render = std::make_unique<engine::RenderSystem>(g.window->CreateDevice());
  g.render->Attach(g.runtime->world());
  // The page's own loading cover stays until the game has drawn.
  g.hooks.push_back(g.runtime->world().onEndFrame.Add([&g] { ReportScreen(g); }));
  engine::web::Mark("facedrop-window");
  return true;
}

void Frame() {
  BrowserGame& g = *game;
  if (!g.window) {
    // The services started with the page; until the browser's GPU answers, frames run them without a
    // picture (a first WebGL context would block the page for as long as the GPU takes to start).
    if (!engine::web::GpuReady()) {
      g.runtime->Step();
      return;
    }
    std::string why;
    if (!OpenWindow(g, &why)) {
      Fail("cannot draw in this browser: " + why);
      emscripten_cancel_main_loop();
      return;
    }
    engine::web::FramesOnAnimation();
  }
  if (!g.window->PumpEvents()) return;
  engine::sdl::SetViewport(engine::sdl::ViewportOf(*g.window));
  const double start = engine::web::NowMs();
  g.runtime->Step();
  const bool falling = PartFalling();
  g.frames.Add(static_cast<float>(engine::web::NowMs() - start), falling);
}

}  // namespace

int RunBrowser(const Options& o) {
  engine::web::Mark("facedrop-main");
  engine::web::Install();
  std::string script;
  if (!o.script.empty()) {
    std::ifstream in(o.script, std::ios::binary);
    if (!in) return Fail("cannot read the script " + o.script);
    script.assign(std::istreambuf_iterator<char>(in), {});
  }
  game = new BrowserGame;
  BrowserGame& g = *game;
  if (!o.seed) engine::Random::SetSeed(static_cast<uint64_t>(std::random_device{}()));
  engine::Runtime::Options ro;
  // A script plays on the virtual clock, as headless runs do; the player otherwise has the real one.
  ro.virtualClock = !script.empty();
  ro.fixedDt = o.fixedDt;
  ro.seed = o.seed.value_or(engine::Random::Seed());
  g.runtime = std::make_unique<engine::Runtime>(ro);
  // The sound device opens after the first frame (a tenth of a second in the browser), while the first
  // answers of the services are still on their way; the page resumes it at the first touch.
  g.hooks.push_back(g.runtime->world().onEndFrame.Add([&g] {
    if (!std::exchange(g.audioOpen, true)) engine::sdl::UseSdlAudio();
  }));
  // What the input backend knows before any window (the touch driver, made with the scene, asks).
  engine::sdl::InitInput(nullptr);
  // The scene before the window: its services start their waits now, while the page waits for the GPU.
  BuildStartupScene();
  std::string why;
  if (!o.start.empty() && !DirectStart(o.start, &why)) return Fail(why);
  if (!script.empty()) {
    if (!OpenWindow(g, &why)) return Fail("cannot draw in this browser: " + why);
    // The whole script runs before the first animation frame; its steps are drawn but not shown.
    g.window->PumpEvents();
    engine::sdl::SetViewport(engine::sdl::ViewportOf(*g.window));
    GameDevice device;
    ScriptPlayer player(*g.runtime, device, std::cout);
    std::string error;
    int status = 2;
    if (!player.Parse(script, &error))
      std::cout << "facedrop: malformed script: " << error << "\n";
    else
      status = player.Run();
    engine::web::Report("script", status == 0 ? "passed" : "failed " + std::to_string(status));
  }
  engine::web::RunFrameLoop(&Frame, /*onTimer=*/!g.window);
}

}  // namespace facedrop_app

// Read-only views of the game's state for the page's tests and benchmark (strings stay valid until the
// next call).
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* facedrop_events_json() {
  static std::string text;
  std::ostringstream out, err;
  facedrop_app::EventsArgs args;
  args.session = "all";
  args.json = true;
  facedrop_app::RunEventsCommand(args, out, err);
  text = out.str();
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* facedrop_prefs_json() {
  static std::string text;
  nlohmann::json j = nlohmann::json::object();
  for (const auto& e : engine::Prefs::Entries()) std::visit([&](const auto& v) { j[e.key] = v; }, e.value);
  j["(persistent)"] = engine::Prefs::IsPersistent() && engine::web::StoragePersistent();
  text = j.dump();
  return text.c_str();
}

// Where the UI object `name` can be pressed now, in the page's CSS pixels from the canvas's top left:
// {"x":..,"y":..}, or {"error":why}. Lets a test touch the game through the browser's own events.
EMSCRIPTEN_KEEPALIVE const char* facedrop_locate(const char* name) {
  static std::string text;
  std::string why;
  nlohmann::json j;
  const auto p = engine::PressablePoint(name ? name : "", &why);
  if (!p || !facedrop_app::game || !facedrop_app::game->window) {
    j["error"] = p ? "the game has not started" : why;
  } else {
    const engine::Window& w = *facedrop_app::game->window;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(w.sdlWindow(), &ww, &wh);
    SDL_GetRendererOutputSize(w.sdlRenderer(), &ow, &oh);
    const engine::IntRect g = w.GameRect();
    j["x"] = (float(g.x) + p->x) * float(ww) / float(std::max(ow, 1));
    j["y"] = (float(g.y) + float(g.h) - p->y) * float(wh) / float(std::max(oh, 1));
  }
  text = j.dump();
  return text.c_str();
}

// The step times (ms) of the frames in which a part was falling, oldest first, as JSON.
EMSCRIPTEN_KEEPALIVE const char* facedrop_falling_frames_json() {
  static std::string text;
  nlohmann::json j = nlohmann::json::array();
  if (facedrop_app::game) {
    const auto& f = facedrop_app::game->frames;
    const size_t n = std::min(f.count, f.SIZE);
    for (size_t i = f.count - n; i < f.count; ++i)
      if (f.falling[i % f.SIZE]) j.push_back(f.ms[i % f.SIZE]);
  }
  text = j.dump();
  return text.c_str();
}
}
