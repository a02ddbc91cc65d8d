/*
 * Implements pixel buffers, area-average shrinking and textures whose pixels may be produced late.
 * Each lazy factory records only a source and the promised size; WithPixels turns that source into
 * pixels, and GetPixels and EnsureMemory go through it. Encoded images are decoded anew on each
 * call and not kept, whereas generated pixels stay in _shared after the first. Writing moves a
 * texture to its own memory and drops the former source. Render textures hold no pixels here and
 * ask the current render system's device.
 */
#include "engine/render/Texture.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "engine/log/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {
// Atomic, so textures created on different threads get distinct ids. The constructor increments
// before reading, so the first id is 1, not 0.
std::atomic<uint64_t> nextTextureId{0};

// Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, while 1
// becomes 255.5 and still truncates to 255.
uint8_t Channel(float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.f + 0.5f); }
}  // namespace

Color32 Color32::From(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// --------------------------------------------------------------------------------------------- PixelBuffer

PixelBuffer::PixelBuffer(int w, int h, Color32 fill) : width(std::max(0, w)), height(std::max(0, h)) {
  argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill.ToARGB());
}

Color32 PixelBuffer::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // Rows are stored from the top but y counts from the bottom, so with height 4, y = 0 is stored
  // row 3.
  return Color32::FromARGB(
      argb[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
}

void PixelBuffer::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  argb[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
      c.ToARGB();
}

PixelBuffer PixelBuffer::Region(int x, int y, int w, int h) const {
  PixelBuffer out(w, h);
  // The loops run to the size of `out`, because its constructor turns a negative w or h into 0.
  for (int j = 0; j < out.height; ++j)
    for (int i = 0; i < out.width; ++i) out.SetPixel(i, j, GetPixel(x + i, y + j));
  return out;
}

namespace {
struct Span {
  int first = 0, count = 0;
  float w[2]{};  // weights of the first and last source pixels; those between weigh 1
};

// The source pixels [x·ratio, (x+1)·ratio) of each output pixel x.
std::vector<Span> Spans(int srcSize, int outSize) {
  std::vector<Span> spans(static_cast<size_t>(outSize));
  // For 5 source and 2 output pixels the ratio is 2.5. Output 0 covers [0, 2.5): pixels 0 to 2
  // with weights 1, 1, 0.5. Output 1 covers [2.5, 5): pixels 2 to 4 with weights 0.5, 1, 1. Pixel
  // 2 is thus shared evenly.
  const double ratio = double(srcSize) / outSize;
  for (int x = 0; x < outSize; ++x) {
    // Capping at srcSize stops floating-point error in the product from pushing the last span past
    // the final source pixel.
    const double a = x * ratio, b = std::min(double(srcSize), (x + 1) * ratio);
    Span& s = spans[size_t(x)];
    s.first = static_cast<int>(a);
    // The range is half-open, so an end of exactly 5 stops at pixel 4. The max keeps at least one
    // pixel in each span.
    const int last = std::max(s.first, static_cast<int>(std::ceil(b)) - 1);
    s.count = last - s.first + 1;
    s.w[0] = float(std::min(b, double(s.first + 1)) - a);
    s.w[1] = s.count > 1 ? float(b - last) : s.w[0];
  }
  return spans;
}

// Index 0 is tested first, so a span of one pixel takes w[0] and is not weighted as a last pixel.
float Weight(const Span& s, int i) { return i == 0 ? s.w[0] : i == s.count - 1 ? s.w[1] : 1.f; }
}  // namespace

PixelBuffer Downscale(const PixelBuffer& src, int width, int height) {
  if (src.empty()) return {};
  // Keeps the ratio at 1 or more on both axes; asking for more than the source has gives the
  // source's size on that axis.
  width = std::clamp(width, 1, src.width);
  height = std::clamp(height, 1, src.height);
  if (width == src.width && height == src.height) return src;
  const std::vector<Span> xs = Spans(src.width, width), ys = Spans(src.height, height);
  // One over the source area behind each output pixel: 4 × 4 shrunk to 2 × 2 gives 4 / 16 = 1/4.
  const float norm = float(width) * float(height) / (float(src.width) * float(src.height));
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v + 0.5f, 0.f, 255.f)); };
  PixelBuffer out(width, height);
  // One output row of running sums, four per pixel: alpha, then red, green and blue each
  // multiplied by alpha.
  std::vector<float> acc(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.f);
    const Span& sy = ys[size_t(y)];
    for (int j = 0; j < sy.count; ++j) {
      const float wy = Weight(sy, j);
      const uint32_t* row = &src.argb[static_cast<size_t>(sy.first + j) * static_cast<size_t>(src.width)];
      for (int x = 0; x < width; ++x) {
        const Span& sx = xs[size_t(x)];
        float a = 0, r = 0, g = 0, b = 0;
        for (int i = 0; i < sx.count; ++i) {
          const uint32_t p = row[sx.first + i];
          const float pa = float(p >> 24) * Weight(sx, i);
          a += pa;
          r += pa * float((p >> 16) & 0xFF);
          g += pa * float((p >> 8) & 0xFF);
          b += pa * float(p & 0xFF);
        }
        float* o = &acc[size_t(x) * 4];
        o[0] += a * wy, o[1] += r * wy, o[2] += g * wy, o[3] += b * wy;
      }
    }
    for (int x = 0; x < width; ++x) {
      const float* o = &acc[size_t(x) * 4];
      if (o[0] <= 0) continue;  // wholly transparent: transparent black, as the buffer starts
      // Alpha is averaged over the area, but colours are divided by the alpha sum. Opaque red
      // beside a transparent pixel, shrunk to one, gives alpha 255 × 1/2 = 127.5, rounded to 128,
      // and red still 255.
      out.argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          (byte(o[0] * norm) << 24) | (byte(o[1] / o[0]) << 16) | (byte(o[2] / o[0]) << 8) |
          byte(o[3] / o[0]);
    }
  }
  return out;
}

