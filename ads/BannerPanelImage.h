// The banner background panel: the coloured rectangle the facade keeps under the banner while it is on
// screen. It lives in the "BannerBackGroundCanvas" resource (a screen-space canvas with this one image);
// the facade sizes, colours and places it in screen pixels (origin bottom left, the centre given).
// Depends on: engine/core.
#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace TavroGames::TavroAdsManager {

class BannerPanelImage : public engine::Component {
 public:
  // The panel's rectangle size in screen pixels.
  void SetSize(engine::Vector2 size) { _size = size; }
  [[nodiscard]] engine::Vector2 size() const { return _size; }
  void SetColor(engine::Color c) { _color = c; }
  [[nodiscard]] engine::Color color() const { return _color; }
  // The panel's centre in screen pixels.
  void SetScreenPosition(engine::Vector3 centre) { _centre = centre; }
  [[nodiscard]] engine::Vector3 screenPosition() const { return _centre; }
  // Screen rectangle of the panel (origin bottom left).
  [[nodiscard]] engine::Rect screenRect() const {
    return {_centre.x - _size.x / 2, _centre.y - _size.y / 2, _size.x, _size.y};
  }

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::Vector2 _size{0, 0};
  engine::Color _color = engine::Color::white();
  engine::Vector3 _centre{0, 0, 0};
};

// Builds the "BannerBackGroundCanvas" resource: a screen-space canvas holding one panel image.
engine::GameObject* BuildBannerBackGroundCanvas();

}  // namespace TavroGames::TavroAdsManager
