// Text labels (SDL_ttf, DejaVu Sans by default). The label is rasterised at the pixel size it is shown
// at and kept: while text, font, size, style, wrap width and alignment stay the same, drawing it costs
// one blit; colour and alpha changes are applied as a tint and cost nothing (a label with rich-text
// markup bakes its colours, so a colour change rasterises it again; alpha is still free).
#pragma once
#include <memory>
#include <string>

#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
 public:
  Text() = default;
  explicit Text(std::string s) : _text(std::move(s)) {}

  [[nodiscard]] const std::string& text() const { return _text; }
  void SetText(std::string s) { _text = std::move(s); }

  std::shared_ptr<const Font> font;  // nullptr: Font::Default()
  int fontSize = 40;                 // design pixels
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;      // wrap at the rectangle's width; else break only at "\n"
  bool richText = true;  // apply <color=…>…</color> and <b>…</b> markup

  // Size of the drawn text in design pixels as of the last draw ((0, 0) before any).
  [[nodiscard]] Vector2 renderedSize() const { return _renderedSize; }

  void DrawUI(UIDrawContext& ctx) override;

 private:
  std::string _text;
  TextRequest _cachedKey;
  std::shared_ptr<Texture2D> _cached;
  bool _hasCache = false;
  Vector2 _renderedSize;
};

}  // namespace engine
