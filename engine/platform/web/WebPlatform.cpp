#include "engine/platform/web/WebPlatform.h"

#include <SDL.h>
#include <emscripten.h>

#include <string>
#include <utility>

#include "engine/app/Application.h"
#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"

namespace engine::web {
namespace {

std::function<void()>& Frame() {
  static auto* f = new std::function<void()>();  // lives as long as the page
  return *f;
}

void OneFrame(void*) {
  if (Frame()) Frame()();
}

void PushBackKey() {
  // Through SDL's own queue, so the key reaches the game as every other key does.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  e.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

}  // namespace

extern "C" {
// web/library.js: brings in the runtime helpers SDL's glue needs.
void facedrop_web_link_helpers();

// Called by the page's online/offline listeners.
EMSCRIPTEN_KEEPALIVE void facedrop_web_network(int online) {
  Application::SetReachabilityOverride(online ? NetworkReachability::ReachableViaLocalAreaNetwork
                                              : NetworkReachability::NotReachable);
  Log::Infof("browser: {}", online ? "online" : "offline");
}
// Called by the page when the browser's back gesture is caught.
EMSCRIPTEN_KEEPALIVE void facedrop_web_back() { PushBackKey(); }
}

bool StoragePersistent() {
  return EM_ASM_INT({ return Module.facedropWeb.persistent(); }) != 0;
}

void Install() {
  facedrop_web_link_helpers();
  DataFolder::Set(DATA_DIR);
  if (StoragePersistent()) {
    // Every committed change is copied to IndexedDB; the page coalesces copies that overlap.
    DataFolder::SetWriteHook([] { EM_ASM({ Module.facedropSync(); }); });
  } else {
    Log::Warning(
        "browser: no persistent storage in this window; progress is kept only while the page is open");
  }
  // The page's glue (pre.js) listens for online/offline and the back gesture and calls back below.
  facedrop_web_network(EM_ASM_INT({ return Module.facedropWeb.install(); }));
  Application::SetUrlOpener([](const std::string& url) {
    // Already checked to be http(s) by OpenURL; a new tab that has no access back to this page.
    return EM_ASM_INT({ return Module.facedropWeb.open(UTF8ToString($0)); }, url.c_str()) != 0;
  });
}

void RunFrameLoop(std::function<void()> frame, bool onTimer) {
  Frame() = std::move(frame);
  emscripten_set_main_loop_arg(&OneFrame, nullptr, onTimer ? 60 : 0, 1);
  __builtin_unreachable();
}

void FramesOnAnimation() { emscripten_set_main_loop_timing(EM_TIMING_RAF, 1); }

void Report(const char* key, const std::string& value) {
  EM_ASM({ Module.facedropWeb.report(UTF8ToString($0), UTF8ToString($1)); }, key, value.c_str());
}

double NowMs() { return emscripten_get_now(); }

bool GpuReady() {
  return EM_ASM_INT({ return Module.facedropWeb.gpuReady(); }) != 0;
}

void Mark(const char* name) {
  EM_ASM(
      {
        if (self.performance && performance.mark) performance.mark(UTF8ToString($0));
      },
      name);
}

}  // namespace engine::web
