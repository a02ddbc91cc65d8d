/*
 * Keeps the list of enabled renderers and maps world quads to target pixels. OnEnable and
 * OnDisable edit the list that the render system walks for each camera. DrawWorldQuad places the
 * pivot with WorldToTarget, then passes the device a quad.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Statics.h"

namespace engine {
namespace {
std::vector<Renderer*>& Registry() {
  static std::vector<Renderer*> all;
  return all;
}
uint64_t nextSerial = 0;
}  // namespace

FACEDROP_ON_RESET(Renderer) { Registry().clear(); }

RenderContext::RenderContext(RenderDevice& d, const Camera& c, int w, int h)
    : device(d), camera(c), targetWidth(w), targetHeight(h) {}

Vector2 RenderContext::WorldToTarget(Vector2 world) const {
  // The y axis turns over: with a view top at 5 and 96 pixels per unit, world y 4 lands on row 96.
  return {(world.x - view.x) * pixelsPerUnit, (view.yMax() - world.y) * pixelsPerUnit};
}

void RenderContext::DrawWorldQuad(const Texture* texture, Rect source, Vector2 position, Vector2 size,
                                  Vector2 pivot, float rotation, bool flipX, bool flipY, Color color) {
  const float w = size.x * pixelsPerUnit, h = size.y * pixelsPerUnit;
  if (w <= 0 || h <= 0) return;
  const Vector2 p = WorldToTarget(position);
  // A mirrored sprite keeps its pivot where it is.
  const float px = flipX ? 1 - pivot.x : pivot.x, py = flipY ? 1 - pivot.y : pivot.y;
  // The pivot's y is turned over as well: pivot (0.5, 0) on a 20 × 10 quad becomes (10, 10), its
  // bottom middle.
  const Vector2 c{px * w, (1 - py) * h};
  DrawQuad q;
  q.texture = texture;
  q.source = source;
  q.angle = -rotation;
  q.flipX = flipX;
  q.flipY = flipY;
  q.color = color;
  if (rotation == 0) {
    // Whole pixels, so neighbouring sprites meet without a seam.
    const float x0 = std::round(p.x - c.x), y0 = std::round(p.y - c.y);
    // Both edges are rounded, not the width: a left edge at 10.4 and width 5.3 give 10 to 16, and
    // a neighbour starting at 15.7 also rounds to 16.
    q.dest = Rect(x0, y0, std::round(p.x - c.x + w) - x0, std::round(p.y - c.y + h) - y0);
    q.center = {c.x, c.y};
  } else {
    q.dest = Rect(p.x - c.x, p.y - c.y, w, h);
    q.center = c;
  }
  device.Draw(q);
}

Renderer::Renderer() : _serial(++nextSerial) {}

void Renderer::OnEnable() { Registry().push_back(this); }

void Renderer::OnDisable() { std::erase(Registry(), this); }

const std::vector<Renderer*>& Renderer::Enabled() { return Registry(); }

}  // namespace engine
