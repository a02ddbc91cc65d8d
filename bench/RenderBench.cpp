// Frame cost of a scene of 40 sprites and 3 text labels (one changing every frame) drawn by the
// headless software renderer, next to the same drawing done directly with SDL2 in this binary: the
// floor the engine's overhead is measured against (goal: engine ≤ 1.3 × floor).
//
// The direct version replays the very quads the engine drew in one recorded frame, with textures
// uploaded once and the changing label rasterised with SDL_ttf every frame, as a hand-written SDL game
// with fixed positions would; the engine's frame is a whole world step (updates, transforms, sorting,
// culling, UI layout and drawing).
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchSupport.h"
#include "engine/app/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/ProceduralSprites.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/ui/DefaultControls.h"

using namespace engine;

namespace {
constexpr int W = 540, H = 960;

using bench::RecordingDevice;

const Color BACKGROUND = Color::FromRGBA8(32, 44, 72);

struct Scene {
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<RenderSystem> render;
  RecordingDevice* device = nullptr;
  Text* counter = nullptr;
  int frame = 0;

  Scene() {
    runtime = std::make_unique<Runtime>(Runtime::Options{});
    auto rec = std::make_unique<RecordingDevice>(CreateSoftwareRenderDevice(W, H));
    device = rec.get();
    render = std::make_unique<RenderSystem>(std::move(rec));
    render->Attach(runtime->world());
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->backgroundColor = BACKGROUND;
    const std::shared_ptr<Sprite> sprites[] = {
        ProceduralSprites::Circle(120, {230, 60, 60, 255}),
        ProceduralSprites::RoundedRect(110, 90, 20, {70, 190, 90, 255}),
        ProceduralSprites::Star(140, {80, 120, 240, 255}),
        ProceduralSprites::Rectangle(80, 80, {240, 200, 60, 200})};
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 40; ++i) {
      GameObject* go = GameObject::Create("Sprite" + std::to_string(i));
      go->transform()->localPosition = {float(next() % 1000) / 1000.f * 9.f - 4.5f,
                                        float(next() % 1000) / 1000.f * 16.f - 8.f};
      if (i % 5 == 0) go->transform()->localEulerAngles.z = float(next() % 360);
      auto* sr = go->AddComponent<SpriteRenderer>(sprites[i % 4]);
      sr->sortingOrder = int(next() % 4);
      sr->flipX = i % 7 == 0;
    }
    Canvas* canvas = DefaultControls::CreateCanvas();
    Transform* root = canvas->gameObject()->transform();
    DefaultControls::CreateText(root, "Title", "Facedrop", 96, Color::white(), {1000, 140}, {0, 820})->bold =
        true;
    DefaultControls::CreateText(root, "Stage", "Stage 7 - Medium", 60, Color::white(), {1000, 90}, {0, 700});
    counter =
        DefaultControls::CreateText(root, "Counter", "Frame 0", 60, Color::white(), {1000, 90}, {0, -820});
  }
  void Step() {
    counter->SetText("Frame " + std::to_string(++frame));
    runtime->Step();
  }
};

void BM_EngineFrame(benchmark::State& state) {
  Scene scene;
  for (int i = 0; i < 5; ++i) scene.Step();  // uploads done
  for (auto _ : state) scene.Step();
  state.counters["draws/frame"] = benchmark::Counter(
      double(scene.device->stats().draws) / double(scene.frame), benchmark::Counter::kDefaults);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

void BM_DirectSdlFrame(benchmark::State& state) {
  // One engine frame, recorded: what must be drawn, and where.
  Scene scene;
  scene.Step();
  scene.device->recording = true;
  scene.Step();
  scene.device->recording = false;
  const std::vector<DrawQuad> quads = scene.device->Quads();
  const Texture* changing = quads.back().texture;  // the counter is drawn last

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  std::map<const Texture*, SDL_Texture*> uploaded;
  for (const DrawQuad& q : quads) {
    if (!q.texture || q.texture == changing || uploaded.count(q.texture)) continue;
    const PixelBuffer px = static_cast<const Texture2D*>(q.texture)->GetPixels();
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, px.width, px.height);
    SDL_UpdateTexture(t, nullptr, px.argb.data(), px.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    uploaded[q.texture] = t;
  }
  if (!TTF_WasInit()) TTF_Init();
  TTF_Font* font =
      TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 30);  // 60 design px at 0.5
  int frame = 1000;
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 32, 44, 72, 255);
    SDL_RenderClear(r);
    for (const DrawQuad& q : quads) {
      const SDL_FRect dst{q.dest.x, q.dest.y, q.dest.width, q.dest.height};
      if (q.texture == changing) {
        const std::string text = "Frame " + std::to_string(++frame);
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        const SDL_FRect d{q.dest.x, q.dest.y, float(s->w), float(s->h)};
        SDL_RenderCopyF(r, t, nullptr, &d);
        SDL_DestroyTexture(t);
        SDL_FreeSurface(s);
        continue;
      }
      SDL_Texture* t = uploaded[q.texture];
      SDL_SetTextureColorMod(t, Uint8(q.color.r * 255), Uint8(q.color.g * 255), Uint8(q.color.b * 255));
      SDL_SetTextureAlphaMod(t, Uint8(q.color.a * 255));
      const SDL_Rect src{int(q.source.x), int(q.source.y), int(q.source.width), int(q.source.height)};
      if (q.angle == 0 && !q.flipX && !q.flipY) {
        SDL_RenderCopyF(r, t, &src, &dst);
      } else {
        const SDL_FPoint c{q.center.x, q.center.y};
        SDL_RenderCopyExF(
            r, t, &src, &dst, q.angle, &c,
            SDL_RendererFlip((q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0)));
      }
    }
    SDL_RenderPresent(r);
  }
  state.counters["draws/frame"] = double(quads.size());
  TTF_CloseFont(font);
  for (auto& [k, t] : uploaded) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_DirectSdlFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
