// facedrop: plays the game in a window, runs it headless, and hosts the tools (prefs, ...).
#include <signal.h>
#include <time.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

#include "app/AnalyticsStartup.h"
#include "app/AssetsCheck.h"
#include "app/Demo.h"
#include "app/DirectStart.h"
#include "app/EventsCommand.h"
#include "app/FrameTimes.h"
#include "app/GameDevice.h"
#include "app/Options.h"
#include "app/PrefsCommand.h"
#include "app/Recording.h"
#include "app/ScriptPlayer.h"
#include "app/StartupScene.h"
#include "app/sim/Simulator.h"
#if defined(__EMSCRIPTEN__)
#include "app/web/BrowserMain.h"
#endif
#include "engine/app/Application.h"
#include "engine/app/Runtime.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/sdl/SdlAudioBackend.h"
#include "engine/core/Random.h"
#include "engine/input/sdl/SdlInput.h"
#include "engine/log/Log.h"
#include "engine/platform/sdl/Window.h"
#include "engine/platform/sdl/WindowInput.h"
#include "engine/prefs/DataFolder.h"
#include "engine/render/RenderSystem.h"
#include "engine/screens/ScreenManager.h"
#include "engine/time/Time.h"
#include "shell/MainController.h"

namespace facedrop_app {
using shell::MainController;

namespace {

// Opt-in start-up marks for the benchmarks (FACEDROP_TIMING=1, or =exit to quit at the second mark):
// prints the monotonic clock on stderr once the first frame has been presented and once the face list
// is up and takes input, so a launcher can time them from the moment it started the process.
// FACEDROP_REAL_CLOCK=1 runs headless on the real clock, paced at 60 frames a second, for the same
// start-up in real time.
class StartupTiming {
 public:
  explicit StartupTiming(engine::World& world) {
    const char* mode = std::getenv("FACEDROP_TIMING");
    if (!mode || !*mode) return;
    _exit = std::string(mode) == "exit";
    _hook = world.onEndFrame.Add([this] { AfterFrame(); });
  }

 private:
  static void Mark(const char* what) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::cerr << "facedrop-timing " << what << " " << (int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec)
              << std::endl;
  }
  void AfterFrame() {
    if (!_firstFrame) {
      _firstFrame = true;
      Mark("first-frame");
    }
    engine::Controller* top = engine::ScreenManager::Top();
    if (!_faceList && top && engine::ScreenManager::TopName() == MainController::FIRST_SCREEN &&
        top->isShown() && !engine::ScreenManager::Busy()) {
      _faceList = true;
      Mark("face-list");
      if (_exit) engine::Application::Quit();
    }
  }
  engine::ScopedSubscription _hook;
  bool _exit = false, _firstFrame = false, _faceList = false;
};

bool HeadlessRealClock() {
  const char* v = std::getenv("FACEDROP_REAL_CLOCK");
  return v && *v && std::string(v) != "0";
}

engine::Runtime::Options RuntimeOptions(const facedrop_app::Options& o, bool virtualClock) {
  engine::Runtime::Options ro;
  ro.virtualClock = virtualClock;
  ro.fixedDt = o.fixedDt;
  ro.dataDir = o.dataDir;
  ro.seed = o.seed.value_or(engine::Random::DEFAULT_SEED);
  return ro;
}

bool ReadScript(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
    return true;
  }
  // A folder opens as a stream on Linux and then throws at the first read.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  try {
    text.assign(std::istreambuf_iterator<char>(in), {});
  } catch (const std::exception&) {
    return false;
  }
  return !in.bad();
}

int SaveScreenshot(const std::string& path) {
  std::string why;
  if (auto* r = engine::RenderSystem::Current(); r && r->Screenshot(path, &why)) {
    engine::Log::Info("screenshot saved to " + path);
    return 0;
  }
  std::cerr << "facedrop: cannot save the screenshot " << path << ": " << why << "\n";
  return 1;
}

std::unique_ptr<facedrop_app::Recorder> StartRecording(const facedrop_app::Options& o,
                                                       engine::Runtime& runtime, bool window) {
  facedrop_app::Recorder::Setup setup;
  setup.window = window;
  setup.seed = engine::Random::Seed();
  setup.sandbox = o.sandbox;
  setup.remoteConfig = o.remoteConfig;
  setup.fixedDt = o.fixedDt;
  setup.start = o.start;
  std::string why;
  auto recorder = facedrop_app::Recorder::Open(o.record, setup, runtime.world(), &why);
  if (!recorder) std::cerr << "facedrop: cannot record: " << why << "\n";
  return recorder;
}

