// SDL2 input: turns polled SDL events into the engine's input queue (engine/input/Input.h). The window
// backend calls InitInput once, SetViewport whenever the window or its letterbox changes, and
// FeedInputEvent with every event it polls.
//
// Finger events become touches and mouse events the mouse; SDL's synthesized copies (mouse events made
// from touches, touch events made from the mouse) are ignored, so one device never counts twice.
// Positions are converted to the game's screen: pixels of the letterboxed viewport, origin at its
// bottom left. Give the events as SDL delivers them, without SDL_RenderSetLogicalSize (which rewrites
// mouse coordinates on its own). A press that starts outside the viewport (on the bars) is ignored.
#pragma once
#include <SDL2/SDL.h>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine::sdl {

// Where the game's screen lies in the window.
struct ViewportGeometry {
  Rect viewport;          // the letterboxed game area in drawable pixels, origin top left (as SDL)
  int drawableWidth = 0;  // SDL_GetRendererOutputSize / SDL_GL_GetDrawableSize
  int drawableHeight = 0;
  int windowWidth = 0;  // SDL_GetWindowSize: window coordinates, which differ on high-DPI
  int windowHeight = 0;
};

// Touch support and dpi from the window's display.
void InitInput(SDL_Window* window);
// Stores the geometry and sets Screen's size to the viewport's pixel size.
void SetViewport(const ViewportGeometry& geometry);
// Queues one polled event; returns whether it was input (or a focus change that releases input).
bool FeedInputEvent(const SDL_Event& event);
// SDL key to ours; KeyCode::None when the game has no use for it. The Android back key is Escape.
[[nodiscard]] KeyCode KeyFromSdl(SDL_Keycode key);

}  // namespace engine::sdl
