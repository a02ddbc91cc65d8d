// Keeps a panel of a UI canvas inside the device's safe area, and tells listeners when the screen's
// resolution or orientation changes. Sits on an object with a Canvas; `safeAreaTransform` is the panel to
// fit (a stretched panel with zero offsets then covers exactly the safe area).
//
// Every live resizer is listed in `helpers`; only the first watches the screen each frame (orientation on
// mobile platforms, the safe area, the resolution) and refits every listed panel when the safe area moves.
// The screen snapshot is process-wide (reset with the process state). Main thread only.
//
//   auto* r = canvas->gameObject()->AddComponent<CanvasSafeAreaResizer>(RectTransform::Of(panel));
// Depends on: engine/ui (Canvas, RectTransform), engine/render/Graphics.h.
#pragma once
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/render/Graphics.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class Canvas;
}  // namespace engine

namespace Brevant::Utils {

class CanvasSafeAreaResizer : public engine::Component {
 public:
  // The panel must be given here to be fitted when the resizer comes to life (Awake runs on adding).
  explicit CanvasSafeAreaResizer(engine::RectTransform* safeArea = nullptr) : safeAreaTransform(safeArea) {}

  engine::RectRef safeAreaTransform;  // the panel to fit; none: nothing is fitted

  // Raised on a resolution or orientation change; it does not refit panels by itself.
  static engine::Event<> OnResolutionOrOrientationChanged;

  // Whether orientation changes are watched: mobile platforms (Android) by default.
  static bool watchOrientation;

  // Every live resizer in order of creation.
  static const std::vector<CanvasSafeAreaResizer*>& helpers();
  // The screen as last seen (before the first resizer: landscape-left, (0, 0), an empty rectangle).
  static engine::ScreenOrientation lastOrientation();
  static engine::Vector2 lastResolution();
  static engine::Rect lastSafeArea();

  // The editor's default panel: the first child's rectangle (none without children).
  void Reset();
  // Sets the panel's anchors to the safe area as fractions of the canvas's pixel rectangle.
  void ApplySafeArea();

  [[nodiscard]] engine::Canvas* canvas() const { return _canvas.get(); }
  [[nodiscard]] engine::RectTransform* rectTransform() const { return _rectTransform.get(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Canvas> _canvas;
  engine::RectRef _rectTransform;
};

}  // namespace Brevant::Utils