// A recording's header stands for the options its run had; what the command line gives wins. Returns an
// exit status when the replay cannot be made as recorded.
std::optional<int> ApplyRecordingHeader(const facedrop_app::RecordingHeader& h, facedrop_app::Options& o) {
  if (!o.seed && h.seed) o.seed = h.seed;
  if (!o.fixedDtGiven && h.fixedDt) o.fixedDt = *h.fixedDt;
  if (!o.dev && !o.release && h.dev) (*h.dev ? o.dev : o.release) = true;
  if (o.start.empty() && h.start) o.start = *h.start;
  const std::pair<const char*, std::string*> files[] = {{"sandbox profile", &o.sandbox},
                                                        {"served remote configuration", &o.remoteConfig}};
  const std::optional<std::string>* named[] = {&h.sandbox, &h.remoteConfig};
  for (int i = 0; i < 2; ++i) {
    std::string& given = *files[i].second;
    if (!given.empty() || !*named[i] || (*named[i])->empty()) continue;
    given = **named[i];
    if (!std::ifstream(given)) {
      std::cerr << "facedrop: the recording's " << files[i].first << " " << given
                << " cannot be read; the replay needs it as it was recorded\n";
      return 2;
    }
  }
  return std::nullopt;
}

// The start-up scene, then the screen `--start` names instead of the face list; false (said) for a bad one.
bool BuildStartScene(const facedrop_app::Options& o) {
  facedrop_app::BuildStartupScene();
  if (o.start.empty()) return true;
  std::string why;
  if (facedrop_app::DirectStart(o.start, &why)) return true;
  std::cerr << "facedrop: " << why << "\n";
  return false;
}

int RunHeadless(const facedrop_app::Options& o, const std::string& script,
                const facedrop_app::RecordingHeader& header) {
  const bool realClock = HeadlessRealClock();
  engine::Runtime::Options ro = RuntimeOptions(o, !realClock);
  ro.interactive = header.window.value_or(false);
  engine::Runtime runtime(ro);
  StartupTiming timing(runtime.world());
  // Draw only when a picture is asked for; otherwise a null renderer keeps the same sizes at no cost.
  const bool draws = !o.screenshot.empty() || script.find("screenshot") != std::string::npos;
  const int width = header.screen ? header.screen->width : 540,
            height = header.screen ? header.screen->height : 960;
  auto render = draws ? engine::RenderSystem::CreateHeadless(width, height)
                      : engine::RenderSystem::CreateNull(width, height);
  render->Attach(runtime.world());
  if (header.present) {
    // The recorded device: its screen, its input kind, its wall clock, and the data it started from.
    if (header.screen) {
      engine::Screen::SetSize(header.screen->width, header.screen->height);
      engine::Screen::SetDpi(header.screen->dpi);
      engine::Input::SetTouchSupported(header.screen->touch);
    }
    if (header.wallClockMicros)
      engine::Time::SetWallClockStart(engine::WallTime(std::chrono::duration_cast<engine::WallTime::duration>(
          std::chrono::microseconds(*header.wallClockMicros))));
    std::string why;
    if (!facedrop_app::DataFolderIsFresh(&why)) {
      std::cerr << "facedrop: a recording replays in a data folder of its own, and " << why
                << "; give --data-dir a new folder\n";
      return 2;
    }
    facedrop_app::ApplyRecordedStart(header);
  }
  std::unique_ptr<facedrop_app::Recorder> recorder;
  if (!o.record.empty() && !(recorder = StartRecording(o, runtime, false))) return 2;
  if (!BuildStartScene(o)) return 2;

  if (!o.script.empty()) {
    facedrop_app::GameDevice device;
    facedrop_app::ScriptPlayer player(runtime, device, std::cout);
    std::string error;
    if (!player.Parse(script, &error)) {
      std::cout << "facedrop: malformed script: " << error << "\n";
      return 2;
    }
    const int status = player.Run();
    if (status == 0 && !o.screenshot.empty()) return SaveScreenshot(o.screenshot);
    return status;
  }
  const long frames = o.frames.value_or(-1);
  auto next = std::chrono::steady_clock::now();
  if (realClock && recorder) {
    std::cerr << "facedrop: --record needs the virtual clock (FACEDROP_REAL_CLOCK is set)\n";
    return 2;
  }
  for (long i = 0; (frames < 0 || i < frames) && !engine::Application::quitRequested(); ++i) {
    runtime.Step();
    if (realClock) std::this_thread::sleep_until(next += std::chrono::microseconds(16667));
  }
  // The clock's time: game time (scaled, frozen behind the offline screen) has no first-frame step.
  engine::Log::Infof("headless run ended after {} frames ({:.3f} s)", engine::Time::frameCount(),
                     engine::Time::realtimeSinceStartupAsDouble());
  return o.screenshot.empty() ? 0 : SaveScreenshot(o.screenshot);
}

