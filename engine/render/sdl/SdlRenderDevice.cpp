#include "engine/render/sdl/SdlRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "engine/core/Threads.h"
#include "engine/log/Log.h"
#include "engine/render/DecodeAhead.h"
#include "engine/render/ImageCodec.h"

namespace engine {
namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

class SdlRenderDevice final : public RenderDevice {
 public:
  SdlRenderDevice(SDL_Window* window, SDL_Renderer* renderer, SDL_Surface* surface, bool owns)
      : _window(window), _r(renderer), _surface(surface), _owns(owns) {
    // The window decodes images ahead on background threads and may show a picture a frame or two late
    // rather than stall a frame on it; the headless device keeps every frame's pixels exact.
    if constexpr (kThreadsAvailable) {
      if (_window) {
        PrepareImageDecodingOnThreads();
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        _ahead = std::make_unique<engine::DecodeAhead>(std::clamp(cores - 1, 1, 2));
      }
    }
    SDL_SetRenderDrawBlendMode(_r, SDL_BLENDMODE_BLEND);
    _white = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (_white) {
      const Uint32 px = 0xFFFFFFFFu;
      SDL_UpdateTexture(_white, nullptr, &px, 4);
      SDL_SetTextureBlendMode(_white, SDL_BLENDMODE_BLEND);
    }
    const IntRect screen = ScreenRect();
    _screenW = screen.w, _screenH = screen.h;
  }

  ~SdlRenderDevice() override {
    _ahead.reset();
    for (auto& [id, e] : _cache) SDL_DestroyTexture(e.texture);
    if (_white) SDL_DestroyTexture(_white);
    if (_owns) {
      SDL_DestroyRenderer(_r);
      if (_surface) SDL_FreeSurface(_surface);
    }
  }

  [[nodiscard]] bool DrawsPixels() const override { return true; }

  [[nodiscard]] IntRect ScreenRect() const override {
    if (!_window) return {0, 0, _surface->w, _surface->h};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_r, &w, &h);
    return LetterboxRect(w, h);
  }

