// The banner background panel: the coloured rectangle the facade keeps under the banner while it is on
// screen. It lives in the "BannerBackGroundCanvas" resource (a screen-space canvas with this one image,
// drawn just below the mediation stand-in's banners); the facade sizes, colours and places it in screen
// pixels (origin bottom left, the centre given), and the panel keeps its image there as the screen
// changes size.
// Depends on: engine/core, engine/ui.
#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Canvas;
class Image;
}  // namespace engine

namespace TavroGames::TavroAdsManager {

class BannerPanelImage : public engine::Component {
 public:
  static constexpr int SORTING_ORDER = 31900;  // under the stand-in's banner views (32000)

  // The panel's rectangle size in screen pixels.
  void SetSize(engine::Vector2 size);
  [[nodiscard]] engine::Vector2 size() const { return _size; }
  void SetColor(engine::Color c);
  [[nodiscard]] engine::Color color() const { return _color; }
  // The panel's centre in screen pixels.
  void SetScreenPosition(engine::Vector3 centre);
  [[nodiscard]] engine::Vector3 screenPosition() const { return _centre; }
  // Screen rectangle of the panel (origin bottom left).
  [[nodiscard]] engine::Rect screenRect() const {
    return {_centre.x - _size.x / 2, _centre.y - _size.y / 2, _size.x, _size.y};
  }
  // The drawn image (nullptr without the UI layer).
  [[nodiscard]] engine::Image* image() const;

 protected:
  void LateUpdate() override { Apply(); }

 private:
  void Apply();
  engine::Vector2 _size{0, 0};
  engine::Color _color = engine::Color::white();
  engine::Vector3 _centre{0, 0, 0};
  // The image and its canvas, looked up again when gone or when the hierarchy changed: Apply runs every
  // frame, and the searches were most of its cost.
  mutable engine::Ref<engine::Image> _image;
  engine::Ref<engine::Canvas> _canvas;
  uint64_t _canvasEpoch = 0;
};

// Builds the "BannerBackGroundCanvas" resource: a screen-space canvas holding one panel image.
engine::GameObject* BuildBannerBackGroundCanvas();

}  // namespace TavroGames::TavroAdsManager
