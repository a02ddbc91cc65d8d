// The drawing backend seen by the engine: textured or flat quads into the screen or a render texture,
// clipping, clearing, reading pixels back and presenting. Coordinates here are the backend's: pixels of
// the current target, origin at its top left, y down; the render system converts from the engine's
// bottom-left screen space. Backends: the SDL renderer (window or software surface, engine/render/sdl)
// and the null device that draws nothing (fast headless simulations).
#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct IntRect {
  int x = 0, y = 0, w = 0, h = 0;
  constexpr bool operator==(const IntRect&) const = default;
  [[nodiscard]] constexpr bool empty() const { return w <= 0 || h <= 0; }
};

// The largest rectangle of aspect aspectW:aspectH centred in an output of outW × outH pixels (the game
// area of a letterboxed window).
IntRect LetterboxRect(int outW, int outH, int aspectW = 9, int aspectH = 16);

// One quad in target pixels (origin top left, y down).
struct DrawQuad {
  const Texture* texture = nullptr;  // nullptr: a flat colour
  Rect source;                       // texture pixels from the top left (ignored when flat)
  Rect dest;                         // before rotation
  float angle = 0;                   // degrees clockwise about `center`
  Vector2 center;                    // relative to dest's top-left corner
  bool flipX = false, flipY = false;
  Color color = Color::white();  // multiplies the texture, alpha included
};

class RenderDevice {
 public:
  struct Stats {
    int64_t draws = 0;          // quads drawn since the device was made
    int64_t uploads = 0;        // textures uploaded (first draws and re-uploads)
    int residentTextures = 0;   // uploads currently held
    int64_t residentBytes = 0;  // their size, 4 bytes a texel
  };

  virtual ~RenderDevice() = default;

  // False for the null device: nothing is drawn, nothing decoded.
  [[nodiscard]] virtual bool DrawsPixels() const = 0;
  // The game area in output pixels: the letterboxed 9:16 part of a window, all of a headless surface.
  [[nodiscard]] virtual IntRect ScreenRect() const = 0;
  // Dots per inch of the display (96 headless).
  [[nodiscard]] virtual float Dpi() const { return 96.f; }

  // Starts a frame: the screen is the target, the letterbox bars are cleared.
  virtual void BeginFrame() = 0;
  // Draw into a render texture, or the screen area (nullptr).
  virtual void SetTarget(const RenderTexture* target) = 0;
  // Fills the whole current target (the game area when it is the screen); ignores the clip.
  virtual void Clear(Color color) = 0;
  // Clips later draws to a rectangle of the current target, or not at all (nullptr).
  virtual void SetClip(const IntRect* clip) = 0;
  virtual void Draw(const DrawQuad& quad) = 0;
  // The pixels of a render texture, or of the screen area (nullptr).
  virtual PixelBuffer ReadPixels(const RenderTexture* target) = 0;
  // Shows the frame (window), then drops uploads unused for `evictAfterFrames` frames.
  virtual void Present() = 0;
  // Forgets the upload of a texture now.
  virtual void Release(const Texture& texture) = 0;
  // Whether the device decodes pictures in the background ahead of their first draw (the window, where
  // threads exist); then DecodeAhead starts one for `source` of a texture to be drawn drawnW × drawnH
  // pixels. Does nothing elsewhere.
  [[nodiscard]] virtual bool DecodesAhead() const { return false; }
  virtual void DecodeAhead(const Texture& /*texture*/, const Rect& /*source*/, float /*drawnW*/,
                           float /*drawnH*/) {}
  [[nodiscard]] virtual Stats stats() const = 0;

  int evictAfterFrames = 600;  // an upload not drawn for this many frames is released (10 s at 60 fps)
};

// Draws nothing; reports a fixed screen size.
class NullRenderDevice final : public RenderDevice {
 public:
  NullRenderDevice(int width = 540, int height = 960) : _w(width), _h(height) {}
  [[nodiscard]] bool DrawsPixels() const override { return false; }
  [[nodiscard]] IntRect ScreenRect() const override { return {0, 0, _w, _h}; }
  void BeginFrame() override {}
  void SetTarget(const RenderTexture*) override {}
  void Clear(Color) override {}
  void SetClip(const IntRect*) override {}
  void Draw(const DrawQuad&) override {}
  PixelBuffer ReadPixels(const RenderTexture*) override { return {}; }
  void Present() override {}
  void Release(const Texture&) override {}
  [[nodiscard]] Stats stats() const override { return {}; }
  void Resize(int width, int height) { _w = width, _h = height; }

 private:
  int _w, _h;
};

}  // namespace engine
