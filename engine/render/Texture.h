// Textures: pixel buffers, 2D textures and render textures. A 2D texture is built from pixels in code,
// or decoded from an image file or its bytes when it is first drawn (only the size is read before), so
// a headless run that draws nothing never decodes an image. The render device uploads a texture on its
// first draw and releases the upload when it has not been drawn for a while; a texture keeps only what
// it needs to upload again (its pixels when made in code, else the file or the encoded bytes).
// Depends on: engine/core/Math.h. The image codec lives in engine/render/sdl.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// An 8-bit RGBA colour.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Color32&) const = default;
  // Rounds and clamps each channel.
  static Color32 From(Color c);
  [[nodiscard]] Color ToColor() const { return Color::FromRGBA8(r, g, b, a); }
  [[nodiscard]] constexpr uint32_t ToARGB() const {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
  }
  static constexpr Color32 FromARGB(uint32_t p) {
    return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
  }
};

// Pixels stored in rows from the top, each 0xAARRGGBB (non-premultiplied).
struct PixelBuffer {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;

  PixelBuffer() = default;
  PixelBuffer(int w, int h, Color32 fill = {});
  [[nodiscard]] bool empty() const { return width <= 0 || height <= 0; }
  // The pixel at (x, y) with the origin at the bottom left and y up, like screen coordinates.
  // Transparent black outside the buffer.
  [[nodiscard]] Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);  // same coordinates; ignored outside
  // A w × h part whose bottom-left pixel is (x, y) (same coordinates); transparent where it leaves
  // the buffer.
  [[nodiscard]] PixelBuffer Region(int x, int y, int w, int h) const;
};

// A width × height copy of `src`, each pixel the area average of the part of `src` it covers
// (alpha-weighted, so transparent pixels do not darken edges). For shrinking only: sizes at most the
// source's.
PixelBuffer Downscale(const PixelBuffer& src, int width, int height);

enum class FilterMode { Point, Bilinear };

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  [[nodiscard]] int width() const { return _width; }
  [[nodiscard]] int height() const { return _height; }
  [[nodiscard]] const std::string& name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  // Unique for the process run, never reused: the device's key for its upload.
  [[nodiscard]] uint64_t id() const { return _id; }
  [[nodiscard]] virtual bool IsRenderTexture() const { return false; }

  FilterMode filterMode = FilterMode::Bilinear;  // how the texture is sampled when scaled

 protected:
  Texture(int width, int height, std::string name);
  int _width, _height;
  std::string _name;

 private:
  uint64_t _id;
};

class Texture2D final : public Texture {
 public:
  // A texture of w × h pixels held in memory, filled with one colour (transparent by default).
  static std::shared_ptr<Texture2D> Create(int width, int height, Color32 fill = {}, std::string name = {});
  static std::shared_ptr<Texture2D> FromPixels(PixelBuffer pixels, std::string name = {});
  // The same over pixels that `make` gives when they are first read (drawn, copied or written), so a
  // run that draws nothing never fills them. `make` must give width × height pixels; anything else is
  // one error line and a transparent texture.
  using PixelSource = std::function<std::shared_ptr<const PixelBuffer>()>;
  static std::shared_ptr<Texture2D> FromPixelSource(PixelSource make, int width, int height,
                                                    std::string name = {});
  // Generated art that several textures read: `fill` runs when the first texture of this key and size is
  // read, once per process, and the textures share its pixels until one's own are written.
  static std::shared_ptr<Texture2D> FromCachedPixels(std::string key, int width, int height,
                                                     std::function<void(PixelBuffer&)> fill,
                                                     std::string name = {});
  // Decoded on first use from encoded image bytes (PNG, ...) whose size is already known.
  static std::shared_ptr<Texture2D> FromEncoded(std::shared_ptr<const std::string> bytes, int width,
                                                int height, std::string name);
  // Decoded on first use from encoded bytes that `read` fetches again at each decode (nullptr: gone), so
  // only the size is held between decodes.
  using Reader = std::function<std::shared_ptr<const std::string>()>;
  static std::shared_ptr<Texture2D> FromReader(Reader read, int width, int height, std::string name);
  // Decoded on first use from an image file whose size is already known.
  static std::shared_ptr<Texture2D> FromFile(std::filesystem::path path, int width, int height,
                                             std::string name);

  // Calls fn with the pixels (decoding a file or bytes texture now, without keeping the result).
  // False, with one error line per texture, when the image cannot be decoded.
  bool WithPixels(const std::function<void(const PixelBuffer&)>& fn) const;
  // The decode WithPixels does, as a call that may run on another thread: it holds copies of what it reads
  // and gives false, without a word, on bad data or a size not the texture's. Empty for a texture held in
  // memory or whose decode failed before.
  [[nodiscard]] std::function<bool(PixelBuffer&)> BackgroundDecoder() const;
  // A copy of the pixels; empty when they cannot be decoded.
  [[nodiscard]] PixelBuffer GetPixels() const;
  // Replace pixels; the texture then lives in memory. Call Apply() to have the device upload them again.
  void SetPixels(PixelBuffer pixels);
  void SetPixel(int x, int y, Color32 c);  // origin bottom left, like PixelBuffer::GetPixel
  void Apply() { ++_version; }
  // Bumped by Apply(); the device re-uploads when it changes.
  [[nodiscard]] uint64_t version() const { return _version; }
  [[nodiscard]] bool inMemory() const { return _source == Source::Memory || _source == Source::Shared; }
  // An earlier decode failed (the texture then draws nothing).
  [[nodiscard]] bool broken() const { return _broken; }

 private:
  enum class Source { Memory, Shared, Bytes, Reader, File };
  Texture2D(int width, int height, std::string name) : Texture(width, height, std::move(name)) {}
  void EnsureMemory();
  Source _source = Source::Memory;
  PixelBuffer _pixels;
  mutable std::shared_ptr<const PixelBuffer> _shared;  // null until `_make` has given them
  PixelSource _make;
  std::shared_ptr<const std::string> _bytes;
  Reader _read;
  std::filesystem::path _path;
  uint64_t _version = 1;
  mutable bool _broken = false;
};

// A texture a camera draws into. Its content lives on the render device only.
class RenderTexture final : public Texture {
 public:
  static std::shared_ptr<RenderTexture> Create(int width, int height, std::string name = {});
  // A render texture of the screen's current size in pixels.
  static std::shared_ptr<RenderTexture> CreateScreenSized(std::string name = {});
  [[nodiscard]] bool IsRenderTexture() const override { return true; }
  // What the texture holds now, read back from the current render device (empty without one, or in
  // the no-draw mode).
  [[nodiscard]] PixelBuffer ReadPixels() const;
  // Frees the device's copy now (its content is lost; it is created again, cleared, when next used).
  void Release() const;
  ~RenderTexture() override;

 private:
  RenderTexture(int width, int height, std::string name) : Texture(width, height, std::move(name)) {}
};

}  // namespace engine
