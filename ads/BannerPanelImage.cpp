#include "ads/BannerPanelImage.h"

#include "engine/core/Compat.h"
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
  _placed.rt = nullptr;
  Apply();
}

void BannerPanelImage::SetColor(engine::Color c) {
  _color = c;
  Apply();
}

void BannerPanelImage::SetScreenPosition(engine::Vector3 centre) {
  _centre = centre;
  _placed.rt = nullptr;
  Apply();
}

void BannerPanelImage::Apply() {
  auto* img = image();
  auto* rt = engine::RectTransform::Of(gameObject());
  if (!img || !rt) return;
  img->SetColor(_color);
  const int w = engine::Graphics::screenWidth(), h = engine::Graphics::screenHeight();
  const auto localBits = [rt] {
    return engine::BitCast<uint64_t>(engine::Vector2{rt->localPosition.x, rt->localPosition.y});
  };
  engine::Canvas* canvas = _canvas.get();
  if (_placed.rt == rt && canvas && !canvas->IsDestroyed() &&
      _canvasEpoch == engine::GameObject::hierarchyEpoch() && _placed.version == rt->layoutVersion() &&
      _placed.parent == rt->parent() && _placed.local == localBits() && _placed.w == w && _placed.h == h &&
      _placed.reference == engine::BitCast<uint64_t>(canvas->referenceResolution) &&
      _placed.match == engine::BitCast<uint32_t>(canvas->matchWidthOrHeight))
    return;
  // Screen pixels to the canvas's design pixels.
  float scale = 1;
  if (!_canvas || _canvas->IsDestroyed() || _canvasEpoch != engine::GameObject::hierarchyEpoch()) {
    _canvas = engine::Ref<engine::Canvas>(img->canvas());
    _canvasEpoch = engine::GameObject::hierarchyEpoch();
  }
  canvas = _canvas.get();
  if (canvas) scale = canvas->ScaleFor(w, h);
  if (scale <= 0) scale = 1;
  // Applied every frame: a setter lays its subtree out even when nothing changes, so only what differs is
  // set (the canvas's pass keeps the rest current).
  if (rt->anchorMin() != engine::Vector2{0, 0} || rt->anchorMax() != engine::Vector2{0, 0})
    rt->SetAnchors({0, 0}, {0, 0});
  if (rt->pivot() != engine::Vector2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
  if (const engine::Vector2 size = _size / scale; rt->sizeDelta() != size) rt->SetSizeDelta(size);
  if (const engine::Vector2 at = engine::Vector2{_centre.x, _centre.y} / scale; rt->anchoredPosition() != at)
    rt->SetAnchoredPosition(at);
  if (canvas)
    _placed = {rt,
               rt->layoutVersion(),
               rt->parent(),
               localBits(),
               w,
               h,
               engine::BitCast<uint64_t>(canvas->referenceResolution),
               engine::BitCast<uint32_t>(canvas->matchWidthOrHeight)};
  else
    _placed.rt = nullptr;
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
