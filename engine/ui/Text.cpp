/*
 * Draws a label by building a key of what shapes its pixels, rasterising only when that key
 * differs from the cached one, then placing the texture inside the rectangle by the alignment.
 * Rasterising works in screen pixels and placement in design pixels, with the vertical world scale
 * converting between them.
 */
#include "engine/ui/Text.h"

#include <cmath>

namespace engine {

void Text::DrawUI(UIDrawContext& ctx) {
  const RectTransform* rt = rectTransform();
  if (!rt || _text.empty()) return;
  const Color col = FinalColor(ctx);
  if (col.a <= 0) return;
  const float scale = std::fabs(rt->lossyScale().y);  // screen pixels per design pixel here
  if (scale <= 0) return;
  const Rect r = rt->rect();
  const int a = static_cast<int>(alignment);
  // Relies on TextAnchor listing three columns per row: MiddleRight is 5, so column 2, row 1.
  const int column = a % 3, row = a / 3;
  TextRequest key;
  key.text = _text;
  key.font = font;
  key.pixelSize = static_cast<int>(std::lround(float(fontSize) * scale));
  key.bold = bold;
  key.wrapWidth = wrap ? std::max(1, static_cast<int>(std::lround(r.width * scale))) : 0;
  key.align = column == 0 ? TextAlignH::Left : column == 1 ? TextAlignH::Center : TextAlignH::Right;
  const bool rich = richText && HasRichTextMarkup(_text);
  if (rich) {
    key.rich = true;
    // Alpha is fixed at 1 so that fading leaves the key unchanged.
    key.color = Color32::From(Color(_color.r, _color.g, _color.b, 1));
  }
  if (!_hasCache || !(key == _cachedKey)) {
    _cached = RasterizeText(key);
    _cachedKey = std::move(key);
    _hasCache = true;
  }
  if (!_cached) return;
  // Back to design pixels: a 300 pixel texture at scale 1.5 is 200 wide.
  const float tw = float(_cached->width()) / scale, th = float(_cached->height()) / scale;
  _renderedSize = {tw, th};
  const float x = column == 0 ? r.xMin() : column == 1 ? r.xMin() + (r.width - tw) / 2 : r.xMax() - tw;
  const float y = row == 0 ? r.yMax() - th : row == 1 ? r.yMin() + (r.height - th) / 2 : r.yMin();
  // Rich text has its colours in its pixels; the tint and the alpha still apply.
  const Color draw = rich ? Color(_tint.r, _tint.g, _tint.b, col.a) : col;
  DrawLocalRect(ctx, Rect(x, y, tw, th), _cached.get(),
                Rect(0, 0, float(_cached->width()), float(_cached->height())), draw);
}

}  // namespace engine
