/*
 * Builds the shell's common UI pieces by calling DefaultControls for the bare objects and then
 * adding sprites, tap audio and raycast settings. The button helpers work through SpriteImage and
 * Label, so a change to either also reaches the buttons' icons and captions. Icon and caption
 * proportions come from the button's size, which lets one helper serve several sizes.
 */
#include "shell/ShellUI.h"

#include "engine/resources/Resources.h"
#include "engine/ui/DefaultControls.h"
#include "shell/ButtonAudio.h"

namespace shell::ui {
namespace {
using engine::Color;
using engine::DefaultControls;
using engine::RectTransform;
using engine::Vector2;
}  // namespace

std::shared_ptr<const engine::Sprite> Sprite(const std::string& path) {
  return engine::Resources::Load<engine::Sprite>(path);
}

engine::Canvas* ScreenCanvas(const std::string& name, int sortingOrder) {
  engine::Canvas* canvas = DefaultControls::CreateCanvas(name, sortingOrder);
  canvas->gameObject()->SetActive(false);
  return canvas;
}

engine::Button* DimBackground(engine::Transform* parent, float alpha) {
  engine::Image* dim = DefaultControls::CreatePanel(parent, "Background", Color(0, 0, 0, alpha));
  auto* button = dim->gameObject()->AddComponent<engine::Button>();
  // A tap on the dim area gives no pressed flash.
  button->colors.pressedColor = Color::white();
  return button;
}

engine::Image* SpriteImage(engine::Transform* parent, const std::string& name, const std::string& spritePath,
                           Vector2 size, Vector2 position) {
  engine::Image* img = DefaultControls::CreateImage(parent, name, Color::white(), size, position);
  img->sprite = Sprite(spritePath);
  // Needs a loaded sprite as well as a zero size; when the sprite is missing there is no native
  // size to take.
  if (size == Vector2{} && img->sprite) img->SetNativeSize();
  return img;
}

engine::Text* Label(engine::Transform* parent, const std::string& name, const std::string& text, int fontSize,
                    Color color, Vector2 size, Vector2 position, engine::TextAnchor alignment, bool bold) {
  engine::Text* t =
      DefaultControls::CreateText(parent, name, text, fontSize, color, size, position, alignment);
  t->bold = bold;
  // Labels stay out of hit testing, so text never stands between a tap and the graphic below it.
  t->raycastTarget = false;
  return t;
}

engine::Button* PillButton(engine::Transform* parent, const std::string& name, const std::string& spritePath,
                           const std::string& label, Vector2 size, Vector2 position) {
  engine::Button* b = DefaultControls::CreateButton(parent, name, "", size, position);
  b->GetComponent<engine::Image>()->sprite = Sprite(spritePath);
  // The font size is 36% of the button's height, cut to a whole number: a height of 128 gives 46.
  engine::Text* t = Label(b->gameObject()->transform(), "Text", label, int(size.y * 0.36f), BUTTON_TEXT_COLOR,
                          size, {0, size.y * 0.04f}, engine::TextAnchor::MiddleCenter, true);
  RectTransform::Of(t)->Stretch(16, 0, 16, 0);
  // Has to come after Stretch, whose insets would otherwise decide the position; a height of 128
  // lifts the text by 5.12.
  RectTransform::Of(t)->SetAnchoredPosition({0, size.y * 0.04f});  // above the button's lip
  b->gameObject()->AddComponent<ButtonAudio>(true);
  return b;
}

engine::Button* IconButton(engine::Transform* parent, const std::string& name, const std::string& spritePath,
                           const std::string& iconPath, Vector2 size, Vector2 position) {
  engine::Button* b = DefaultControls::CreateButton(parent, name, "", size, position);
  b->GetComponent<engine::Image>()->sprite = Sprite(spritePath);
  // The icon takes 60% of the button's size: 124 x 124 gives 74.4 x 74.4, lifted by 4.96.
  engine::Image* icon =
      SpriteImage(b->gameObject()->transform(), "Icon", iconPath, size * 0.6f, {0, size.y * 0.04f});
  icon->raycastTarget = false;
  b->gameObject()->AddComponent<ButtonAudio>(true);
  return b;
}

}  // namespace shell::ui
