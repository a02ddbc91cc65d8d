// The UI event system: the hit test (topmost graphic first, filtered by a layer mask) and pointer
// dispatch. Input feeds it one call per pointer per frame (mouse and touch through the same path:
// mouse as pointer -1, touches by finger id); the event system runs a small state machine per pointer:
//
//   Began  → hit test; the widget under it that handles presses takes the press (OnPointerDown) and,
//            if one above handles drags, that one is told a drag may start. Only one widget is active
//            at a time: while another pointer holds one, a new press takes nothing.
//   Moved  → past the drag threshold (10 design pixels; none for widgets that ask for none) the drag
//            begins; a drag taken by another object than the pressed one cancels the press (so a
//            scroll view's drag cancels a button's click); dragging moves on every Moved.
//   Ended  → the press is released (OnPointerUp); the click (OnPointerClick) fires only if the
//            release is over the widget that took the press and the press was not cancelled.
//   Canceled → released, no click.
//
// Handlers run on the main thread inside the feed call; one that throws is logged and the rest go on.
#pragma once
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Layers.h"

namespace engine {

class Graphic;

enum class PointerPhase { Began, Moved, Stationary, Ended, Canceled };

struct PointerEventData {
  int pointerId = 0;
  Vector2 position;  // screen pixels, origin bottom left
  Vector2 delta;     // since the previous feed of this pointer
  Vector2 pressPosition;
  Vector2 scrollDelta;                          // wheel notches (y > 0: away from the user)
  GameObject* pointerCurrentRaycast = nullptr;  // topmost hit now (may be nullptr)
  GameObject* pointerPress = nullptr;           // the object that took the press
  bool dragging = false;
  bool useDragThreshold = true;  // a potential-drag handler may clear it (sliders)
  bool eligibleForClick = false;
};

// Handler interfaces: a component implements the ones it wants. The event goes to the first component
// implementing it on the hit object or its nearest ancestor (enabled, on an active object).
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IScrollHandler {
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  int sortingOrder = 0;  // of its canvas
  int depth = 0;         // drawing index within its canvas (higher is on top)
};

class EventSystem {
 public:
  // Every UI graphic under the screen point whose object's layer is in the mask, topmost first.
  // Graphics that are not raycast targets, or under a canvas group that does not block raycasts, or
  // clipped away at that point, are not hit.
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint, LayerMask layerMask = Layers::Everything);
  // The first of RaycastAll's answer (the topmost graphic hit), or nullopt; stops at the first hit, so
  // its depth is not counted (-1).
  static std::optional<RaycastResult> RaycastTop(Vector2 screenPoint,
                                                 LayerMask layerMask = Layers::Everything);
  // Whether any UI graphic is under the screen point.
  static bool IsPointerOverUI(Vector2 screenPoint, LayerMask layerMask = Layers::Everything);
  // Whether the pointer's last fed position is over the UI (false for an unknown pointer).
  static bool IsPointerOverUI(int pointerId);

  // One pointer's state this frame (see the header comment).
  static void Feed(int pointerId, Vector2 screenPosition, PointerPhase phase);
  // A mouse wheel movement over the last fed position of the mouse (pointer -1) or of any pointer.
  static void FeedScroll(Vector2 delta);
  static void FeedScroll(Vector2 delta, Vector2 screenPosition);
  // Releases every pointer without clicks (focus loss, pause).
  static void CancelAll();

  // The object that holds the press or drag of a pointer, or nullptr.
  static GameObject* PressedObject(int pointerId);
  // Whether a widget is active (pressed or dragged) by some pointer.
  static bool AnyActive();

  // Drag threshold in design pixels (reference 1080 × 1920); scaled to the screen. Default 10.
  static float dragThresholdDesign();
  static void SetDragThresholdDesign(float designPixels);
  // The threshold in screen pixels now.
  static float dragThresholdPixels();

  // Turns dispatch off (feeds are ignored; hit tests still answer). Default on.
  static void SetEnabled(bool enabled);
  static bool enabled();
};

}  // namespace engine
