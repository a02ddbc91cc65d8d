// Ties the window to the SDL input layer: the letterbox geometry input needs to convert positions.
#pragma once
#include "engine/input/sdl/SdlInput.h"
#include "engine/platform/sdl/Window.h"

namespace engine::sdl {

// The window's current letterboxed game area, drawable and window sizes.
ViewportGeometry ViewportOf(const Window& window);

}  // namespace engine::sdl
