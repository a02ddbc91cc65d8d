// Shared by the drawing benchmarks: a render device that records what one engine frame asked of it,
// and a hand-written SDL2 replay of that recording (the floor the engine's drawing is measured against:
// the same quads, textures uploaded once, no engine in between).
#pragma once
#include <SDL.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"

namespace bench {

// One call the render system made of its device.
struct DeviceCall {
  // Says which of the fields below carry a value; the others stay at their defaults. BeginFrame
  // and Present need no field.
  enum Kind { BeginFrame, SetTarget, Clear, SetClip, Draw, Present } kind = Draw;
  engine::DrawQuad quad;                          // Draw
  engine::Color color;                            // Clear
  // Not owned; null stands for the screen, which the replay turns into SDL's default target.
  const engine::RenderTexture* target = nullptr;  // SetTarget
  bool clipOn = false;                            // SetClip
  // Meaningful only while clipOn is set; copied by value, so the recording doesn't depend on the
  // caller's rectangle staying alive.
  engine::IntRect clip;
};

// Passes everything on, and keeps the calls of the frames drawn while `recording` is set.
class RecordingDevice final : public engine::RenderDevice {
 public:
  explicit RecordingDevice(std::unique_ptr<engine::RenderDevice> inner) : _inner(std::move(inner)) {}
  // Switching this on or off never empties `calls`. Clear the list between recordings, or a replay
  // draws the older frames again within one Frame().
  bool recording = false;
  std::vector<DeviceCall> calls;

  // Answered here, not by the inner device as the other queries are.
  [[nodiscard]] bool DrawsPixels() const override { return true; }
  [[nodiscard]] engine::IntRect ScreenRect() const override { return _inner->ScreenRect(); }
  void BeginFrame() override {
    Keep(Call(DeviceCall::BeginFrame));
    _inner->BeginFrame();
  }
  void SetTarget(const engine::RenderTexture* t) override {
    DeviceCall c = Call(DeviceCall::SetTarget);
    c.target = t;
    Keep(c);
    _inner->SetTarget(t);
  }
  void Clear(engine::Color col) override {
    DeviceCall c = Call(DeviceCall::Clear);
    c.color = col;
    Keep(c);
    _inner->Clear(col);
  }
  void SetClip(const engine::IntRect* clip) override {
    DeviceCall c = Call(DeviceCall::SetClip);
    c.clipOn = clip != nullptr;
    if (clip) c.clip = *clip;
    Keep(c);
    _inner->SetClip(clip);
  }
  void Draw(const engine::DrawQuad& q) override {
    DeviceCall c = Call(DeviceCall::Draw);
    c.quad = q;
    Keep(c);
    _inner->Draw(q);
  }
  engine::PixelBuffer ReadPixels(const engine::RenderTexture* t) override { return _inner->ReadPixels(t); }
  void Present() override {
    Keep(Call(DeviceCall::Present));
    _inner->Present();
  }
  // Passed on without being recorded, so earlier entries in `calls` may still point at the
  // released texture.
  void Release(const engine::Texture& t) override { _inner->Release(t); }
  [[nodiscard]] Stats stats() const override { return _inner->stats(); }

  // The quads of the recording, in order.
  [[nodiscard]] std::vector<engine::DrawQuad> Quads() const {
    std::vector<engine::DrawQuad> q;
    for (const DeviceCall& c : calls)
      if (c.kind == DeviceCall::Draw) q.push_back(c.quad);
    return q;
  }

 private:
  static DeviceCall Call(DeviceCall::Kind kind) {
    DeviceCall c;
    c.kind = kind;
    return c;
  }
  void Keep(const DeviceCall& c) {
    if (recording) calls.push_back(c);
  }
  std::unique_ptr<engine::RenderDevice> _inner;
};

// A recorded frame drawn straight with SDL2's software renderer onto a surface, as a hand-written game
// with fixed content would: every texture (and render target) made once up front, then per frame only
// the SDL calls. The recorded textures must outlive the replay.
class BareSdlReplay {
 public:
  BareSdlReplay(std::vector<DeviceCall> calls, int width, int height) : _calls(std::move(calls)) {
    _surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    _r = SDL_CreateSoftwareRenderer(_surface);
    SDL_SetRenderDrawBlendMode(_r, SDL_BLENDMODE_BLEND);
    // One opaque white texel. Tinted, it stands in for a solid colour when an untextured quad is
    // rotated or flipped.
    const Uint32 white = 0xFFFFFFFFu;
    _white = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    SDL_UpdateTexture(_white, nullptr, &white, 4);
    SDL_SetTextureBlendMode(_white, SDL_BLENDMODE_BLEND);
    // Walks the member because the parameter has been moved from. Every target and texture the
    // calls name gets its SDL counterpart here, so Frame() creates none.
    for (const DeviceCall& c : _calls) {
      if (c.kind == DeviceCall::SetTarget && c.target) Upload(*c.target);
      if (c.kind == DeviceCall::Draw && c.quad.texture) Upload(*c.quad.texture);
    }
  }
  ~BareSdlReplay() {
    // Textures go before their renderer, since destroying the renderer frees them too, and the
    // surface goes last because the renderer draws into it.
    for (auto& [k, t] : _textures) SDL_DestroyTexture(t);
    SDL_DestroyTexture(_white);
    SDL_DestroyRenderer(_r);
    SDL_FreeSurface(_surface);
  }
  // A copy would destroy the same SDL handles a second time.
  BareSdlReplay(const BareSdlReplay&) = delete;
  BareSdlReplay& operator=(const BareSdlReplay&) = delete;

