/*
 * Rescales the orthographic size of the camera on its own object once, in Awake, unless a guard
 * returns first.
 */
#include "common/utils/CameraResolutionAdaptDevices.h"

#include "engine/log/Log.h"
#include "engine/render/Camera.h"

namespace Brevant::Utils {

void CameraResolutionAdaptDevices::Awake() {
  _cam = GetComponent<engine::Camera>();
  engine::Camera* cam = _cam.get();
  if (!cam) {
    engine::Log::Error("CameraResolutionAdaptDevices on '" + name() + "' needs a Camera on the same object");
    return;
  }
  if (_fixedCoordinate != FixedCoordinate::Width || _defaultScreenSize.height <= 0) return;
  const float design =
      static_cast<float>(_defaultScreenSize.width) / static_cast<float>(_defaultScreenSize.height);
  const float aspect = cam->aspect();
  // Guards the division below. With a design aspect of 0.5 and a camera aspect of 0.4, size 5
  // becomes 6.25.
  if (aspect <= 0) return;
  // The engine's cameras are orthographic: the visible width follows the size.
  cam->orthographicSize *= design / aspect;
}

}  // namespace Brevant::Utils
