#include "ads/BannerPanelImage.h"

#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"

namespace TavroGames::TavroAdsManager {

engine::Image* BannerPanelImage::image() const {
  engine::Image* img = _image.get();
  if (!img || img->IsDestroyed()) {
    img = GetComponent<engine::Image>();
    _image = engine::Ref<engine::Image>(img);
  }
  return img;
}

void BannerPanelImage::SetSize(engine::Vector2 size) {
  _size = size;
  Apply();
}

void BannerPanelImage::SetColor(engine::Color c) {
  _color = c;
  Apply();
}

void BannerPanelImage::SetScreenPosition(engine::Vector3 centre) {
  _centre = centre;
  Apply();
}

void BannerPanelImage::Apply() {
  auto* img = image();
  auto* rt = engine::RectTransform::Of(gameObject());
  if (!img || !rt) return;
  img->SetColor(_color);
  // Screen pixels to the canvas's design pixels.
  float scale = 1;
  if (!_canvas || _canvas->IsDestroyed() || _canvasEpoch != engine::GameObject::hierarchyEpoch()) {
    _canvas = engine::Ref<engine::Canvas>(img->canvas());
    _canvasEpoch = engine::GameObject::hierarchyEpoch();
  }
  if (auto* canvas = _canvas.get())
    scale = canvas->ScaleFor(engine::Graphics::screenWidth(), engine::Graphics::screenHeight());
  if (scale <= 0) scale = 1;
  // Applied every frame: a setter lays its subtree out even when nothing changes, so only what differs is
  // set (the canvas's pass keeps the rest current).
  if (rt->anchorMin() != engine::Vector2{0, 0} || rt->anchorMax() != engine::Vector2{0, 0})
    rt->SetAnchors({0, 0}, {0, 0});
  if (rt->pivot() != engine::Vector2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
  if (const engine::Vector2 size = _size / scale; rt->sizeDelta() != size) rt->SetSizeDelta(size);
  if (const engine::Vector2 at = engine::Vector2{_centre.x, _centre.y} / scale; rt->anchoredPosition() != at)
    rt->SetAnchoredPosition(at);
}

engine::GameObject* BuildBannerBackGroundCanvas() {
  engine::Canvas* canvas =
      engine::DefaultControls::CreateCanvas("BannerBackGroundCanvas", BannerPanelImage::SORTING_ORDER);
  engine::Image* image = engine::DefaultControls::CreateImage(canvas->transform(), "BannerBackGround",
                                                              engine::Color::white(), {0, 0});
  image->raycastTarget = false;  // a backdrop: taps go to the banner or through
  image->gameObject()->AddComponent<BannerPanelImage>();
  return canvas->gameObject();
}

}  // namespace TavroGames::TavroAdsManager
