/*
 * Builds ready-made UI objects in code, from a bare canvas up to a scroll view. Each builder
 * creates an object under the given parent, sets its rectangle, adds the components and returns
 * the main one, so callers can adjust it further. The composite controls call the simple builders
 * for their parts, then override anchors and sizes and hand the parts to the controlling
 * component. Parts are created back to front, because siblings draw in order and the hit test
 * walks them in reverse.
 */
#include "engine/ui/DefaultControls.h"

namespace engine {
namespace {
// Installs the factory before every CreateUI call, so it does not matter which control is built
// first. The callers use the new object's RectTransform without a null check.
GameObject* Make(Transform* parent, const std::string& name) {
  RectTransform::InstallFactory();
  return GameObject::CreateUI(name, parent);
}

RectTransform* Place(GameObject* g, Vector2 size, Vector2 position) {
  RectTransform* rt = RectTransform::Of(g);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}
}  // namespace

// No size is set here: a root canvas is driven to cover the screen at layout. Setting the order
// after AddComponent is fine, since the sorted root list is checked again on each use.
Canvas* DefaultControls::CreateCanvas(const std::string& name, int sortingOrder, Transform* parent) {
  GameObject* g = Make(parent, name);
  auto* c = g->AddComponent<Canvas>();
  c->sortingOrder = sortingOrder;
  return c;
}

Image* DefaultControls::CreatePanel(Transform* parent, const std::string& name, Color color) {
  GameObject* g = Make(parent, name);
  RectTransform::Of(g)->Stretch();
  auto* img = g->AddComponent<Image>();
  img->SetColor(color);
  return img;
}

Image* DefaultControls::CreateImage(Transform* parent, const std::string& name, Color color, Vector2 size,
                                    Vector2 position) {
  GameObject* g = Make(parent, name);
  Place(g, size, position);
  auto* img = g->AddComponent<Image>();
  img->SetColor(color);
  return img;
}

RawImage* DefaultControls::CreateRawImage(Transform* parent, const std::string& name, Vector2 size,
                                          Vector2 position) {
  GameObject* g = Make(parent, name);
  Place(g, size, position);
  return g->AddComponent<RawImage>();
}

Text* DefaultControls::CreateText(Transform* parent, const std::string& name, const std::string& text,
                                  int fontSize, Color color, Vector2 size, Vector2 position,
                                  TextAnchor alignment) {
  GameObject* g = Make(parent, name);
  Place(g, size, position);
  auto* t = g->AddComponent<Text>(text);
  t->fontSize = fontSize;
  t->SetColor(color);
  t->alignment = alignment;
  return t;
}

Button* DefaultControls::CreateButton(Transform* parent, const std::string& name, const std::string& label,
                                      Vector2 size, Vector2 position, Color background) {
  GameObject* g = Make(parent, name);
  Place(g, size, position);
  g->AddComponent<Image>()->SetColor(background);
  auto* b = g->AddComponent<Button>();
  if (!label.empty()) {
    // The font size is 45% of the button's height, truncated: a height of 90 gives 40.5, so 40.
    Text* t = CreateText(g->transform(), "Text", label, static_cast<int>(size.y * 0.45f),
                         Color::FromRGBA8(50, 50, 50), size);
    RectTransform::Of(t)->Stretch();
    // The label lies over the button's image and would be met first by the hit test; switched off,
    // it lets the press reach that image.
    t->raycastTarget = false;
  }
  return b;
}

Toggle* DefaultControls::CreateToggle(Transform* parent, const std::string& name, const std::string& label,
                                      Vector2 size, Vector2 position) {
  GameObject* g = Make(parent, name);
  Place(g, size, position);
  auto* toggle = g->AddComponent<Toggle>();
  // The box is a square as high as the control, and the other measures follow from it. At 400 × 80
  // the box is 80 and the checkmark 48; the label starts at 100 and is 300 wide, ending at the
  // right edge. The width must exceed 1.25 times the height to leave the label room.
  const float box = size.y;
  Image* bg = CreateImage(g->transform(), "Background", Color::white(), {box, box});
  RectTransform* bgRt = RectTransform::Of(bg);
  bgRt->SetAnchors({0, 0.5f}, {0, 0.5f});
  bgRt->SetAnchoredPosition({box / 2, 0});
  Image* check = CreateImage(bg->gameObject()->transform(), "Checkmark", Color::FromRGBA8(40, 160, 70),
                             {box * 0.6f, box * 0.6f});
  check->raycastTarget = false;
  toggle->targetGraphic = Ref<Graphic>(bg);
  toggle->graphic = Ref<Graphic>(check);
  if (!label.empty()) {
    Text* t =
        CreateText(g->transform(), "Label", label, static_cast<int>(box * 0.6f), Color::FromRGBA8(50, 50, 50),
                   {size.x - box * 1.25f, box}, {}, TextAnchor::MiddleLeft);
    RectTransform* rt = RectTransform::Of(t);
    rt->SetAnchors({0, 0.5f}, {0, 0.5f});
    rt->SetPivot({0, 0.5f});
    // Measured from the left-edge anchor to the left pivot, so it is the label's start: the box
    // plus a gap of a quarter box.
    rt->SetAnchoredPosition({box * 1.25f, 0});
    t->raycastTarget = false;
  }
  return toggle;
}

Slider* DefaultControls::CreateSlider(Transform* parent, const std::string& name, Vector2 size,
                                      Vector2 position) {
  GameObject* g = Make(parent, name);
  Place(g, size, position);
  auto* slider = g->AddComponent<Slider>();
  Image* bg = CreatePanel(g->transform(), "Background", Color::FromRGBA8(200, 200, 200));
  // Insets of 30% at top and bottom leave a bar 40% as high as the control: 20 of 50. The fill
  // area below uses the same insets, so the fill covers the bar exactly in height.
  RectTransform::Of(bg)->Stretch(0, size.y * 0.3f, 0, size.y * 0.3f);

  GameObject* fillArea = Make(g->transform(), "Fill Area");
  RectTransform::Of(fillArea)->Stretch(0, size.y * 0.3f, 0, size.y * 0.3f);
  Image* fill = CreatePanel(fillArea->transform(), "Fill", Color::FromRGBA8(70, 140, 230));
  // Presses on the filled part go through to the background behind it.
  fill->raycastTarget = false;

  GameObject* handleArea = Make(g->transform(), "Handle Slide Area");
  RectTransform::Of(handleArea)->Stretch();
  Image* handle = CreateImage(handleArea->transform(), "Handle", Color::white(), {size.y, size.y});
  RectTransform* hrt = RectTransform::Of(handle);
  hrt->SetAnchors({0, 0}, {0, 1});
  // With the anchors stretched vertically, the height here is added to the parent's. Keeping the
  // square size from CreateImage would make the handle twice as high as the slider, so only the
  // width stays.
  hrt->SetSizeDelta({size.y, 0});

  slider->fillRect = RectTransform::Of(fill);
  slider->handleRect = hrt;
  slider->targetGraphic = Ref<Graphic>(handle);
  slider->SetValue(0, false);
  return slider;
}

ScrollRect* DefaultControls::CreateScrollView(Transform* parent, const std::string& name, Vector2 size,
                                              Vector2 cell, int columns, Vector2 position) {
  GameObject* g = Make(parent, name);
  Place(g, size, position);
  auto* scroll = g->AddComponent<ScrollRect>();
  // The viewport's (clear) image is what a drag on empty space hits.
  Image* view = CreatePanel(g->transform(), "Viewport", Color::clear());
  view->gameObject()->AddComponent<RectMask2D>();
  GameObject* content = Make(view->gameObject()->transform(), "Content");
  RectTransform* crt = RectTransform::Of(content);
  // Anchored along the viewport's top edge with the pivot there too: the width follows the
  // viewport, and a change of height extends the content downwards while its top stays put.
  crt->SetAnchors({0, 1}, {1, 1});
  crt->SetPivot({0.5f, 1});
  crt->SetSizeDelta({0, 0});
  crt->SetAnchoredPosition({0, 0});
  auto* grid = content->AddComponent<GridLayoutGroup>();
  grid->cellSize = cell;
  grid->constraintCount = columns;
  grid->fitHeight = true;
  scroll->viewport = RectTransform::Of(view);
  scroll->content = crt;
  return scroll;
}

}  // namespace engine
