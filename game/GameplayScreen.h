// The gameplay screen's layout and its registration with the screen manager.
//
// World (main camera, orthographic size 8: x in [-4.5, 4.5], y in [-8, 8]; 120 design pixels per unit):
// the blank face on the "Face" layer with its animator, the falling rectangle, score rectangle and
// controllable line of the constants below, the line drawn as a dashed guide across the play area.
// UI (1080 × 1920 design canvas): the face name and difficulty at the top, the reference picture in the
// top-left corner, the replay and settings buttons top right, the parts tray and counter at the bottom
// above the banner strip (kept free, as is the medium-rectangle area under the result card), the start
// overlay, and the win and lose panels with the captured face.
//
// While a part falls, a faint dashed outline ("TargetArea") marks the score rectangle.
//
// Object names scripts press: "TapToPlay", "Settings", "ReplayButton" (during play), "Replay" and "Home"
// (lose panel), "Next" and "Home" (win panel).
#pragma once
#include "engine/core/Math.h"

namespace engine {
class Controller;
}

namespace game {

// ---- the layout's values (world units unless said otherwise)
inline constexpr float CAMERA_SIZE = 8.f;                               // orthographic half height
inline constexpr float DESIGN_PER_UNIT = 1920.f / (2.f * CAMERA_SIZE);  // 120 design pixels per unit
// A little below the middle: the controllable line above the tallest hat then clears the top-bar cards.
inline constexpr engine::Vector2 FACE_CENTER{0.f, 0.f};
// From 3.5 below the face centre (under every chin) to 5.9 above it, under the name and difficulty badges.
inline constexpr engine::Rect FALLING_OFFSET{-4.5f, FACE_CENTER.y - 3.5f, 9.f, 9.4f};
// Clearly above the face: a part stopped right after it has crossed the line lies above the head.
inline constexpr float CONTROLLABLE_LINE = FACE_CENTER.y + 5.1f;
// The face with its hats and beards (every designed part, with a little room): a part stopped on it
// counts. Its top stays 0.6 below the controllable line, so stopping a part as soon as it may be stopped
// is a miss, and so is letting it fall below the chin; the player has to wait for the face.
inline constexpr engine::Rect SCORE_OFFSET{-2.9f, FACE_CENTER.y - 2.9f, 5.8f, 7.4f};
// The part of the view the captured picture shows (world rectangle): every blank face and the tallest
// hat, in the photo frame's proportions (0.84).
inline constexpr engine::Rect PHOTO_WORLD{-3.7f, FACE_CENTER.y - 3.55f, 7.4f, 8.8f};
inline constexpr float BOTTOM_STRIP_DESIGN = 200.f;  // banner and its panel: no controls below this

// Registers "Gameplay" with the screen manager and wires the ads facade's message popup; idempotent.
void RegisterGameplayScreens();
// The layout builder: makes the screen's objects in the active scene and returns its controller.
engine::Controller* BuildGameplayScreen();

}  // namespace game
