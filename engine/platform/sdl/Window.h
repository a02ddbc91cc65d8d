// The game window (SDL2): portrait, 540 × 960 by default, resizable, high-DPI aware, with the 9:16 game
// area letterboxed inside whatever shape the window has; an accelerated renderer with vsync, and a
// 60 fps cap by sleeping where vsync does not throttle (as under Xvfb); F11 toggles fullscreen. While
// minimised the window sleeps in PumpEvents until it is restored.
//
// Driving it (the lead's main loop):
//   std::string why;
//   if (!engine::Window::DisplayAvailable(&why)) { print Window::NoDisplayMessage(why); return 2; }
//   auto window = engine::Window::Open({}, &error);
//   engine::RenderSystem render(window->CreateDevice());   // destroy before the window
//   render.Attach(runtime.world());
//   window->onSdlEvent.Add(...input...); window->onPause.Add(...); window->onFocus.Add(...);
//   while (window->PumpEvents()) { runtime.Step(); window->Pace(); }
//
// Window events become notifications: minimise/restore → onPause(true/false), focus → onFocus, close →
// onQuit (once). Every polled SDL event is also forwarded, first, on onSdlEvent. Touch and mouse are
// kept apart: SDL synthesises no mouse events from touches and no touches from the mouse.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/RenderDevice.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class Window {
 public:
  struct Options {
    int width = 540;  // window size in points (--window WxH)
    int height = 960;
    bool fullscreen = false;  // desktop fullscreen
    bool vsync = true;
    double maxFps = 60;   // sleep cap where vsync does not throttle; 0: none
    std::string title;    // the game gives its name
    bool hidden = false;  // never shown (tests that must not take the focus from other windows)
  };

  // Whether a window can be opened here; otherwise why not (for the one-line message). On success the
  // video system stays started for the Open that follows.
  static bool DisplayAvailable(std::string* why = nullptr);
  // The line facedrop prints without a display.
  static std::string NoDisplayMessage(const std::string& why);
  // Parses "WxH" (e.g. "540x960"); false for anything else or sizes outside 64..16384.
  static bool ParseSize(std::string_view text, int& width, int& height);
  // Opens the window and its renderer; nullptr with the reason on failure.
  static std::unique_ptr<Window> Open(const Options& options, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The window's renderer as a render device (for a RenderSystem, which must be destroyed first).
  std::unique_ptr<RenderDevice> CreateDevice();
  // Handles pending events (sleeping while minimised); false once the window has been closed.
  bool PumpEvents();
  // Ends a frame: sleeps what is left of the frame at maxFps.
  void Pace();
  void SetFullscreen(bool on);
  void ToggleFullscreen() { SetFullscreen(!_fullscreen); }
  // Asks the loop to end, as the close button does (onQuit is raised).
  void RequestClose();

  [[nodiscard]] bool fullscreen() const { return _fullscreen; }
  [[nodiscard]] bool minimised() const { return _minimised; }
  [[nodiscard]] bool focused() const { return _focused; }
  [[nodiscard]] bool closed() const { return _closed; }
  // The game area in output pixels.
  [[nodiscard]] IntRect GameRect() const;
  // Window coordinates of mouse events (points, origin top left) → screen pixels (game area, origin
  // bottom left, y up). Points on the bars fall outside [0, width) × [0, height).
  [[nodiscard]] Vector2 WindowToScreen(float x, float y) const;
  // Normalised touch coordinates of finger events (0..1 over the window) → screen pixels.
  [[nodiscard]] Vector2 TouchToScreen(float nx, float ny) const;
  [[nodiscard]] SDL_Window* sdlWindow() const { return _window; }
  [[nodiscard]] SDL_Renderer* sdlRenderer() const { return _renderer; }

  Event<bool> onPause;                 // true when minimised, false when restored
  Event<bool> onFocus;                 // focus gained (true) or lost (false)
  Event<> onQuit;                      // the window was closed
  Event<const SDL_Event&> onSdlEvent;  // every polled event, before the window handles it

 private:
  Window() = default;
  void Handle(const SDL_Event& e);
  void Close();
  SDL_Window* _window = nullptr;
  SDL_Renderer* _renderer = nullptr;
  Options _options;
  bool _fullscreen = false, _minimised = false, _focused = true, _closed = false;
  std::chrono::steady_clock::time_point _nextFrame{};
};

}  // namespace engine
