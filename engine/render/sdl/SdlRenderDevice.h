// The SDL renderer as a render device: the window's accelerated renderer, or (headless) SDL's software
// renderer drawing onto a surface in memory. Both run the same drawing code. Textures are uploaded on
// first draw and released when unused for a while; the screen is the 9:16 game area of the output,
// letterboxed with black bars when the window has another shape.
#pragma once
#include <memory>

#include "engine/render/RenderDevice.h"

struct SDL_Renderer;
struct SDL_Window;

namespace engine {

// The headless device: SDL's software renderer on a width × height surface. Needs no display.
std::unique_ptr<RenderDevice> CreateSoftwareRenderDevice(int width, int height);
// A device over a window's renderer; the window keeps the renderer and must outlive the device.
std::unique_ptr<RenderDevice> CreateWindowRenderDevice(SDL_Window* window, SDL_Renderer* renderer);

}  // namespace engine