int RunWindow(const facedrop_app::Options& o, const std::string& script) {
  std::string why;
  if (!engine::Window::DisplayAvailable(&why)) {
    std::cerr << engine::Window::NoDisplayMessage(why) << "\n";
    return 2;
  }
  engine::Window::Options wo;
  wo.title = "Facedrop";
  engine::Window::ParseSize(o.window, wo.width, wo.height);
  auto window = engine::Window::Open(wo, &why);
  if (!window) {
    std::cerr << "facedrop: cannot open a window: " << why << "\n";
    return 2;
  }
  if (!o.seed) engine::Random::SetSeed(static_cast<uint64_t>(std::random_device{}()));
  // Recording, the clock is a virtual one given each frame's real step in whole microseconds, so that the
  // replay's times are the same to the bit.
  const bool recording = !o.record.empty();
  engine::Runtime::Options ro = RuntimeOptions(o, recording);
  ro.interactive = recording;
  ro.seed = engine::Random::Seed();
  engine::Runtime runtime(ro);
  engine::sdl::InitInput(window->sdlWindow());
  std::vector<engine::Subscription> hooks;
  hooks.push_back(window->onSdlEvent.Add([](const SDL_Event& e) { engine::sdl::FeedInputEvent(e); }));
  hooks.push_back(window->onPause.Add([](bool p) { engine::Application::NotifyPause(p); }));
  hooks.push_back(window->onFocus.Add([](bool f) { engine::Application::NotifyFocus(f); }));
  hooks.push_back(window->onQuit.Add([] { engine::Application::NotifyQuit(); }));
  int status = 0;
  {
    engine::RenderSystem render(window->CreateDevice());
    render.Attach(runtime.world());
    StartupTiming timing(runtime.world());
    facedrop_app::FrameTimes frameTimes;
    // The sound device opens once the first frame is up: probing it can take a tenth of a second, and
    // nothing sounds before the face list.
    bool audioOpen = false;
    engine::ScopedSubscription openAudio = runtime.world().onEndFrame.Add([&audioOpen] {
      if (!std::exchange(audioOpen, true)) engine::sdl::UseSdlAudio();
    });
    std::unique_ptr<facedrop_app::Recorder> recorder;
    if (recording) {
      window->PumpEvents();
      engine::sdl::SetViewport(engine::sdl::ViewportOf(*window));
      if (!(recorder = StartRecording(o, runtime, true))) return 2;
    }
    if (o.demo) {
      facedrop_app::BuildDemoScene();
    } else {
      if (!BuildStartScene(o)) return 2;
    }
    if (!o.script.empty()) {
      // The script steps the frames; each one also handles the window's events and keeps its pace.
      window->PumpEvents();
      engine::sdl::SetViewport(engine::sdl::ViewportOf(*window));
      engine::ScopedSubscription pace = runtime.world().onEndFrame.Add([&window, &frameTimes] {
        window->PumpEvents();
        engine::sdl::SetViewport(engine::sdl::ViewportOf(*window));
        frameTimes.BeforePace();
        window->Pace();
        frameTimes.AfterPace();
      });
      facedrop_app::GameDevice device;
      facedrop_app::ScriptPlayer player(runtime, device, std::cout);
      std::string error;
      if (!player.Parse(script, &error)) {
        std::cout << "facedrop: malformed script: " << error << "\n";
        status = 2;
      } else {
        status = player.Run();
      }
    } else {
      const long frames = o.frames.value_or(-1);
      for (long i = 0;
           (frames < 0 || i < frames) && window->PumpEvents() && !engine::Application::quitRequested(); ++i) {
        engine::sdl::SetViewport(engine::sdl::ViewportOf(*window));
        runtime.Step();
        frameTimes.BeforePace();
        window->Pace();
        frameTimes.AfterPace();
      }
    }
    if (status == 0 && !o.screenshot.empty()) status = SaveScreenshot(o.screenshot);
  }
  engine::AudioSystem::Shutdown();
  for (auto& h : hooks) h.Remove();
  return status;
}

