/*
 * Sorts SDL events by type and hands them to InputInjector, with positions turned into game screen
 * pixels on the way. Touches come in as fractions and the mouse in window coordinates; both are
 * scaled to drawable pixels first and then share FromDrawable. The geometry set by SetViewport and
 * the map of held fingers live together in S(), and Effective fills in sizes that are not known
 * yet.
 */
#include "engine/input/sdl/SdlInput.h"

#include <cmath>
#include <map>
#include <utility>

#include "engine/core/Statics.h"

namespace engine::sdl {
namespace {

struct State {
  ViewportGeometry geometry;
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;  // SDL's finger → our small id
};
State& S() {
  static State s;
  return s;
}

// Before the window backend says otherwise, window, drawable and viewport are the screen.
ViewportGeometry Effective() {
  // Works on a copy, so the fallbacks are not stored and keep following Screen until real sizes
  // arrive. The drawable must be settled first, since the window and the viewport both fall back
  // to it.
  ViewportGeometry g = S().geometry;
  if (g.drawableWidth <= 0 || g.drawableHeight <= 0) {
    g.drawableWidth = Screen::width();
    g.drawableHeight = Screen::height();
  }
  if (g.windowWidth <= 0 || g.windowHeight <= 0) {
    g.windowWidth = g.drawableWidth;
    g.windowHeight = g.drawableHeight;
  }
  if (g.viewport.width <= 0 || g.viewport.height <= 0)
    g.viewport = Rect(0, 0, float(g.drawableWidth), float(g.drawableHeight));
  return g;
}

// Moves the origin to the viewport's corner and turns y upwards: with a viewport at y 50 and 800
// high, a drawable y of 250 becomes 50 + 800 - 250 = 600.
Vector2 FromDrawable(const ViewportGeometry& g, float dx, float dy) {
  return {dx - g.viewport.x, g.viewport.y + g.viewport.height - dy};
}
Vector2 FromNormalized(float nx, float ny) {
  const ViewportGeometry g = Effective();
  return FromDrawable(g, nx * float(g.drawableWidth), ny * float(g.drawableHeight));
}
Vector2 FromWindow(int x, int y) {
  const ViewportGeometry g = Effective();
  // Window units differ from pixels on high-DPI: with a window 400 wide and a drawable 800 wide, x
  // 100 becomes 200.
  return FromDrawable(g, float(x) * float(g.drawableWidth) / float(g.windowWidth),
                      float(y) * float(g.drawableHeight) / float(g.windowHeight));
}
bool OnScreen(Vector2 p) {
  const ViewportGeometry g = Effective();
  return p.x >= 0 && p.y >= 0 && p.x < g.viewport.width && p.y < g.viewport.height;
}

int MouseButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

bool Finger(const SDL_TouchFingerEvent& f, Uint32 type) {
  if (f.touchId == SDL_MOUSE_TOUCHID) return false;  // made by SDL from the mouse
  auto& fingers = S().fingers;
  const auto key = std::make_pair(f.touchId, f.fingerId);
  const Vector2 p = FromNormalized(f.x, f.y);
  auto it = fingers.find(key);
  if (type == SDL_FINGERDOWN) {
    // A repeated down for a held finger keeps its first id. A down on the bars is not entered in
    // the map, which is what makes its later moves and release drop out below.
    if (it != fingers.end() || !OnScreen(p)) return true;
    const int id = InputInjector::FreeFingerId();
    fingers[key] = id;
    InputInjector::TouchDown(id, p);
    return true;
  }
  if (it == fingers.end()) return true;  // began on the bars, or before we listened
  if (type == SDL_FINGERMOTION) {
    InputInjector::TouchMove(it->second, p);
  } else {
    InputInjector::TouchUp(it->second, p);
    fingers.erase(it);
  }
  return true;
}

}  // namespace

// Forgets the geometry and the held fingers together, so Effective is back on Screen's size until
// the next SetViewport.
FACEDROP_ON_RESET(SdlInput) { S() = State{}; }

void InitInput(SDL_Window* window) {
  Input::SetTouchSupported(SDL_GetNumTouchDevices() > 0);
  float ddpi = 0;
  if (window && SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) == 0 &&
      ddpi > 0)
    Screen::SetDpi(ddpi);
}

void SetViewport(const ViewportGeometry& geometry) {
  S().geometry = geometry;
  // Goes through Effective so that an empty viewport gives the size of the whole drawable, not
  // zero.
  const ViewportGeometry g = Effective();
  Screen::SetSize(int(std::lround(g.viewport.width)), int(std::lround(g.viewport.height)));
}

bool FeedInputEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      return Finger(e.tfinger, e.type);
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;  // made by SDL from a touch
      InputInjector::MouseMove(FromWindow(e.motion.x, e.motion.y));
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      const int button = MouseButton(e.button.button);
      // Other buttons are claimed as input but queue nothing.
      if (button < 0) return true;
      const Vector2 p = FromWindow(e.button.x, e.button.y);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        if (!OnScreen(p)) return true;
        InputInjector::MouseMove(p);
        InputInjector::MouseDown(p, button);
      } else {
        // Has no OnScreen check, unlike the press: a button pressed in the game and let go over
        // the bars must still come up.
        InputInjector::MouseUp(p, button);
      }
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
      // A flipped wheel reports both axes negated, so -1.5 is turned back into 1.5.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      InputInjector::MouseWheel({e.wheel.preciseX * flip, e.wheel.preciseY * flip});
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is swallowed, so holding a key queues a single KeyDown.
      if (e.key.repeat) return true;
      const KeyCode k = KeyFromSdl(e.key.keysym.sym);
      if (k == KeyCode::None) return true;
      if (e.type == SDL_KEYDOWN) {
        InputInjector::KeyDown(k);
      } else {
        InputInjector::KeyUp(k);
      }
      return true;
    }
    case SDL_WINDOWEVENT:
      // Losing focus shares the release below with going to the background. As the finger map is
      // emptied too, a finger still down is ignored until it is lifted and pressed again.
      if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return false;
      [[fallthrough]];
    case SDL_APP_WILLENTERBACKGROUND:
      // The releases of what is held now will not reach us.
      S().fingers.clear();
      InputInjector::ReleaseAll();
      return true;
    default:
      return false;
  }
}

KeyCode KeyFromSdl(SDL_Keycode key) {
  // The three ranges need KeyCode's letters, digits and F keys to be consecutive and in SDL's
  // order: SDLK_c is SDLK_a + 2, so it gives KeyCode::A + 2.
  if (key >= SDLK_a && key <= SDLK_z) return KeyCode(int(KeyCode::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return KeyCode(int(KeyCode::Alpha0) + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return KeyCode(int(KeyCode::F1) + (key - SDLK_F1));
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return KeyCode::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    default:
      return KeyCode::None;
  }
}

}  // namespace engine::sdl
