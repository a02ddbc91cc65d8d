// ZeltTouch: the engine's raw pointer input (touches, or mouse button 0 where the device has no touch
// screen) as a list of tracked fingers with phases, per-frame questions about them (did a finger go
// down, is one held, lifted, moving) and finger events (down, up, tap, double tap). When a finger goes
// down it is hit-tested once against the UI (layer 5 only), so callers can ignore presses on buttons:
// the gameplay asks FingerDownThisFrame(false) every frame.
//
// All static, driven by one engine object "ZeltTouch" (kept across screen loads) that the first use of
// any member creates in the current world. Each frame it ages the tracked fingers (tap window 0.2 s of
// game time, so a time scale of 0 holds taps back), then reads the input of the frame. Tracking is off
// until EnableFinger(true); while off every finger is dropped without events.
//
// Rules (positions are screen pixels; distances compare squared lengths against 100 px):
//   tap        — 0.2 s after a release within 100 px of its down point, unless it made a double tap;
//   double tap — a release within 100 px of where an earlier finger went down while that finger has been
//                up for more than 0 and at most 0.2 s; both fingers are dropped (no taps). The event
//                carries the first finger for touches, the second for the mouse;
//   a Moved/Stationary/Ended/Canceled touch (or held/released mouse) with no active finger is skipped
//   and the pass goes on with the next touch; a cancelled touch gets phase Canceled (no up, no tap) and
//   is dropped at the next update; a mouse press and release seen in one frame is a press in that frame
//   and a release in the next.
// Handlers may subscribe and unsubscribe at any time; an exception from a handler ends that frame's
// update (the frame loop logs it). Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "common/touch/ZeltFinger.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
struct RaycastResult;
}  // namespace engine

namespace Zeltor::ZeltTouch {

enum class TouchType {
  Mouse = 1,   // mouse button 0 and the mouse position
  Finger = 2,  // the platform's touch list
};

class ZeltTouch : public engine::Component {
 public:
  using FingerEvent = engine::Event<ZeltFinger&>;

  static constexpr int PoolSize = 999;  // most fingers tracked at once; further presses are ignored

  // Tracking switch; default false.
  static bool EnableFinger();
  static void EnableFinger(bool enabled);
  // Input source, set when the driver object wakes (Finger when the platform reports touch support).
  static TouchType Type();

  // Finger events (handlers get the finger; copy what you need, it may be recycled right after).
  static FingerEvent& OnFingerDown();
  static FingerEvent& OnFingerUp();
  static FingerEvent& OnFingerSwipe();  // subscribable; nothing raises it
  static FingerEvent& OnFingerTap();
  static FingerEvent& OnFingerDoubleTap();

  // Reserves room for `size` tracked fingers (the 999 limit stays). Throws std::invalid_argument when
  // below the number tracked now.
  static void SetPoolSize(int size);

  // 200 / screen dpi, or 1 when the platform reports no dpi.
  static float ScalingFactor();
  // 1 / min(screen width, height), or 1 when that is below 1 pixel.
  static float ScreenFactor();

  // Whether a tracked finger matches; startOverGui false leaves out fingers that went down over the UI.
  static bool FingerDownThisFrame(bool startOverGui);   // went down (phase Began)
  static bool FingerHoldThisFrame(bool startOverGui);   // held (Moved or Stationary)
  static bool FingerUpThisFrame(bool startOverGui);     // lifted in this frame (Ended, timer 0)
  static bool FingerSwipeThisFrame(bool startOverGui);  // moving (Moved)
  // Current − last position of the first moving finger, or (0, 0).
  static engine::Vector2 ScreenSwipeDelta();
  // Position of the first finger on the screen or lifted this frame; (0, 0) with an error line otherwise.
  static engine::Vector2 GetFingerPosition();
  // Whether the UI hit test at the point, on the UI layer only, hits something.
  static bool PointOverGui(engine::Vector2 screenPosition);

  // The tracked fingers in order of going down (for tools and tests).
  static std::vector<const ZeltFinger*> Fingers();
  // The driver component (created on first use when a world is current), or nullptr.
  static ZeltTouch* Instance();

  // The scene's main camera, looked up again when the cached one is gone.
  engine::Camera* Camera();

 protected:
  void Awake() override;
  void Update() override;

 private:
  static constexpr float DEFAULT_TAP_THRESHOLD = 0.2f;     // seconds: the tap window
  static constexpr float DEFAULT_SWIPE_THRESHOLD = 100.f;  // pixels; compared squared (10000)
  static constexpr float DEFAULT_REFERENCE_DPI = 200.f;
  static constexpr uint32_t DEFAULT_GUI_LAYERS = 32;  // layer mask: layer 5 "UI" only

  static void FingerDown(int id, engine::Vector2 position);
  static void UpdateHeld(ZeltFinger& finger, engine::Vector2 position, TouchPhase phase);
  static void FingerUp(ZeltFinger& finger, engine::Vector2 position, bool doubleTapCarriesFirst);
  static void Ageing();
  static void InputPass();
  static const std::vector<engine::RaycastResult>& RaycastGui(engine::Vector2 screenPosition,
                                                              uint32_t layerMask);

  engine::Ref<engine::GameObject> _cameraObject;  // the cached main camera's object
};

}  // namespace Zeltor::ZeltTouch
