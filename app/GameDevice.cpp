/*
 * Turns scripted touches, given in design coordinates, into injected input at screen pixels, and
 * turns hit-test results back into design coordinates. A press picks a finger or the mouse, and
 * the stored finger id keeps the following moves and the release on the same pointer, so the calls
 * must run down, move, up.
 */
#include "app/GameDevice.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UIQuery.h"

namespace facedrop_app {
using engine::Vector2;

Vector2 GameDevice::DesignToScreen(Vector2 d) {
  // Each axis scales on its own: with a 1080 × 1920 reference and a 540 × 960 screen, (540, 960)
  // maps to (270, 480).
  return {d.x * float(engine::Graphics::screenWidth()) / float(engine::Graphics::ReferenceWidth),
          d.y * float(engine::Graphics::screenHeight()) / float(engine::Graphics::ReferenceHeight)};
}

Vector2 GameDevice::ScreenToDesign(Vector2 s) {
  return {s.x * float(engine::Graphics::ReferenceWidth) / float(engine::Graphics::screenWidth()),
          s.y * float(engine::Graphics::ReferenceHeight) / float(engine::Graphics::screenHeight())};
}

void GameDevice::TouchDown(Vector2 design) {
  const Vector2 p = DesignToScreen(design);
  if (engine::Input::touchSupported()) {
    _finger = engine::InputInjector::FreeFingerId();
    engine::InputInjector::TouchDown(_finger, p);
  } else {
    engine::InputInjector::MouseMove(p);
    engine::InputInjector::MouseDown(p);
  }
}

void GameDevice::TouchMove(Vector2 design) {
  const Vector2 p = DesignToScreen(design);
  // A negative id means no finger is down, so the mouse carries the move.
  if (_finger >= 0)
    engine::InputInjector::TouchMove(_finger, p);
  else
    engine::InputInjector::MouseMove(p);
}

void GameDevice::TouchUp(Vector2 design) {
  const Vector2 p = DesignToScreen(design);
  if (_finger >= 0) {
    engine::InputInjector::TouchUp(_finger, p);
    // Forgetting the finger sends later moves to the mouse until the next touch.
    _finger = -1;
  } else {
    engine::InputInjector::MouseUp(p);
  }
}

void GameDevice::KeyBack() {
  engine::InputInjector::KeyDown(engine::KeyCode::Escape);
  engine::InputInjector::KeyUp(engine::KeyCode::Escape);
}

std::optional<Vector2> GameDevice::PressTarget(const std::string& name, std::string* why) {
  // Converted back because the caller gets design coordinates, which TouchDown scales to pixels
  // again.
  if (auto p = engine::PressablePoint(name, why)) return ScreenToDesign(*p);
  return std::nullopt;
}

bool GameDevice::Screenshot(const std::string& path, std::string* why) {
  engine::RenderSystem* r = engine::RenderSystem::Current();
  if (!r) {
    *why = "no renderer";
    return false;
  }
  return r->Screenshot(path, why);
}

}  // namespace facedrop_app
