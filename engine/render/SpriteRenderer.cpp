/*
 * Draws a sprite as one world quad and reports an axis-aligned box around it for bounds queries.
 * Both take their size from WorldSize, which drops the sign of the scale; Draw passes that sign on
 * separately as mirroring.
 */
#include "engine/render/SpriteRenderer.h"

#include <cmath>

namespace engine {

Vector2 SpriteRenderer::WorldSize() const {
  if (!sprite) return {};
  const Vector3 s = transform()->lossyScale();
  const Vector2 ws = sprite->worldSize();
  return {ws.x * std::fabs(s.x), ws.y * std::fabs(s.y)};
}

void SpriteRenderer::Draw(RenderContext& ctx) {
  if (!sprite || !sprite->texture()) return;
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  const Material* material = sharedMaterial();
  // A negative scale and a flip flag cancel out: flipX with a scale of -1 gives true != true, so
  // the quad is not mirrored.
  ctx.DrawWorldQuad(sprite->texture().get(), sprite->rect(), t->position(), WorldSize(), sprite->pivot(),
                    t->rotationZ(), flipX != (s.x < 0), flipY != (s.y < 0),
                    material ? _color * material->color : _color);
}

bool SpriteRenderer::GetBounds(Rect& bounds) const {
  if (!sprite || _color.a <= 0) return false;
  const Transform* t = transform();
  const Vector2 size = WorldSize();
  if (size.x <= 0 || size.y <= 0) return false;
  const Vector3 p = t->position();
  // The pivot can sit anywhere, so bound by the farthest corner from it in every direction.
  const Vector2 pv = sprite->pivot();
  const float rx = std::max(pv.x, 1 - pv.x) * size.x, ry = std::max(pv.y, 1 - pv.y) * size.y;
  // Once rotated, the box encloses the whole circle swept by the farthest corner: a 2 × 2 sprite
  // with a centre pivot has rx = ry = 1 and r ≈ 1.41 at whatever angle.
  const float r = t->rotationZ() == 0 ? 0 : std::sqrt(rx * rx + ry * ry);
  const float ex = r > 0 ? r : rx, ey = r > 0 ? r : ry;
  bounds = Rect(p.x - ex, p.y - ey, 2 * ex, 2 * ey);
  return true;
}

}  // namespace engine