int RunSimulate(const facedrop_app::Options& o) {
  facedrop_app::sim::Settings s = o.simulate;
  s.seed = o.seed.value_or(engine::Random::DEFAULT_SEED);
  s.sandbox = o.sandbox;
  s.remoteConfig = o.remoteConfig;
  s.args = o.args;
  for (const std::string* f : {&s.sandbox, &s.remoteConfig})
    if (!f->empty() && !std::ifstream(*f)) {
      std::cerr << "facedrop simulate: cannot read " << *f << "\n";
      return 2;
    }
  if (!o.dataDir.empty())
    std::cerr << "facedrop simulate: --data-dir is ignored; every player has a fresh folder\n";
  return facedrop_app::sim::Run(s, std::cout, std::cerr);
}

}  // namespace
}  // namespace facedrop_app

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Image buffers and uploads go straight to the system and back when freed, so memory released with an
  // unused texture is really returned (glibc's adaptive threshold would keep them in a fragmenting heap).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  facedrop_app::Options o;
  if (auto code = facedrop_app::Parse(argc, argv, o)) return *code;
  // A write beyond a file-size limit (ulimit -f) fails like one into a full disk, which the stores handle,
  // instead of killing the game.
  signal(SIGXFSZ, SIG_IGN);
  // A headless script is read first: a recording's header sets the options of the run it replays.
  std::string script;
  facedrop_app::RecordingHeader header;
  if (o.command.empty() && !o.script.empty()) {
    if (!facedrop_app::ReadScript(o.script, script)) {
      std::cerr << "facedrop: cannot read the script " << o.script << "\n";
      return 2;
    }
    std::string error;
    if (!facedrop_app::ReadRecordingHeader(script, header, &error)) {
      std::cout << "facedrop: malformed script: " << error << "\n";
      return 2;
    }
    if (header.present && !o.headless) {
      std::cerr << "facedrop: a recording replays headless; add --headless\n";
      return 2;
    }
    if (header.present)
      if (auto code = facedrop_app::ApplyRecordingHeader(header, o)) return *code;
  }
  if (!o.record.empty() && (o.command == "simulate" || o.demo)) {
    std::cerr << "facedrop: --record records a game session, not " << (o.demo ? "--demo" : "simulate")
              << "\n";
    return 2;
  }
  if (!o.dataDir.empty()) engine::DataFolder::Set(o.dataDir);
  if (std::string why; o.command != "simulate" && !engine::DataFolder::PathFits(&why)) {
    std::cerr << "facedrop: " << why << "\n";
    return 2;
  }
  if (o.dev) engine::Application::SetDebugBuild(true);
  if (o.release) engine::Application::SetDebugBuild(false);
  if (o.offline)
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  else if (o.headless)  // headless runs report the network as reachable unless told otherwise
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);

  if (o.command == "prefs") {
    if (!facedrop_app::PrefsStoreExists(std::cerr)) return 1;
    return facedrop_app::PrintPrefs(std::cout);
  }
  if (o.command == "events") {
    facedrop_app::EventsArgs ea;
    ea.session = o.eventsSession;
    ea.name = o.eventsName;
    ea.json = o.eventsJson;
    return facedrop_app::RunEventsCommand(ea, std::cout);
  }
  if (!facedrop_app::CheckAssetsRoot(std::cerr)) return 2;
  facedrop_app::SetSandboxCommandLine(o.sandbox, o.remoteConfig, o.args);
  if (o.command == "simulate") return facedrop_app::RunSimulate(o);
  if (o.command == "simulate merge")
    return facedrop_app::sim::Merge(o.mergeFiles, o.mergeJson, o.mergeHtml, std::cout, std::cerr);
  if (o.demo && o.headless) {
    if (!o.screenshot.empty()) return facedrop_app::RunDemo(o.screenshot);
    // Unnamed, the picture goes to the data folder: nothing is written where the user did not ask.
    engine::DataFolder::Ensure();
    const std::string path = (engine::DataFolder::Path() / "demo.png").string();
    const int status = facedrop_app::RunDemo(path);
    if (status == 0) std::cout << "facedrop: the demonstration picture is in " << path << "\n";
    return status;
  }
#if defined(__EMSCRIPTEN__)
  return facedrop_app::RunBrowser(o);
#endif
  if (o.headless) return facedrop_app::RunHeadless(o, script, header);
  return facedrop_app::RunWindow(o, script);
}
