// Anything drawn with a colour (sprite renderers, images, raw images, texts): what the animator, the
// tweens and the canvas group reach for when they change colour or alpha.
#pragma once
#include "engine/core/Math.h"

namespace engine {

class Tintable {
 public:
  virtual ~Tintable() = default;
  [[nodiscard]] virtual Color color() const = 0;
  virtual void SetColor(Color c) = 0;
  void SetAlpha(float a) {
    Color c = color();
    c.a = a;
    SetColor(c);
  }
};

}  // namespace engine
