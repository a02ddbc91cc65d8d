/*
 * Runs one pump per input event of the world, which sets the screen size, polls input and passes
 * on touches, mouse button, wheel and back key in that order, keeping nothing between frames.
 */
#include "engine/ui/InputBridge.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"
#include "engine/screens/ScreenManager.h"
#include "engine/ui/EventSystem.h"

namespace engine {
namespace {
PointerPhase ToPointer(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return PointerPhase::Began;
    case TouchPhase::Moved:
      return PointerPhase::Moved;
    case TouchPhase::Stationary:
      return PointerPhase::Stationary;
    case TouchPhase::Ended:
      return PointerPhase::Ended;
    case TouchPhase::Canceled:
      return PointerPhase::Canceled;
  }
  // Reached only by a value outside the listed phases, which then counts as cancelled.
  return PointerPhase::Canceled;
}
constexpr int kMousePointer = -1;
}  // namespace

Subscription UIInputBridge::Install(World& world) {
  return world.onInput.Add([] { Pump(); });
}

void UIInputBridge::Pump() {
  // Input reports screen pixels of the surface the game is drawn on.
  Screen::SetSize(Graphics::screenWidth(), Graphics::screenHeight());
  Input::Poll();  // idempotent within a frame
  for (const Touch& t : Input::touches()) EventSystem::Feed(t.fingerId, t.position, ToPointer(t.phase));
  const Vector2 mouse = Input::mousePosition();
  // At most one mouse button event is fed per frame, with the press tested first; a held button
  // feeds Moved even when the mouse stands still.
  if (Input::GetMouseButtonDown(0))
    EventSystem::Feed(kMousePointer, mouse, PointerPhase::Began);
  else if (Input::GetMouseButtonUp(0))
    EventSystem::Feed(kMousePointer, mouse, PointerPhase::Ended);
  else if (Input::GetMouseButton(0))
    EventSystem::Feed(kMousePointer, mouse, PointerPhase::Moved);
  if (const Vector2 wheel = Input::mouseScrollDelta(); wheel.x != 0 || wheel.y != 0)
    EventSystem::FeedScroll(wheel, mouse);
  if (Input::GetKeyDown(KeyCode::Escape)) ScreenManager::OnKeyBack();
}

}  // namespace engine
