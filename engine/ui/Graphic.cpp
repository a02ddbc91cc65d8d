/*
 * Turns a graphic's local rectangle into one textured or flat quad for the render device. Image
 * and RawImage each work out a destination rectangle and a source region, then hand both to
 * DrawLocalRect, which applies the transform and converts to the device's y-down pixels. Colour is
 * combined in FinalColor from the graphic's own colour, its tint and the alpha of the drawing
 * context.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/ui/Canvas.h"

namespace engine {

Canvas* Graphic::canvas() const {
  return gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr;
}

bool Graphic::HitTest(Vector2 screenPoint) const {
  const RectTransform* rt = rectTransform();
  return rt && rt->ContainsScreenPoint(screenPoint);
}

Color Graphic::FinalColor(const UIDrawContext& ctx) const {
  Color c = _color * _tint;
  c.a *= ctx.alpha;
  return c;
}

// Transforms three corners and rebuilds the quad from them: u is the bottom edge, v the left edge,
// and their lengths give the size with scale included. Empty, collapsed or fully transparent
// rectangles draw nothing.
void Graphic::DrawLocalRect(UIDrawContext& ctx, const Rect& local, const Texture* texture, const Rect& source,
                            Color color) const {
  const RectTransform* rt = rectTransform();
  if (!rt || color.a <= 0 || local.width <= 0 || local.height <= 0) return;
  const Vector3 c0 = rt->TransformPoint({local.xMin(), local.yMin()});
  const Vector3 c1 = rt->TransformPoint({local.xMax(), local.yMin()});
  const Vector3 c3 = rt->TransformPoint({local.xMin(), local.yMax()});
  const Vector2 u{c1.x - c0.x, c1.y - c0.y}, v{c3.x - c0.x, c3.y - c0.y};
  const float w = u.magnitude(), h = v.magnitude();
  if (w <= 0 || h <= 0) return;
  // A negative determinant is a mirror: draw flipped, turned by the mirrored edge's angle.
  const bool mirrored = u.x * v.y - u.y * v.x < 0;
  float angle = std::atan2(mirrored ? -u.y : u.y, mirrored ? -u.x : u.x) * Mathf::Rad2Deg;
  DrawQuad q;
  q.texture = texture;
  q.source = source;
  q.color = color;
  q.flipX = mirrored;
  // A flip in y alone, say u = (100, 0) and v = (0, -50), has a negative determinant and comes out
  // as a half turn with flipX. That equals a plain flipY at angle 0, which keeps the quad on the
  // whole-pixel path below.
  if (mirrored && std::fabs(std::fabs(angle) - 180.f) < 1e-3f) {  // mirrored in y only
    angle = 0;
    q.flipX = false;
    q.flipY = true;
  }
  const float cx = c0.x + (u.x + v.x) / 2, cy = float(ctx.screenHeight) - (c0.y + (u.y + v.y) / 2);
  if (std::fabs(angle) < 1e-3f) {
    // Whole pixels: edges rounded so neighbouring rectangles meet exactly.
    const float x0 = std::round(cx - w / 2), y0 = std::round(cy - h / 2);
    q.dest = Rect(x0, y0, std::round(cx + w / 2) - x0, std::round(cy + h / 2) - y0);
  } else {
    q.dest = Rect(cx - w / 2, cy - h / 2, w, h);
    q.center = {w / 2, h / 2};
    // Negated because turning the y axis over reverses the sense of rotation.
    q.angle = -angle;
  }
  ctx.device.Draw(q);
}

// -------------------------------------------------------------------------------------------------- Image

void Image::SetNativeSize() {
  if (!sprite) return;
  if (RectTransform* rt = rectTransform()) rt->SetSizeDelta({sprite->rect().width, sprite->rect().height});
}

void Image::DrawUI(UIDrawContext& ctx) {
  const RectTransform* rt = rectTransform();
  if (!rt) return;
  const Color col = FinalColor(ctx);
  if (col.a <= 0) return;
  Rect r = rt->rect();
  const Texture* tex = sprite && sprite->texture() ? sprite->texture().get() : nullptr;
  Rect src = tex ? sprite->rect() : Rect{};
  // Shrinks the longer side and centres the result. A 200 × 100 sprite in a 100 × 100 rectangle
  // has aspect 2, so the height becomes 50 and y moves up by 25.
  if (tex && preserveAspect && src.height > 0 && r.height > 0) {
    const float aspect = src.width / src.height;
    if (r.width / r.height > aspect) {
      const float nw = r.height * aspect;
      r.x += (r.width - nw) / 2;
      r.width = nw;
    } else {
      const float nh = r.width / aspect;
      r.y += (r.height - nh) / 2;
      r.height = nh;
    }
  }
  // Cuts the same share from the destination and the source, so the picture is uncovered rather
  // than squeezed. At 0.25 from the right, a width of 100 starts at 75 and is 25 wide.
  if (type == ImageType::Filled) {
    const float f = _fillAmount;
    if (f <= 0) return;
    if (fillMethod == FillMethod::Horizontal) {
      if (fillOrigin == 1) {
        r.x += r.width * (1 - f);
        src.x += src.width * (1 - f);
      }
      r.width *= f;
      src.width *= f;
    } else {
      // Texture rows run downwards, so the bottom of the picture is the end of the source rows.
      if (fillOrigin == 1)
        r.y += r.height * (1 - f);
      else
        src.y += src.height * (1 - f);
      r.height *= f;
      src.height *= f;
    }
  }
  DrawLocalRect(ctx, r, tex, src, col);
}

// ----------------------------------------------------------------------------------------------- RawImage

void RawImage::DrawUI(UIDrawContext& ctx) {
  const RectTransform* rt = rectTransform();
  if (!rt) return;
  const Color col = FinalColor(ctx);
  Rect src;
  if (texture) {
    const float tw = float(texture->width()), th = float(texture->height());
    // uvRect counts from the bottom while texture rows count from the top. For the lowest quarter
    // of 100 rows, y = 0 and height = 0.25 give a source starting at row 75.
    src = Rect(uvRect.x * tw, (1 - uvRect.y - uvRect.height) * th, uvRect.width * tw, uvRect.height * th);
  }
  DrawLocalRect(ctx, rt->rect(), texture.get(), src, col);
}

}  // namespace engine
