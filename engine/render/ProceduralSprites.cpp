#include "engine/render/ProceduralSprites.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace engine {
namespace {
// Fills a texture from a coverage function (0..1 per pixel centre, 4×4 samples per pixel).
// The coverage of a shape is the same every time it is asked for (screens rebuild their pills and stars on
// every load): the pixels are made once by shape, size and colour, when a texture over them is first read
// (a headless run never draws them).
std::shared_ptr<Sprite> Shape(int w, int h, Color32 color, std::string name, const std::string& shapeKey,
                              std::function<bool(float, float)> inside) {
  w = std::max(1, w);
  h = std::max(1, h);
  auto fill = [w, h, color, inside = std::move(inside)](PixelBuffer& px) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            if (inside(float(x) + (float(sx) + 0.5f) / 4.f, float(y) + (float(sy) + 0.5f) / 4.f)) ++hits;
        if (hits == 0) continue;
        Color32 c = color;
        c.a = static_cast<uint8_t>((int(color.a) * hits + 8) / 16);
        px.argb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = c.ToARGB();
      }
  };
  auto tex = Texture2D::FromCachedPixels(fmt::format("{} {:08x}", shapeKey, color.ToARGB()), w, h,
                                         std::move(fill), name);
  return Sprite::Create(tex, {}, {0.5f, 0.5f}, 100.f, std::move(name));
}
}  // namespace

std::shared_ptr<Sprite> ProceduralSprites::Rectangle(int width, int height, Color32 color, std::string name) {
  auto tex = Texture2D::Create(std::max(1, width), std::max(1, height), color, name);
  return Sprite::Create(tex, {}, {0.5f, 0.5f}, 100.f, std::move(name));
}

std::shared_ptr<Sprite> ProceduralSprites::Circle(int diameter, Color32 color, std::string name) {
  const float r = float(diameter) / 2.f;
  return Shape(diameter, diameter, color, std::move(name), "circle", [r](float x, float y) {
    const float dx = x - r, dy = y - r;
    return dx * dx + dy * dy <= r * r;
  });
}

std::shared_ptr<Sprite> ProceduralSprites::RoundedRect(int width, int height, int radius, Color32 color,
                                                       std::string name) {
  const float w = float(width), h = float(height);
  const float rad = std::clamp(float(radius), 0.f, std::min(w, h) / 2.f);
  const std::string key = fmt::format("rounded {}", radius);
  return Shape(width, height, color, std::move(name), key, [=](float x, float y) {
    const float cx = std::clamp(x, rad, w - rad), cy = std::clamp(y, rad, h - rad);
    const float dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= rad * rad;
  });
}

std::shared_ptr<Sprite> ProceduralSprites::Star(int size, Color32 color, std::string name) {
  const float c = float(size) / 2.f, outer = c, inner = c * 0.45f;
  std::array<Vector2, 10> pts;
  for (int i = 0; i < 10; ++i) {
    const float a = (90.f + 36.f * float(i)) * Mathf::Deg2Rad;
    const float r = i % 2 == 0 ? outer : inner;
    pts[static_cast<size_t>(i)] = {c + r * std::cos(a), c - r * std::sin(a)};  // image rows go down
  }
  return Shape(size, size, color, std::move(name), "star", [pts](float x, float y) {
    bool in = false;  // even-odd rule
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
      if ((pts[i].y > y) != (pts[j].y > y) &&
          x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
        in = !in;
    return in;
  });
}

std::shared_ptr<const Sprite> ProceduralSprites::DefaultParticle() {
  static const std::shared_ptr<const Sprite> star = Star(64, {255, 255, 255, 255}, "ParticleStar");
  return star;
}

}  // namespace engine
