// Widens a camera's view once, when its object comes to life, so that a layout designed for a 1080 × 2160
// portrait screen keeps its width on other aspect ratios: with FixedCoordinate::Width the orthographic
// size is multiplied by (design aspect) / (camera aspect). NotSet and Height change nothing. Works on any
// camera; the letterboxed main camera already shows the design width and does not take it.
//
//   cameraObject->AddComponent<CameraResolutionAdaptDevices>(CameraResolutionAdaptDevices::FixedCoordinate::Width);
// Depends on: engine/render/Camera.h.
#pragma once
#include "engine/core/GameObject.h"

namespace engine {
class Camera;
}  // namespace engine

namespace Brevant::Utils {

class CameraResolutionAdaptDevices : public engine::Component {
 public:
  enum class FixedCoordinate { NotSet = 0, Width = 1, Height = 2 };
  struct ScreenSize {
    int width = 1080;
    int height = 2160;
  };

  // Settings are given here: the adaption runs as the component is added (Awake).
  explicit CameraResolutionAdaptDevices(FixedCoordinate fixedCoordinate = FixedCoordinate::NotSet)
      : _fixedCoordinate(fixedCoordinate) {}
  CameraResolutionAdaptDevices(FixedCoordinate fixedCoordinate, ScreenSize defaultScreenSize)
      : _fixedCoordinate(fixedCoordinate), _defaultScreenSize(defaultScreenSize) {}

  [[nodiscard]] FixedCoordinate fixedCoordinate() const { return _fixedCoordinate; }
  [[nodiscard]] ScreenSize defaultScreenSize() const { return _defaultScreenSize; }
  [[nodiscard]] engine::Camera* camera() const { return _cam.get(); }

 protected:
  void Awake() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  FixedCoordinate _fixedCoordinate;  // default NotSet
  ScreenSize _defaultScreenSize;     // the design resolution, default 1080 × 2160
  engine::Ref<engine::Camera> _cam;
};

}  // namespace Brevant::Utils
