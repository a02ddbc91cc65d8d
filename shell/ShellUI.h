// Layout helpers of the shell's screens (settings, popup, offline): a screen canvas, the dimmed
// background, panels, labels and sprite buttons from the content art (assets/UI). Sizes and positions
// are design pixels of the 1080 × 1920 reference, relative to the parent's centre.
#pragma once
#include <memory>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace shell::ui {

// Canvas orders of the shell's screens: above the game screens, the offline screen above everything.
constexpr int SETTING_ORDER = 100;
constexpr int POPUP_ORDER = 200;
constexpr int CHECK_NO_INTERNET_ORDER = 300;
// The loading screen covers the screens of a load (but not the offline screen); the policy screen
// comes over the start-up scene's loading look.
constexpr int LOADING_ORDER = 250;
constexpr int POLICY_ORDER = 260;

// Colours of the shell's texts.
constexpr engine::Color TITLE_COLOR = engine::Color::FromRGBA8(255, 255, 255);
constexpr engine::Color BODY_COLOR = engine::Color::FromRGBA8(92, 54, 78);
constexpr engine::Color BUTTON_TEXT_COLOR = engine::Color::FromRGBA8(255, 255, 255);

// A UI sprite by resource path ("UI/Popup/Panel"); nullptr (one error line) when missing.
std::shared_ptr<const engine::Sprite> Sprite(const std::string& path);
// The root canvas of a screen, built inactive so the screen's components wake configured; the
// builder activates it when done.
engine::Canvas* ScreenCanvas(const std::string& name, int sortingOrder);
// A full-screen translucent black image named "Background" with a button (taps do not reach the game).
engine::Button* DimBackground(engine::Transform* parent, float alpha = 0.6f);
// An image of a sprite; a size of (0, 0) takes the sprite's own.
engine::Image* SpriteImage(engine::Transform* parent, const std::string& name, const std::string& spritePath,
                           engine::Vector2 size = {}, engine::Vector2 position = {});
engine::Text* Label(engine::Transform* parent, const std::string& name, const std::string& text, int fontSize,
                    engine::Color color, engine::Vector2 size, engine::Vector2 position = {},
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter, bool bold = false);
// A pill button of a sprite with a centred bold label child "Text"; it plays the tap sound.
engine::Button* PillButton(engine::Transform* parent, const std::string& name, const std::string& spritePath,
                           const std::string& label, engine::Vector2 size, engine::Vector2 position);
// A round button with an icon child "Icon"; it plays the tap sound.
engine::Button* IconButton(engine::Transform* parent, const std::string& name, const std::string& spritePath,
                           const std::string& iconPath, engine::Vector2 size, engine::Vector2 position);

}  // namespace shell::ui
