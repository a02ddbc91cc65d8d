/*
 * Answers questions about the screen from the current render system's device, or from fallback
 * values while there is none. Size is asked for on each call, so it follows a resize, and an
 * override of safe area or orientation wins over what the size implies.
 */
#include "engine/render/Graphics.h"

#include "engine/core/Statics.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {
int fallbackW = Graphics::ReferenceWidth, fallbackH = Graphics::ReferenceHeight;
std::optional<Rect> safeAreaOverride;
std::optional<ScreenOrientation> orientationOverride;
}  // namespace

FACEDROP_ON_RESET(Graphics) {
  fallbackW = Graphics::ReferenceWidth;
  fallbackH = Graphics::ReferenceHeight;
  safeAreaOverride.reset();
  orientationOverride.reset();
}

int Graphics::screenWidth() {
  RenderSystem* rs = RenderSystem::Current();
  return rs ? rs->device().ScreenRect().w : fallbackW;
}

int Graphics::screenHeight() {
  RenderSystem* rs = RenderSystem::Current();
  return rs ? rs->device().ScreenRect().h : fallbackH;
}

float Graphics::dpi() {
  RenderSystem* rs = RenderSystem::Current();
  return rs ? rs->device().Dpi() : 96.f;
}

Rect Graphics::safeArea() {
  if (safeAreaOverride) return *safeAreaOverride;
  return Rect(0, 0, float(screenWidth()), float(screenHeight()));
}

void Graphics::SetSafeArea(std::optional<Rect> area) { safeAreaOverride = area; }

ScreenOrientation Graphics::orientation() {
  if (orientationOverride) return *orientationOverride;
  // A square screen counts as Portrait. PortraitUpsideDown and LandscapeRight are returned only
  // when set through SetOrientation.
  return screenHeight() >= screenWidth() ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}

void Graphics::SetOrientation(std::optional<ScreenOrientation> o) { orientationOverride = o; }

void Graphics::SetFallbackScreenSize(int width, int height) {
  // Zero or negative sizes become 1, so dividing by the fallback size stays defined.
  fallbackW = std::max(1, width);
  fallbackH = std::max(1, height);
}

}  // namespace engine
