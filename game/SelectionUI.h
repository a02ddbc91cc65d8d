// Layout values shared by the selection screens (face list, difficulty, challenge list) and the face
// element's template: sizes in design pixels of the 1080 × 1920 reference, colours, and the strips kept
// free for advertising.
#pragma once
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {
class Text;
}  // namespace engine

namespace game::selection_ui {

// Canvas order of the game screens: below the shell's popups (100 and up).
constexpr int SCREEN_ORDER = 0;

// A face card (the element's own size, also the grid cell of both lists).
constexpr engine::Vector2 CARD_SIZE{440.f, 540.f};
constexpr engine::Vector2 GRID_SPACING{56.f, 44.f};
constexpr int GRID_COLUMNS = 2;
// The square the face picture is fitted in on a card.
constexpr float CARD_PICTURE = 300.f;

// The bottom strip where the banner and its background panel sit (a 50-pixel banner plus its border
// at the sandbox's density, on windows down to half the design size), kept free of controls.
constexpr float BANNER_STRIP = 230.f;
// The medium rectangle's area at the bottom centre (300 × 250 at density 1, on the same windows).
constexpr engine::Vector2 MREC_AREA{640.f, 540.f};

// Label colours of the card styles (HTML colours, for FaceElement::SetTextModeColor).
constexpr const char* TEXT_NORMAL = "#5C364E";
constexpr const char* TEXT_HOT = "#C8402A";
constexpr const char* TEXT_REWARD = "#9A6A10";
constexpr const char* TEXT_CHALLENGE = "#5B3A9E";

constexpr engine::Color TITLE_COLOR = engine::Color::FromRGBA8(255, 255, 255);
constexpr engine::Color SUBTITLE_COLOR = engine::Color::FromRGBA8(110, 62, 96);

// Fades a label's alpha from 0 to `to` over `seconds` of game time (the tween ends with the label).
engine::Tween FadeInText(engine::Text* text, float to, float seconds);

// Keeps its object over a target object (its centre plus an offset in design pixels), after the
// frame's layout: the hint hand over the first face of a scrolling list, which it must not join.
class FollowTarget : public engine::Component {
 public:
  std::function<engine::GameObject*()> target;  // asked every frame; nullptr: stay put
  engine::Vector2 offset;                       // design pixels

 protected:
  void LateUpdate() override;
};

// A gentle endless bob of its object (up and down by `height` design pixels, on real time) while it
// is active: the hint hands.
class HandBob : public engine::Component {
 public:
  float height = 28.f;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::Tween _bob;
  engine::Vector2 _base;
  bool _hasBase = false;
};

}  // namespace game::selection_ui
