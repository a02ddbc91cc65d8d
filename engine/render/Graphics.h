// The screen as the game sees it: size in pixels (the letterboxed game area of the window, or the
// headless surface), density and safe area. Screen coordinates have their origin at the bottom left,
// y up. Without a render system the size is a fallback (the 1080 × 1920 design reference).
#pragma once
#include <optional>

#include "engine/core/Math.h"

namespace engine {

enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

class Graphics {
 public:
  static constexpr int ReferenceWidth = 1080;  // the portrait design reference
  static constexpr int ReferenceHeight = 1920;

  [[nodiscard]] static int screenWidth();
  [[nodiscard]] static int screenHeight();
  [[nodiscard]] static float dpi();
  // The part of the screen free of notches and system bars (the whole screen on the desktop), unless set.
  [[nodiscard]] static Rect safeArea();
  static void SetSafeArea(std::optional<Rect> area);  // nullopt: the whole screen
  // The device's orientation, unless set: Portrait when the screen is at least as tall as it is wide,
  // else LandscapeLeft (a rotated phone's window turns with it).
  [[nodiscard]] static ScreenOrientation orientation();
  static void SetOrientation(std::optional<ScreenOrientation> orientation);  // nullopt: from the size
  // Screen size used when no render system exists. Default 1080 × 1920.
  static void SetFallbackScreenSize(int width, int height);
};

}  // namespace engine
