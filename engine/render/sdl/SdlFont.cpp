// Text rasterisation with SDL_ttf. Open fonts are cached per (face, pixel size).
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/render/Font.h"

namespace engine {
namespace {
struct OpenFont {
  TTF_Font* font = nullptr;
  std::shared_ptr<const std::string> bytes;  // kept alive while SDL_ttf reads from them
};
using Key = std::tuple<uint64_t, int, bool>;  // face id, pixel size, emboldened by SDL_ttf

std::map<Key, OpenFont>& Cache() {
  static std::map<Key, OpenFont> cache;
  return cache;
}
std::set<uint64_t>& Failed() {
  static std::set<uint64_t> failed;
  return failed;
}
int64_t rasterized = 0;
constexpr size_t MAX_OPEN = 48;  // sizes a game uses are few; beyond this start over

void CloseAll() {
  if (!TTF_WasInit()) {
    Cache().clear();
    return;
  }
  for (auto& [k, f] : Cache()) TTF_CloseFont(f.font);
  Cache().clear();
}

TTF_Font* Open(const std::shared_ptr<const Font>& requested, int px, bool bold) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    static bool logged = false;
    if (!logged) Log::Errorf("cannot start the font renderer: {}", TTF_GetError());
    logged = true;
    return nullptr;
  }
  const Font* face = bold && requested->boldFace() ? requested->boldFace().get() : requested.get();
  std::shared_ptr<const std::string> bytes = face->bytes();
  const bool synthetic = bold && !requested->boldFace();
  const Key key{face->id(), px, synthetic};
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second.font;
  if (Failed().count(face->id())) return nullptr;
  if (cache.size() >= MAX_OPEN) CloseAll();
  TTF_Font* f = nullptr;
  if (bytes)
    f = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, px);
  else
    f = TTF_OpenFont(face->path().string().c_str(), px);
  if (!f) {
    Failed().insert(face->id());
    Log::Errorf("cannot open font '{}': {}", bytes ? face->name() : face->path().string(), TTF_GetError());
    return nullptr;
  }
  if (synthetic) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  cache[key] = OpenFont{f, std::move(bytes)};
  return f;
}
}  // namespace

FACEDROP_ON_RESET(SdlFonts) {
  CloseAll();
  Failed().clear();
  rasterized = 0;
}

std::shared_ptr<Texture2D> RasterizeText(const TextRequest& req) {
  if (req.text.empty() || req.pixelSize <= 0) return nullptr;
  const std::shared_ptr<const Font> font = req.font ? req.font : Font::Default();
  TTF_Font* f = Open(font, std::min(req.pixelSize, 1024), req.bold);
  if (!f) return nullptr;
  TTF_SetFontWrappedAlign(f, req.align == TextAlignH::Center  ? TTF_WRAPPED_ALIGN_CENTER
                             : req.align == TextAlignH::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_LEFT);
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, req.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                  static_cast<Uint32>(std::max(0, req.wrapWidth)));
  if (!s) return nullptr;  // only blanks, or a text SDL_ttf refuses
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return nullptr;
    s = c;
  }
  PixelBuffer px(s->w, s->h);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y)
    std::memcpy(&px.argb[static_cast<size_t>(y) * static_cast<size_t>(s->w)],
                static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
                static_cast<size_t>(s->w) * 4);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  ++rasterized;
  return Texture2D::FromPixels(std::move(px), "text");
}

int FontLineHeight(const std::shared_ptr<const Font>& font, int pixelSize, bool bold) {
  if (pixelSize <= 0) return 0;
  TTF_Font* f = Open(font ? font : Font::Default(), std::min(pixelSize, 1024), bold);
  return f ? TTF_FontLineSkip(f) : 0;
}

int64_t TextRasterizations() { return rasterized; }

}  // namespace engine
