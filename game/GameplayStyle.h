// The gameplay screen's look: colours and the art it uses, shared by its layout and its HUD.
#pragma once
#include "engine/core/Math.h"

namespace game::style {

inline constexpr engine::Color INK = engine::Color::FromRGBA8(61, 44, 90);         // text on light art
inline constexpr engine::Color INK_SOFT = engine::Color::FromRGBA8(110, 96, 140);  // secondary text
inline constexpr engine::Color GREEN = engine::Color::FromRGBA8(76, 185, 68);
inline constexpr engine::Color RED = engine::Color::FromRGBA8(232, 80, 80);
inline constexpr engine::Color GOLD = engine::Color::FromRGBA8(255, 196, 46);
inline constexpr engine::Color TILE_IDLE = engine::Color::FromRGBA8(255, 255, 255, 150);
inline constexpr engine::Color TILE_CURRENT = engine::Color::FromRGBA8(255, 236, 150, 255);
inline constexpr engine::Color TILE_RIGHT = engine::Color::FromRGBA8(214, 246, 206, 255);
inline constexpr engine::Color TILE_WRONG = engine::Color::FromRGBA8(255, 214, 214, 255);
inline constexpr engine::Color DIM = engine::Color(0.08f, 0.05f, 0.16f, 0.62f);

}  // namespace game::style
