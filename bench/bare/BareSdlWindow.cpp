// The floor of the start-up and memory benchmarks: a bare SDL2 program that opens the same window and
// renderer as the game (540 × 960, resizable, high-DPI aware, accelerated with vsync), clears and
// presents one frame, and exits; with --headless, the game's headless device instead (the software
// renderer on a 540 × 960 surface). With FACEDROP_TIMING set it prints the same mark as the game
// ("facedrop-timing first-frame <monotonic ns>") once the frame has been presented.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void Mark() {
  if (const char* t = std::getenv("FACEDROP_TIMING"); t && *t) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stderr, "facedrop-timing first-frame %lld\n",
                 static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
  }
}

int Headless() {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_SetRenderDrawColor(renderer, 32, 44, 72, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  Mark();
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--headless") == 0) return Headless();
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Window* window = SDL_CreateWindow("Facedrop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  SDL_SetRenderDrawColor(renderer, 32, 44, 72, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  Mark();
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  std::fprintf(stderr, "bare_sdl_window: renderer %s\n", info.name ? info.name : "?");
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
