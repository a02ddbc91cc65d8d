// A sprite in the world: drawn at its object's position, rotation and scale, tinted by a colour with
// alpha (times its first shared material's tint), optionally mirrored; ordered by sortingOrder, then
// creation order.
#pragma once
#include <memory>

#include "engine/core/Tintable.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteRenderer : public Renderer, public Tintable {
 public:
  SpriteRenderer() = default;
  explicit SpriteRenderer(std::shared_ptr<const Sprite> s) : sprite(std::move(s)) {}

  std::shared_ptr<const Sprite> sprite;  // nothing drawn when empty
  bool flipX = false;                    // mirrors about the pivot
  bool flipY = false;

  [[nodiscard]] Color color() const override { return _color; }
  void SetColor(Color c) override { _color = c; }
  // The sprite's size in world units times the object's scale (zero without a sprite).
  [[nodiscard]] Vector2 WorldSize() const;

  void Draw(RenderContext& context) override;
  bool GetBounds(Rect& bounds) const override;

 private:
  Color _color = Color::white();
};

}  // namespace engine
