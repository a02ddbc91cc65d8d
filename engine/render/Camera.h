// Orthographic cameras. A camera sees orthographicSize world units above and below its position, and
// as far to the sides as its target's aspect allows: at the 1080 × 1920 design reference the main
// camera (size 9.6) shows x in [-5.4, 5.4] and y in [-9.6, 9.6]. It draws the renderers whose layer is
// in its culling mask into the screen, or into its target texture; cameras draw in ascending depth.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Layers.h"
#include "engine/render/Texture.h"

namespace engine {

enum class CameraClearFlags {
  SolidColor,  // fill with backgroundColor first
  Nothing,     // draw over what the target holds
};

class Camera : public Component {
 public:
  float orthographicSize = 9.6f;           // half the visible height, world units
  Color backgroundColor = Color::black();  // used with SolidColor
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  LayerMask cullingMask = Layers::Everything;    // layers drawn
  float depth = 0;                               // lower draws first; ties by creation order
  std::shared_ptr<RenderTexture> targetTexture;  // nullptr: the screen

  // Target size in pixels (the texture's, or the screen's).
  [[nodiscard]] int pixelWidth() const;
  [[nodiscard]] int pixelHeight() const;
  [[nodiscard]] float aspect() const;  // width / height
  // The world rectangle the camera sees.
  [[nodiscard]] Rect ViewRect() const;
  // World ↔ target pixels, origin bottom left, y up; z passes through.
  [[nodiscard]] Vector3 WorldToScreenPoint(Vector3 world) const;
  [[nodiscard]] Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // Draws now into the target (what a capture does); needs a render system.
  void Render();

  // The first enabled camera tagged "MainCamera", else the first enabled camera that draws to the
  // screen; nullptr when none.
  static Camera* main();
  // Enabled cameras on active objects in drawing order (depth, then creation).
  static std::vector<Camera*> allCameras();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  uint64_t _serial = 0;
};

}  // namespace engine
