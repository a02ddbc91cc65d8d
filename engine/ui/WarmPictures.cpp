/*
 * Walks a UI hierarchy, multiplying local scales on the way down, and asks the render device to
 * decode each enabled image's sprite at its expected pixel size.
 */
#include "engine/ui/WarmPictures.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
void Walk(const GameObject& g, Vector2 scale, RenderDevice& device) {
  // The scale is passed by value, so siblings don't affect each other. Absolute values keep
  // mirrored objects at a positive size.
  scale.x *= std::abs(g.transform()->localScale.x);
  scale.y *= std::abs(g.transform()->localScale.y);
  for (const Image* img : g.GetComponents<Image>()) {
    if (!img->enabled() || !img->sprite || !img->sprite->texture()) continue;
    const RectTransform* rt = img->rectTransform();
    if (!rt) continue;
    const Rect r = rt->rect();
    device.DecodeAhead(*img->sprite->texture(), img->sprite->rect(), r.width * scale.x, r.height * scale.y);
  }
  for (const auto& child : g.children())
    if (child->activeSelf() && !child->IsDestroyed()) Walk(*child, scale, device);
}
}  // namespace

void WarmPictures(const GameObject& root) {
  RenderSystem* rs = RenderSystem::Current();
  if (!rs || !rs->device().DecodesAhead()) return;
  // A screen canvas's scale at its default design resolution, matched by width.
  constexpr float kDesignWidth = 1080.f;
  // A screen 1620 wide gives 1.5, so a 100 wide image under a local scale of 0.5 is requested at
  // 75 pixels.
  const float pixels = float(Graphics::screenWidth()) / kDesignWidth;
  if (!(pixels > 0)) return;
  Walk(root, {pixels, pixels}, rs->device());
}

}  // namespace engine
