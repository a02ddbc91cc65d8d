#include "engine/platform/sdl/Window.h"

#include <SDL.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "engine/log/Log.h"
#include "engine/render/sdl/SdlRenderDevice.h"

namespace engine {
namespace {
bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}
// Whether DisplayAvailable left the video subsystem started (Open takes it over).
bool& VideoHeldByCheck() {
  static bool held = false;
  return held;
}

// Whether the renderer is SDL's GL one drawing on one of Mesa's CPU rasterisers (no GPU, as under Xvfb).
bool GlOnCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  const std::string gl(reinterpret_cast<const char*>(name));
  for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (gl.find(cpu) != std::string::npos) return true;
  return false;
}

// Whether this machine has a device a GL driver could draw on (a DRM render node, or the proprietary
// NVIDIA driver's nodes). Without one, GL can only be a CPU rasteriser.
bool HasGpuNode() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
  return std::filesystem::exists("/dev/nvidia0", ec);
#else
  return true;
#endif
}
}  // namespace

bool Window::DisplayAvailable(std::string* why) {
#if defined(__linux__) && !defined(__ANDROID__)
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  if ((!driver || !*driver) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return Fail(why, "neither DISPLAY nor WAYLAND_DISPLAY is set");
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(why, SDL_GetError());
  const char* name = SDL_GetCurrentVideoDriver();
  std::string reason;
  if (!name || std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0)
    reason = std::string("the video driver '") + (name ? name : "?") + "' has no screen";
  else if (SDL_GetNumVideoDisplays() < 1)
    reason = "no screen is connected";
  if (!reason.empty()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Fail(why, reason);
  }
  // Kept for the window that follows: connecting to the display again costs tens of milliseconds.
  if (std::exchange(VideoHeldByCheck(), true)) SDL_QuitSubSystem(SDL_INIT_VIDEO);  // one held reference
  return true;
}

std::string Window::NoDisplayMessage(const std::string& why) {
  return "facedrop: no display to open a window on (" + why + "); run with --headless to play without one";
}

bool Window::ParseSize(std::string_view text, int& width, int& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  int w = 0, h = 0;
  const auto a = text.substr(0, x), b = text.substr(x + 1);
  auto [pa, ea] = std::from_chars(a.data(), a.data() + a.size(), w);
  auto [pb, eb] = std::from_chars(b.data(), b.data() + b.size(), h);
  if (ea != std::errc{} || eb != std::errc{} || pa != a.data() + a.size() || pb != b.data() + b.size())
    return false;
  if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
  width = w;
  height = h;
  return true;
}

std::unique_ptr<Window> Window::Open(const Options& options, std::string* error) {
  // Touch stays touch and the mouse stays the mouse: input reads each from its own events.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Fail(error, std::string("cannot start the video system: ") + SDL_GetError());
    return nullptr;
  }
  if (std::exchange(VideoHeldByCheck(), false)) SDL_QuitSubSystem(SDL_INIT_VIDEO);  // one reference: ours
  std::unique_ptr<Window> w(new Window());
  w->_options = options;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
#if defined(__EMSCRIPTEN__)
  // The page always draws through WebGL: a canvas made for it at once is not made a second time by the
  // renderer (each time costs a resize of the canvas's drawing buffer).
  flags |= SDL_WINDOW_OPENGL;
#endif
  w->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(64, options.width), std::max(64, options.height), flags);
  if (!w->_window) {
    Fail(error, std::string("cannot open the window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  w->_fullscreen = options.fullscreen;
  SDL_SetWindowMinimumSize(w->_window, 180, 320);
  const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  // SDL's GL renderer on a CPU rasteriser (no GPU, as under Xvfb) takes several times the frame time of
  // SDL's own software renderer for the same quads, and starting it costs tens of milliseconds and some
  // 75 MB (the rasteriser's shader compiler): without a GPU, draw in software, the window's pixels going
  // to the display directly rather than through a GL texture. SDL_RENDER_DRIVER, when set, decides.
  const bool chooseFreely = !SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  auto software = [&w] {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(w->_window, -1, SDL_RENDERER_SOFTWARE);
  };
  if (chooseFreely && !HasGpuNode()) w->_renderer = software();
  if (!w->_renderer) w->_renderer = SDL_CreateRenderer(w->_window, -1, SDL_RENDERER_ACCELERATED | vsync);
  if (!w->_renderer) {
    Log::Warningf("no accelerated renderer ({}); drawing in software", SDL_GetError());
    w->_renderer = SDL_CreateRenderer(w->_window, -1, SDL_RENDERER_SOFTWARE);
  }
  // A GPU may still be out of reach (a virtual display): GL then reports a CPU rasteriser.
  if (w->_renderer && chooseFreely && GlOnCpu(w->_renderer)) {
    SDL_DestroyRenderer(w->_renderer);
    w->_renderer = software();
    if (!w->_renderer) w->_renderer = SDL_CreateRenderer(w->_window, -1, SDL_RENDERER_ACCELERATED | vsync);
  }
  if (!w->_renderer) {
    Fail(error, std::string("cannot create a renderer: ") + SDL_GetError());
    SDL_DestroyWindow(w->_window);
    w->_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(w->_renderer, &info);
  Log::Infof("window {}x{}, renderer {}{}", options.width, options.height, info.name ? info.name : "?",
             (info.flags & SDL_RENDERER_PRESENTVSYNC) ? " with vsync" : "");
  return w;
}

Window::~Window() {
  if (_renderer) SDL_DestroyRenderer(_renderer);
  if (_window) SDL_DestroyWindow(_window);
  if (_window || _renderer) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last user also lets go of D-Bus
}

std::unique_ptr<RenderDevice> Window::CreateDevice() { return CreateWindowRenderDevice(_window, _renderer); }

void Window::Close() {
  if (_closed) return;
  _closed = true;
  onQuit.Invoke();
}

void Window::RequestClose() { Close(); }

void Window::Handle(const SDL_Event& e) {
  onSdlEvent.Invoke(e);
  switch (e.type) {
    case SDL_QUIT:
      Close();
      break;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) ToggleFullscreen();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Close();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          if (!_minimised) {
            _minimised = true;
            onPause.Invoke(true);
          }
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          if (_minimised) {
            _minimised = false;
            _nextFrame = {};
            onPause.Invoke(false);
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (!_focused) {
            _focused = true;
            onFocus.Invoke(true);
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (_focused) {
            _focused = false;
            onFocus.Invoke(false);
          }
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

bool Window::PumpEvents() {
  SDL_Event e;
  while (!_closed && SDL_PollEvent(&e)) Handle(e);
#if !defined(__EMSCRIPTEN__)
  // Minimised: nothing to draw, so wait for events instead of running frames. (A browser stops the
  // animation frames of a hidden page by itself, and a wait there would block the page.)
  while (_minimised && !_closed)
    if (SDL_WaitEventTimeout(&e, 250)) Handle(e);
#endif
  return !_closed;
}

void Window::Pace() {
#if defined(__EMSCRIPTEN__)
  // The browser's animation frames pace the loop; a sleep would only spin.
#else
  if (_options.maxFps <= 0) return;
  using clock = std::chrono::steady_clock;
  const auto period =
      std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / _options.maxFps));
  const auto now = clock::now();
  if (_nextFrame == clock::time_point{} || now > _nextFrame + period) {
    _nextFrame = now + period;  // first frame, or far behind: no burst of catch-up frames
  } else {
    _nextFrame += period;
  }
  if (_nextFrame > now) std::this_thread::sleep_until(_nextFrame);
#endif
}

void Window::SetFullscreen(bool on) {
  if (!_window || on == _fullscreen) return;
  if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    _fullscreen = on;
  else
    Log::Warningf("cannot switch fullscreen: {}", SDL_GetError());
}

IntRect Window::GameRect() const {
  int w = 0, h = 0;
  if (_renderer) SDL_GetRendererOutputSize(_renderer, &w, &h);
  return LetterboxRect(w, h);
}

Vector2 Window::WindowToScreen(float x, float y) const {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(_window, &ww, &wh);
  SDL_GetRendererOutputSize(_renderer, &ow, &oh);
  const float sx = ww > 0 ? float(ow) / float(ww) : 1.f, sy = wh > 0 ? float(oh) / float(wh) : 1.f;
  const IntRect g = LetterboxRect(ow, oh);
  return {x * sx - float(g.x), float(g.h) - (y * sy - float(g.y))};
}

Vector2 Window::TouchToScreen(float nx, float ny) const {
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(_renderer, &ow, &oh);
  const IntRect g = LetterboxRect(ow, oh);
  return {nx * float(ow) - float(g.x), float(g.h) - (ny * float(oh) - float(g.y))};
}

}  // namespace engine