  void Frame() {
    for (const DeviceCall& c : _calls) {
      switch (c.kind) {
        case DeviceCall::BeginFrame:
          // Each replay starts on the surface and unclipped, whatever state the previous one ended
          // in.
          SDL_SetRenderTarget(_r, nullptr);
          SDL_RenderSetClipRect(_r, nullptr);
          break;
        case DeviceCall::SetTarget:
          // The lookup relies on the constructor's uploads: an unknown target would yield null and
          // send its draws to the surface.
          SDL_SetRenderTarget(_r, c.target ? _textures[c.target] : nullptr);
          SDL_RenderSetClipRect(_r, nullptr);
          break;
        case DeviceCall::Clear: {
          const SDL_Color k = Rgba(c.color);
          // Blending is off so that the colour replaces what is there; a transparent clear would
          // otherwise change nothing. The fill respects the current clip, which SDL_RenderClear
          // ignores. Blending comes back afterwards for the solid fills in DrawQuad.
          SDL_SetRenderDrawBlendMode(_r, SDL_BLENDMODE_NONE);
          SDL_SetRenderDrawColor(_r, k.r, k.g, k.b, k.a);
          SDL_RenderFillRect(_r, nullptr);
          SDL_SetRenderDrawBlendMode(_r, SDL_BLENDMODE_BLEND);
          break;
        }
        case DeviceCall::SetClip: {
          const SDL_Rect r{c.clip.x, c.clip.y, c.clip.w, c.clip.h};
          SDL_RenderSetClipRect(_r, c.clipOn ? &r : nullptr);
          break;
        }
        case DeviceCall::Draw:
          DrawQuad(c.quad);
          break;
        case DeviceCall::Present:
          SDL_RenderPresent(_r);
          break;
      }
    }
  }

  // Counts recorded draws, including the empty or transparent quads that DrawQuad skips.
  [[nodiscard]] int draws() const {
    int n = 0;
    for (const DeviceCall& c : _calls) n += c.kind == DeviceCall::Draw;
    return n;
  }

 private:
  static SDL_Color Rgba(engine::Color c) {
    // Clamps before converting, as an out-of-range float doesn't fit a Uint8, then rounds to
    // nearest: 0.5 gives 127.5 + 0.5, so 128.
    auto b = [](float v) { return Uint8(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
  }

  void Upload(const engine::Texture& tex) {
    // Textures are keyed by address, so one shared by many quads is uploaded once.
    if (_textures.count(&tex)) return;
    SDL_Texture* t = nullptr;
    // A render target gets no pixels here; the replayed draws fill it.
    if (tex.IsRenderTexture()) {
      t = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tex.width(),
                            tex.height());
    } else {
      const engine::PixelBuffer px = static_cast<const engine::Texture2D&>(tex).GetPixels();
      t = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, px.width, px.height);
      // The pitch is in bytes, four per ARGB pixel: a 64-pixel row is 256.
      SDL_UpdateTexture(t, nullptr, px.argb.data(), px.width * 4);
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(
        t, tex.filterMode == engine::FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    _textures[&tex] = t;
  }

  void DrawQuad(const engine::DrawQuad& q) {
    if (q.dest.width <= 0 || q.dest.height <= 0 || q.color.a <= 0) return;
    const SDL_FRect dst{q.dest.x, q.dest.y, q.dest.width, q.dest.height};
    const bool plain = q.angle == 0 && !q.flipX && !q.flipY;
    const SDL_Color k = Rgba(q.color);
    // SDL's rectangle fill can't rotate or flip, so only upright untextured quads take this path;
    // one at 30 degrees goes on to the white texture.
    if (!q.texture && plain) {
      SDL_SetRenderDrawColor(_r, k.r, k.g, k.b, k.a);
      SDL_RenderFillRectF(_r, &dst);
      return;
    }
    SDL_Texture* t = q.texture ? _textures[q.texture] : _white;
    // The tint stays on the SDL texture, so it is set before each copy; otherwise a quad would
    // inherit the colour of the last one sharing that texture.
    SDL_SetTextureColorMod(t, k.r, k.g, k.b);
    SDL_SetTextureAlphaMod(t, k.a);
    // SDL takes whole texels for the source, so each value is rounded on its own: x 10.4 becomes
    // 10 and width 15.6 becomes 16.
    const SDL_Rect src = q.texture ? SDL_Rect{int(q.source.x + 0.5f), int(q.source.y + 0.5f),
                                              int(q.source.width + 0.5f), int(q.source.height + 0.5f)}
                                   : SDL_Rect{0, 0, 1, 1};
    if (plain) {
      SDL_RenderCopyF(_r, t, &src, &dst);
    } else {
      // SDL measures this point from the top left corner of dst, not of the target.
      const SDL_FPoint centre{q.center.x, q.center.y};
      SDL_RenderCopyExF(
          _r, t, &src, &dst, q.angle, &centre,
          SDL_RendererFlip((q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0)));
    }
  }

  // Must not change after construction, because the textures are made from this list only there.
  std::vector<DeviceCall> _calls;
  SDL_Surface* _surface = nullptr;
  SDL_Renderer* _r = nullptr;
  SDL_Texture* _white = nullptr;
  // Owns the SDL textures; the engine textures used as keys belong to others.
  std::map<const engine::Texture*, SDL_Texture*> _textures;
};

}  // namespace bench
