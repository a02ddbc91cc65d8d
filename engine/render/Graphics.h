// The screen as the game sees it: size in pixels (the letterboxed game area of the window, or the
// headless surface), density and safe area. Screen coordinates have their origin at the bottom left,
// y up. Without a render system the size is a fallback (the 1080 × 1920 design reference).
#pragma once
#include <optional>

#include "engine/core/Math.h"

namespace engine {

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
  // Screen size used when no render system exists. Default 1080 × 1920.
  static void SetFallbackScreenSize(int width, int height);
};

}  // namespace engine
