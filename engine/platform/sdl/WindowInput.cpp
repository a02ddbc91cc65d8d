/*
 * Snapshots the renderer's output size, the window's size and the game area; nothing updates the
 * result, so take it anew after a resize.
 */
#include "engine/platform/sdl/WindowInput.h"

#include <SDL.h>

namespace engine::sdl {

ViewportGeometry ViewportOf(const Window& window) {
  ViewportGeometry g;
  SDL_GetRendererOutputSize(window.sdlRenderer(), &g.drawableWidth, &g.drawableHeight);
  SDL_GetWindowSize(window.sdlWindow(), &g.windowWidth, &g.windowHeight);
  const IntRect r = window.GameRect();
  g.viewport = Rect(float(r.x), float(r.y), float(r.w), float(r.h));
  return g;
}

}  // namespace engine::sdl