// ------------------------------------------------------------------------------------------------- Texture

Texture::Texture(int width, int height, std::string name)
    : _width(std::max(0, width)),
      _height(std::max(0, height)),
      _name(std::move(name)),
      _id(++nextTextureId) {}

// ----------------------------------------------------------------------------------------------- Texture2D

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, Color32 fill, std::string name) {
  return FromPixels(PixelBuffer(width, height, fill), std::move(name));
}

std::shared_ptr<Texture2D> Texture2D::FromPixels(PixelBuffer pixels, std::string name) {
  std::shared_ptr<Texture2D> t(new Texture2D(pixels.width, pixels.height, std::move(name)));
  t->_pixels = std::move(pixels);
  return t;
}

std::shared_ptr<Texture2D> Texture2D::FromPixelSource(PixelSource make, int width, int height,
                                                      std::string name) {
  std::shared_ptr<Texture2D> t(new Texture2D(width, height, std::move(name)));
  // The constructor leaves the source as Memory, so each lazy factory has to set it or WithPixels
  // would hand out the empty _pixels.
  t->_source = Source::Shared;
  t->_make = std::move(make);
  return t;
}

std::shared_ptr<Texture2D> Texture2D::FromCachedPixels(std::string key, int width, int height,
                                                       std::function<void(PixelBuffer&)> fill,
                                                       std::string name) {
  // The size is part of the key, as in "face 64x32", so one key used at two sizes gets two
  // entries.
  auto make = [key = fmt::format("{} {}x{}", key, width, height), width, height,
               fill = std::move(fill)]() -> std::shared_ptr<const PixelBuffer> {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const PixelBuffer>> cache;
    {
      std::lock_guard lock(mutex);
      if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    // Filling happens outside the lock so that a slow fill does not block other lookups. Two
    // threads may therefore both run it for one key, and emplace keeps the first result; `fill`
    // must give equal pixels for equal keys. Entries are not removed, so the pixels outlive their
    // textures.
    auto px = std::make_shared<PixelBuffer>(width, height);
    fill(*px);
    std::lock_guard lock(mutex);
    return cache.emplace(key, std::move(px)).first->second;  // a racing thread's equal pixels win alike
  };
  return FromPixelSource(std::move(make), width, height, std::move(name));
}

std::shared_ptr<Texture2D> Texture2D::FromEncoded(std::shared_ptr<const std::string> bytes, int width,
                                                  int height, std::string name) {
  std::shared_ptr<Texture2D> t(new Texture2D(width, height, std::move(name)));
  t->_source = Source::Bytes;
  t->_bytes = std::move(bytes);
  return t;
}

std::shared_ptr<Texture2D> Texture2D::FromReader(Reader read, int width, int height, std::string name) {
  std::shared_ptr<Texture2D> t(new Texture2D(width, height, std::move(name)));
  t->_source = Source::Reader;
  t->_read = std::move(read);
  return t;
}

std::shared_ptr<Texture2D> Texture2D::FromFile(std::filesystem::path path, int width, int height,
                                               std::string name) {
  std::shared_ptr<Texture2D> t(new Texture2D(width, height, std::move(name)));
  t->_source = Source::File;
  t->_path = std::move(path);
  return t;
}

bool Texture2D::WithPixels(const std::function<void(const PixelBuffer&)>& fn) const {
  if (_source == Source::Memory) {
    fn(_pixels);
    return true;
  }
  if (_source == Source::Shared) {
    if (!_shared) {
      auto made = _make ? _make() : nullptr;
      if (!made || made->width != _width || made->height != _height) {
        Log::Errorf("texture '{}': its generated pixels are missing or not {}x{}", _name, _width, _height);
        // The transparent substitute is stored in _shared like real pixels, so the error is logged
        // once and `make` is not called again.
        made = std::make_shared<const PixelBuffer>(_width, _height);
      }
      _shared = std::move(made);
    }
    fn(*_shared);
    return true;
  }
  // A failed decode is remembered, so later calls neither try again nor log again.
  if (_broken) return false;
  PixelBuffer decoded;
  std::string error;
  bool ok = false;
  if (_source == Source::Bytes) {
    ok = _bytes && DecodeImage(*_bytes, decoded, &error);
  } else if (_source == Source::Reader) {
    const auto bytes = _read ? _read() : nullptr;
    ok = bytes && DecodeImage(*bytes, decoded, &error);
    if (!bytes) error = "its file can no longer be read";
  } else {
    ok = DecodeImageFile(_path, decoded, &error);
  }
  // Width and height were fixed when the texture was made, so an image that decodes well at
  // another size counts as a failure too.
  if (!ok || decoded.width != _width || decoded.height != _height) {
    if (ok) error = "its size changed since it was loaded";
    _broken = true;
    Log::Errorf("cannot decode the image of texture '{}': {}", _name, error);
    return false;
  }
  // `decoded` dies when this call returns, so `fn` must copy whatever it wants to keep.
  fn(decoded);
  return true;
}

std::function<bool(PixelBuffer&)> Texture2D::BackgroundDecoder() const {
  if (inMemory() || _broken) return {};
  // Captures the size by value and not `this`, so the returned call does not depend on the
  // texture's lifetime. It also cannot set _broken; a failure is recorded only when WithPixels
  // meets it.
  auto sized = [w = _width, h = _height](bool ok, const PixelBuffer& p) {
    return ok && p.width == w && p.height == h;
  };
  if (_source == Source::Bytes)
    return
        [bytes = _bytes, sized](PixelBuffer& out) { return bytes && sized(DecodeImage(*bytes, out), out); };
  if (_source == Source::Reader)
    return [read = _read, sized](PixelBuffer& out) {
      const auto bytes = read ? read() : nullptr;
      return bytes && sized(DecodeImage(*bytes, out), out);
    };
  return [path = _path, sized](PixelBuffer& out) { return sized(DecodeImageFile(path, out), out); };
}

PixelBuffer Texture2D::GetPixels() const {
  PixelBuffer out;
  WithPixels([&](const PixelBuffer& p) { out = p; });
  return out;
}

void Texture2D::EnsureMemory() {
  if (_source == Source::Memory) return;
  // Must run before the source changes, since WithPixels chooses by _source. It copies, so other
  // textures sharing cached pixels do not see the coming write.
  PixelBuffer p = GetPixels();
  // An image that cannot be decoded becomes a transparent buffer of the same size, so the write
  // still has pixels to land on.
  if (p.empty()) p = PixelBuffer(_width, _height);
  _pixels = std::move(p);
  _source = Source::Memory;
  _shared.reset();
  _make = nullptr;
  _bytes.reset();
  _read = nullptr;
  _path.clear();
  _broken = false;
}

// Replaces everything without decoding the old image, so it also revives a broken texture. The
// size follows the new buffer.
void Texture2D::SetPixels(PixelBuffer pixels) {
  _source = Source::Memory;
  _shared.reset();
  _make = nullptr;
  _bytes.reset();
  _read = nullptr;
  _path.clear();
  _broken = false;
  _width = pixels.width;
  _height = pixels.height;
  _pixels = std::move(pixels);
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
  // The first write to a lazy texture produces its whole image; later ones return at once from
  // EnsureMemory.
  EnsureMemory();
  _pixels.SetPixel(x, y, c);
}

// ------------------------------------------------------------------------------------------- RenderTexture

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, std::string name) {
  return std::shared_ptr<RenderTexture>(
      new RenderTexture(std::max(1, width), std::max(1, height), std::move(name)));
}

// The screen size is read once, here; the texture does not follow later changes of it.
std::shared_ptr<RenderTexture> RenderTexture::CreateScreenSized(std::string name) {
  return Create(Graphics::screenWidth(), Graphics::screenHeight(), std::move(name));
}

PixelBuffer RenderTexture::ReadPixels() const {
  RenderSystem* rs = RenderSystem::Current();
  return rs ? rs->device().ReadPixels(this) : PixelBuffer{};
}

void RenderTexture::Release() const {
  if (RenderSystem* rs = RenderSystem::Current()) rs->device().Release(*this);
}

RenderTexture::~RenderTexture() = default;

}  // namespace engine
