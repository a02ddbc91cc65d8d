// Builders of the standard UI controls with their usual children, in the style of a UI toolkit's
// "create" menu: a canvas, panels, images, labels, buttons, toggles, sliders and a vertical scroll
// view with a grid content. Sizes and positions are design pixels (1080 × 1920 reference); objects are
// on the "UI" layer. Screens build their layouts from these and then adjust.
#pragma once
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

class DefaultControls {
 public:
  // A root canvas covering the screen.
  static Canvas* CreateCanvas(const std::string& name = "Canvas", int sortingOrder = 0,
                              Transform* parent = nullptr);
  // A flat-colour image stretched over its parent.
  static Image* CreatePanel(Transform* parent, const std::string& name, Color color);
  // A centred-anchored image of `size` at `position` (relative to the parent's centre).
  static Image* CreateImage(Transform* parent, const std::string& name, Color color, Vector2 size,
                            Vector2 position = {});
  static RawImage* CreateRawImage(Transform* parent, const std::string& name, Vector2 size,
                                  Vector2 position = {});
  static Text* CreateText(Transform* parent, const std::string& name, const std::string& text, int fontSize,
                          Color color, Vector2 size, Vector2 position = {},
                          TextAnchor alignment = TextAnchor::MiddleCenter);
  // A button: an image with a centred label child ("Text").
  static Button* CreateButton(Transform* parent, const std::string& name, const std::string& label,
                              Vector2 size, Vector2 position = {}, Color background = Color::white());
  // A toggle: a box ("Background") with a check mark ("Checkmark") and a label ("Label") to its right.
  static Toggle* CreateToggle(Transform* parent, const std::string& name, const std::string& label,
                              Vector2 size, Vector2 position = {});
  // A horizontal slider: "Background", "Fill Area/Fill" and "Handle Slide Area/Handle".
  static Slider* CreateSlider(Transform* parent, const std::string& name, Vector2 size,
                              Vector2 position = {});
  // A vertical scroll view: "Viewport" (clipping) holding "Content" (top-anchored, grows with a grid of
  // `cell`-sized cells in `columns` columns).
  static ScrollRect* CreateScrollView(Transform* parent, const std::string& name, Vector2 size, Vector2 cell,
                                      int columns, Vector2 position = {});
};

}  // namespace engine