  [[nodiscard]] float Dpi() const override {
    if (!_window) return 96.f;
    float ddpi = 0;
    const int display = SDL_GetWindowDisplayIndex(_window);
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0) return 96.f;
    return ddpi;
  }

  void BeginFrame() override {
    SDL_SetRenderTarget(_r, nullptr);
    _target = nullptr;
    SetClip(nullptr);
    SDL_RenderSetViewport(_r, nullptr);
    const IntRect screen = ScreenRect();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(_r, &ow, &oh);
    if (screen.x != 0 || screen.y != 0 || screen.w != ow || screen.h != oh) {
      SDL_SetRenderDrawColor(_r, 0, 0, 0, 255);
      SDL_RenderClear(_r);  // the letterbox bars
    }
    ApplyScreenViewport();
    _decodeSeconds = 0;
  }

  void SetTarget(const RenderTexture* target) override {
    if (target) {
      SDL_Texture* t = Acquire(*target);
      if (!t) return;
      SDL_SetRenderTarget(_r, t);
      SDL_RenderSetViewport(_r, nullptr);
    } else {
      SDL_SetRenderTarget(_r, nullptr);
      ApplyScreenViewport();
    }
    _target = target;
    SetClip(nullptr);
  }

  void Clear(Color c) override {
    SDL_RenderSetClipRect(_r, nullptr);
    SDL_SetRenderDrawBlendMode(_r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_r, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    SDL_RenderFillRect(_r, nullptr);  // the viewport: the game area, not the bars
    SDL_SetRenderDrawBlendMode(_r, SDL_BLENDMODE_BLEND);
    if (_clipOn) SDL_RenderSetClipRect(_r, &_clip);
  }

  void SetClip(const IntRect* clip) override {
    _clipOn = clip != nullptr;
    _clipEmpty = clip && clip->empty();
    if (clip) {
      _clip = {clip->x, clip->y, std::max(0, clip->w), std::max(0, clip->h)};
      if (!_clipEmpty) SDL_RenderSetClipRect(_r, &_clip);
    } else {
      SDL_RenderSetClipRect(_r, nullptr);
    }
  }

  void Draw(const DrawQuad& q) override {
    if (_clipEmpty || q.dest.width <= 0 || q.dest.height <= 0 || q.color.a <= 0) return;
    // Nothing of it would show (scrolled out of a clipping view, off screen): no upload for it either, but
    // a picture about to scroll into view is decoded ahead.
    if (!Visible(q)) {
      if (_ahead && q.texture && Visible(q, float(_screenH))) DecodeAheadOf(q);
      return;
    }
    const SDL_FRect dst{q.dest.x, q.dest.y, q.dest.width, q.dest.height};
    const bool plain = q.angle == 0 && !q.flipX && !q.flipY;
    ++_stats.draws;
    if (!q.texture && plain) {
      SDL_SetRenderDrawColor(_r, Byte(q.color.r), Byte(q.color.g), Byte(q.color.b), Byte(q.color.a));
      SDL_RenderFillRectF(_r, &dst);
      return;
    }
    SDL_Rect src{0, 0, 1, 1};
    if (q.texture)
      src = {static_cast<int>(std::lround(q.source.x)), static_cast<int>(std::lround(q.source.y)),
             static_cast<int>(std::lround(q.source.width)), static_cast<int>(std::lround(q.source.height))};
    if (src.w <= 0 || src.h <= 0) return;
    int level = 0;
    // A backdrop left out for a frame would flash what is behind it; a smaller picture may come a frame late.
    const bool backdrop = q.dest.width * q.dest.height >= 0.25f * float(_screenW) * float(_screenH);
    SDL_Texture* t =
        q.texture ? Acquire(*q.texture, WantedLevel(*q.texture, src, q.dest), &level, !backdrop) : _white;
    if (!t) return;
    if (level > 0) src = LevelRect(*q.texture, src, level);
    SDL_SetTextureColorMod(t, Byte(q.color.r), Byte(q.color.g), Byte(q.color.b));
    SDL_SetTextureAlphaMod(t, Byte(q.color.a));
    if (plain) {
      SDL_RenderCopyF(_r, t, &src, &dst);
    } else {
      const SDL_FPoint center{q.center.x, q.center.y};
      const int flip = (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0);
      SDL_RenderCopyExF(_r, t, &src, &dst, q.angle, &center, static_cast<SDL_RendererFlip>(flip));
    }
  }

  PixelBuffer ReadPixels(const RenderTexture* target) override {
    const RenderTexture* previous = _target;
    SDL_Texture* t = nullptr;
    if (target && !(t = Acquire(*target))) return {};
    SDL_SetRenderTarget(_r, t);
    if (t)
      SDL_RenderSetViewport(_r, nullptr);
    else
      ApplyScreenViewport();
    SDL_Rect vp;
    SDL_RenderGetViewport(_r, &vp);
    PixelBuffer out(vp.w, vp.h);
    if (SDL_RenderReadPixels(_r, nullptr, SDL_PIXELFORMAT_ARGB8888, out.argb.data(), vp.w * 4) != 0) {
      Log::Errorf("cannot read pixels back: {}", SDL_GetError());
      out = {};
    }
    SetTarget(previous);
    return out;
  }

  void Present() override {
    SDL_RenderPresent(_r);
    ++_frame;
    if (_frame % 60 == 0) Sweep();
  }

  [[nodiscard]] bool DecodesAhead() const override { return _ahead != nullptr; }
  void DecodeAhead(const Texture& texture, const Rect& source, float drawnW, float drawnH) override {
    if (!_ahead || drawnW <= 0 || drawnH <= 0) return;
    DrawQuad q;
    q.texture = &texture;
    q.source = source.width > 0 && source.height > 0
                   ? source
                   : Rect(0, 0, float(texture.width()), float(texture.height()));
    q.dest = Rect(0, 0, drawnW, drawnH);
    DecodeAheadOf(q);
  }

  void Release(const Texture& texture) override {
    if (_ahead) _ahead->Forget(texture);
    auto it = _cache.find(texture.id());
    if (it == _cache.end()) return;
    if (_target && _target->id() == texture.id()) SetTarget(nullptr);
    SDL_DestroyTexture(it->second.texture);
    _cache.erase(it);
  }

  [[nodiscard]] Stats stats() const override {
    Stats s = _stats;
    s.residentTextures = static_cast<int>(_cache.size());
    for (const auto& [id, e] : _cache) s.residentBytes += int64_t(e.w) * e.h * 4;
    return s;
  }

 private:
  struct Entry {
    std::weak_ptr<const Texture> owner;
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
    int64_t lastUsed = 0;
    bool target = false;
    int w = 0, h = 0;              // of the upload
    int nativeW = 0, nativeH = 0;  // of the texture when uploaded
    int level = 0;                 // the upload is the texture shrunk 2^level times
    int wanted = NONE;             // the finest level drawn since the last sweep
    int shrinkTo = NONE;           // a coarser level, all that was drawn between the last two sweeps
  };
  static constexpr int NONE = 1 << 20;
  static constexpr int MAX_LEVEL = 4;
  static constexpr int64_t MIN_LEVELLED_TEXELS = 128 * 128;  // smaller textures are not worth shrinking
  // A level may have this much fewer texels than the drawn pixels: a box-filtered level stretched by a
  // few percent looks the same, and a card drawn at 0.52 of its size then takes half the memory.
  static constexpr float LEVEL_SLACK = 1.f / 1.08f;

  // A texture drawn much smaller than its size need not be uploaded whole: this is the coarsest level
  // that still has about a texel per drawn pixel (LEVEL_SLACK), so the picture loses nothing (and is
  // better filtered than the full texture sampled sparsely). A part of the texture (an atlas cell, a
  // sliced border) takes a level only where its edges fall on whole texels of it.
  [[nodiscard]] static int WantedLevel(const Texture& tex, const SDL_Rect& src, const Rect& dest) {
    if (tex.IsRenderTexture() || tex.filterMode != FilterMode::Bilinear ||
        int64_t(tex.width()) * tex.height() < MIN_LEVELLED_TEXELS)
      return 0;
    const float scale =
        LEVEL_SLACK * std::max(std::abs(dest.width) / float(src.w), std::abs(dest.height) / float(src.h));
    if (!(scale > 0) || scale > 0.5f) return 0;
    int level = std::min(MAX_LEVEL, static_cast<int>(std::floor(std::log2(1.f / scale))));
    if (Whole(tex, src)) return level;
    for (; level > 0; --level) {
      const int m = (1 << level) - 1;
      if (((src.x | src.y | src.w | src.h | tex.width() | tex.height()) & m) == 0) break;
    }
    return level;
  }

  [[nodiscard]] static bool Whole(const Texture& tex, const SDL_Rect& src) {
    return src.x == 0 && src.y == 0 && src.w == tex.width() && src.h == tex.height();
  }
  [[nodiscard]] static int LevelSize(int size, int level) {
    return std::max(1, (size + (1 << level) - 1) >> level);
  }
  // A source rectangle of the texture in texels of a level of it (see WantedLevel).
  [[nodiscard]] static SDL_Rect LevelRect(const Texture& tex, const SDL_Rect& src, int level) {
    if (Whole(tex, src)) return {0, 0, LevelSize(tex.width(), level), LevelSize(tex.height(), level)};
    return {src.x >> level, src.y >> level, std::max(1, src.w >> level), std::max(1, src.h >> level)};
  }

  // Queues the decode of a quad's texture at the level a draw would upload, unless that upload is there.
  void DecodeAheadOf(const DrawQuad& q) {
    if (q.texture->IsRenderTexture()) return;
    const auto& t2 = static_cast<const Texture2D&>(*q.texture);
    if (t2.inMemory() || t2.broken()) return;
    const SDL_Rect src{static_cast<int>(std::lround(q.source.x)), static_cast<int>(std::lround(q.source.y)),
                       static_cast<int>(std::lround(q.source.width)),
                       static_cast<int>(std::lround(q.source.height))};
    if (src.w <= 0 || src.h <= 0) return;
    const int level = WantedLevel(t2, src, q.dest);
    if (auto it = _cache.find(t2.id()); it != _cache.end() && it->second.version == t2.version() &&
                                        it->second.nativeW == t2.width() &&
                                        it->second.nativeH == t2.height() && it->second.level <= level) {
      it->second.lastUsed = _frame;  // about to be drawn: not the time to release it
      return;
    }
    _ahead->Request(t2, LevelSize(t2.width(), level), LevelSize(t2.height(), level));
  }

  // Whether the quad's bounds meet the current target (and clip), or come within `margin` pixels of it.
  // Conservative for turned quads.
  [[nodiscard]] bool Visible(const DrawQuad& q, float margin = 0) const {
    float x0 = q.dest.x, y0 = q.dest.y, x1 = q.dest.x + q.dest.width, y1 = q.dest.y + q.dest.height;
    if (q.angle != 0) {
      const float px = q.dest.x + q.center.x, py = q.dest.y + q.center.y;
      const float r = std::sqrt(
          std::max(q.center.x * q.center.x, (q.dest.width - q.center.x) * (q.dest.width - q.center.x)) +
          std::max(q.center.y * q.center.y, (q.dest.height - q.center.y) * (q.dest.height - q.center.y)));
      x0 = px - r, y0 = py - r, x1 = px + r, y1 = py + r;
    }
    float cx0 = 0, cy0 = 0;
    float cx1 = float(_target ? _target->width() : _screenW),
          cy1 = float(_target ? _target->height() : _screenH);
    if (_clipOn) {
      cx0 = std::max(cx0, float(_clip.x)), cy0 = std::max(cy0, float(_clip.y));
      cx1 = std::min(cx1, float(_clip.x + _clip.w)), cy1 = std::min(cy1, float(_clip.y + _clip.h));
    }
    return x1 > cx0 - margin && x0 < cx1 + margin && y1 > cy0 - margin && y0 < cy1 + margin;
  }

  void ApplyScreenViewport() {
    const IntRect s = ScreenRect();
    _screenW = s.w, _screenH = s.h;
    const SDL_Rect vp{s.x, s.y, s.w, s.h};
    SDL_RenderSetViewport(_r, &vp);
  }

  // The upload of a texture, made or refreshed now when needed; nullptr when it cannot be made. A 2D
  // texture's upload is at `wantedLevel` or finer; *level tells which. `mayDefer`: with the window's
  // background decoding, a picture past this frame's share of decoding may come a frame or two late.
  SDL_Texture* Acquire(const Texture& tex, int wantedLevel = 0, int* level = nullptr, bool mayDefer = false) {
    if (level) *level = 0;
    auto it = _cache.find(tex.id());
    if (tex.IsRenderTexture()) {
      if (it != _cache.end()) {
        it->second.lastUsed = _frame;
        return it->second.texture;
      }
      SDL_Texture* t = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tex.width(),
                                         tex.height());
      if (!t) {
        Log::Errorf("cannot create render texture '{}' ({}x{}): {}", tex.name(), tex.width(), tex.height(),
                    SDL_GetError());
        return nullptr;
      }
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(
          t, tex.filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
      // A new target starts transparent, whatever the previous target and clip were.
      SDL_Texture* prev = SDL_GetRenderTarget(_r);
      SDL_SetRenderTarget(_r, t);
      SDL_SetRenderDrawColor(_r, 0, 0, 0, 0);
      SDL_RenderClear(_r);
      SDL_SetRenderTarget(_r, prev);
      if (!prev) ApplyScreenViewport();
      if (_clipOn && !_clipEmpty) SDL_RenderSetClipRect(_r, &_clip);
      _cache[tex.id()] = Entry{tex.weak_from_this(), t, 0, _frame, true, tex.width(), tex.height()};
      ++_stats.uploads;
      return t;
    }
    const auto& t2 = static_cast<const Texture2D&>(tex);
    int uploadLevel = wantedLevel;
    if (it != _cache.end() && it->second.version == t2.version() && it->second.nativeW == tex.width() &&
        it->second.nativeH == tex.height()) {
      Entry& e = it->second;
      e.lastUsed = _frame;
      e.wanted = std::min(e.wanted, wantedLevel);
      const bool shrink = e.shrinkTo != NONE && e.shrinkTo > e.level && wantedLevel >= e.shrinkTo;
      if (wantedLevel >= e.level && !shrink) {
        if (level) *level = e.level;
        return e.texture;
      }
      // Drawn larger than the upload can show, or only drawn small for a while: the texels go back.
      uploadLevel = wantedLevel < e.level ? wantedLevel : e.shrinkTo;
    }
    if (t2.broken() || tex.width() <= 0 || tex.height() <= 0) return nullptr;
    SDL_Texture* result = nullptr;
    const int uploadW = LevelSize(tex.width(), uploadLevel), uploadH = LevelSize(tex.height(), uploadLevel);
    auto upload = [&](const PixelBuffer& p) {
      SDL_Texture* t = nullptr;
      if (it != _cache.end() && it->second.w == p.width && it->second.h == p.height) {
        t = it->second.texture;
      } else {
        if (it != _cache.end()) {
          SDL_DestroyTexture(it->second.texture);
          _cache.erase(it);
          it = _cache.end();
        }
        t = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
        if (!t) {
          Log::Errorf("cannot upload texture '{}' ({}x{}): {}", tex.name(), p.width, p.height,
                      SDL_GetError());
          return;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      }
      SDL_UpdateTexture(t, nullptr, p.argb.data(), p.width * 4);
      SDL_SetTextureScaleMode(
          t, tex.filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
      Entry e{tex.weak_from_this(), t, t2.version(), _frame, false, p.width, p.height};
      e.nativeW = tex.width(), e.nativeH = tex.height();
      e.level = uploadLevel;
      e.wanted = wantedLevel;
      _cache[tex.id()] = e;
      ++_stats.uploads;
      if (level) *level = uploadLevel;
      result = t;
    };
    auto started = std::chrono::steady_clock::now();
    auto spent = [&] {
      const auto now = std::chrono::steady_clock::now();
      _decodeSeconds += std::chrono::duration<double>(now - started).count();
      started = now;
    };
    if (_ahead && !t2.inMemory()) {
      // A decode that would take this frame past its share waits for the background, and the picture
      // shows a frame or two late (what it showed before stays, at its level, when there was an upload).
      const double estimate = double(tex.width()) * tex.height() * kDecodeSecondsPerTexel;
      const bool stall = !mayDefer || _decodeSeconds + estimate <= kDecodeSecondsPerFrame;
      std::optional<PixelBuffer> ready = _ahead->Take(t2, uploadW, uploadH, stall);
      spent();
      if (ready) {
        upload(*ready);
        return result;
      }
      if (!stall) {
        const bool queued = _ahead->Request(t2, uploadW, uploadH, true) ||
                            _ahead->StateOf(t2, uploadW, uploadH) != engine::DecodeAhead::State::None;
        if (queued) {
          if (it != _cache.end() && it->second.version == t2.version() && it->second.nativeW == tex.width() &&
              it->second.nativeH == tex.height()) {
            if (level) *level = it->second.level;
            return it->second.texture;
          }
          return nullptr;
        }
      }
      _ahead->Forget(t2);
    }
    t2.WithPixels([&](const PixelBuffer& decoded) {
      if (uploadLevel > 0)
        upload(Downscale(decoded, uploadW, uploadH));
      else
        upload(decoded);
    });
    spent();
    return result;
  }

  // Frees uploads whose texture is gone, and 2D textures not drawn for a while (render textures keep
  // their content while they live); marks uploads drawn only smaller since the last sweep for shrinking.
  void Sweep() {
    if (_ahead) _ahead->Sweep();
    for (auto it = _cache.begin(); it != _cache.end();) {
      Entry& e = it->second;
      const bool dead = e.owner.expired();
      const bool idle = !e.target && _frame - e.lastUsed > evictAfterFrames;
      const bool inUse = _target && _target->id() == it->first;
      if ((dead || idle) && !inUse) {
        SDL_DestroyTexture(e.texture);
        it = _cache.erase(it);
      } else {
        e.shrinkTo = e.wanted != NONE && e.wanted > e.level ? e.wanted : NONE;
        e.wanted = NONE;
        ++it;
      }
    }
  }

  SDL_Window* _window;
  SDL_Renderer* _r;
  SDL_Surface* _surface;
  bool _owns;
  SDL_Texture* _white = nullptr;
  const RenderTexture* _target = nullptr;
  SDL_Rect _clip{};
  bool _clipOn = false, _clipEmpty = false;
  int _screenW = 0, _screenH = 0;  // the game area, as of the last screen viewport
  int64_t _frame = 0;
  Stats _stats;
  std::unordered_map<uint64_t, Entry> _cache;
  // The window's background decoding (none headless, or without threads), and the time this frame spent
  // decoding on the main thread, of which a frame takes kDecodeSecondsPerFrame before pictures wait.
  std::unique_ptr<engine::DecodeAhead> _ahead;
  double _decodeSeconds = 0;
  static constexpr double kDecodeSecondsPerFrame = 0.004;
  static constexpr double kDecodeSecondsPerTexel = 10e-9;  // a PNG's decode here, about (profiled)
};

}  // namespace

std::unique_ptr<RenderDevice> CreateSoftwareRenderDevice(int width, int height) {
  width = std::clamp(width, 1, 16384);
  height = std::clamp(height, 1, 16384);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface)
    throw std::runtime_error(std::string("cannot create the headless surface: ") + SDL_GetError());
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    SDL_FreeSurface(surface);
    throw std::runtime_error(std::string("cannot create the software renderer: ") + SDL_GetError());
  }
  return std::make_unique<SdlRenderDevice>(nullptr, r, surface, true);
}

std::unique_ptr<RenderDevice> CreateWindowRenderDevice(SDL_Window* window, SDL_Renderer* renderer) {
  return std::make_unique<SdlRenderDevice>(window, renderer, nullptr, false);
}

}  // namespace engine
