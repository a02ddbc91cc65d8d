// UI graphics: the base Graphic (colour with alpha, raycast target, a tint multiplier for selectables),
// Image (a sprite or a flat colour; simple, or filled along one axis by fillAmount) and RawImage (any
// texture, a render texture included). Graphics draw their RectTransform's rectangle.
#pragma once
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Tintable.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Sprite.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;

// What a graphic draws with in the UI pass.
struct UIDrawContext {
  RenderDevice& device;
  int screenHeight;  // to turn y-up screen coordinates into the device's y-down ones
  float alpha = 1;   // from canvas groups
};

class Graphic : public Component, public Tintable {
 public:
  Graphic() { _kindBits |= KIND_GRAPHIC; }
  bool raycastTarget = true;  // hit by the event system's raycast

  [[nodiscard]] Color color() const override { return _color; }
  void SetColor(Color c) override { _color = c; }
  // Multiplier applied on top of color (a selectable's pressed or disabled tint). Default white.
  [[nodiscard]] Color tint() const { return _tint; }
  void SetTint(Color c) { _tint = c; }
  [[nodiscard]] RectTransform* rectTransform() const { return RectTransform::Of(gameObject()); }
  // The nearest canvas above (or on) the object.
  [[nodiscard]] Canvas* canvas() const;

  // Whether a screen point lies in the graphic's rectangle.
  [[nodiscard]] virtual bool HitTest(Vector2 screenPoint) const;
  virtual void DrawUI(UIDrawContext& ctx) = 0;

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }
  // Draws part of a texture (nullptr: flat colour) over a rectangle in the object's local space.
  void DrawLocalRect(UIDrawContext& ctx, const Rect& local, const Texture* texture, const Rect& source,
                     Color color) const;
  [[nodiscard]] Color FinalColor(const UIDrawContext& ctx) const;
  Color _color = Color::white();
  Color _tint = Color::white();
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical };

class Image : public Graphic {
 public:
  std::shared_ptr<const Sprite> sprite;  // nullptr: a flat colour
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;           // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top
  bool preserveAspect = false;  // fit the sprite inside the rectangle, keeping its proportions

  [[nodiscard]] float fillAmount() const { return _fillAmount; }
  void SetFillAmount(float amount) { _fillAmount = Mathf::Clamp01(amount); }  // default 1
  // Sizes the rectangle to the sprite's pixels.
  void SetNativeSize();

  void DrawUI(UIDrawContext& ctx) override;

 private:
  float _fillAmount = 1.f;
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<const Texture> texture;  // nullptr: a flat colour
  Rect uvRect{0, 0, 1, 1};                 // part of the texture shown, normalised, origin bottom left

  void DrawUI(UIDrawContext& ctx) override;
};

}  // namespace engine
