/*
 * Turns each frame's raw pointer input into a list of tracked fingers and answers questions about
 * that list. Update first ages the fingers, which settles taps and drops finished ones, then reads
 * the touches or the mouse and passes presses, moves and lifts to FingerDown, UpdateHeld and
 * FingerUp. The list, the switch and the events live in one shared State. The public static calls
 * reach it through Use(), so a mere query can be what creates the driver.
 */
#include "common/touch/ZeltTouch.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Layers.h"
#include "engine/time/Time.h"
#include "engine/ui/EventSystem.h"

namespace Zeltor::ZeltTouch {
namespace {

using engine::Vector2;

// Fingers are held by pointer, so a ZeltFinger& stays valid while the list grows or closes up
// around it.
struct State {
  TouchType type = TouchType::Mouse;
  bool enableFinger = false;
  std::vector<std::unique_ptr<ZeltFinger>> fingers;  // in order of going down
  std::vector<engine::RaycastResult> tempRaycastResults;
  bool mouseReleasePending = false;  // a press and its release seen in one frame
  bool creating = false;
  engine::Ref<ZeltTouch> instance;
  ZeltTouch::FingerEvent onDown, onUp, onSwipe, onTap, onDoubleTap;

  State() { tempRaycastResults.reserve(10); }
  // Handlers are cleared and the driver is forgotten, so after a reset callers must subscribe
  // again and the next Use() makes a new driver.
  void Reset() {
    for (auto& f : fingers) f.reset();  // the pools are emptied by their own resets
    fingers.clear();
    fingers.shrink_to_fit();
    tempRaycastResults.clear();
    type = TouchType::Mouse;
    enableFinger = false;
    mouseReleasePending = false;
    creating = false;
    instance.Reset();
    for (auto* e : {&onDown, &onUp, &onSwipe, &onTap, &onDoubleTap}) e->Clear();
  }
};

State& state() {
  static State s;
  return s;
}

FACEDROP_ON_RESET(ZeltTouch) { state().Reset(); }

// The first use of any member brings the driver object to life in the current world.
State& Use() {
  State& s = state();
  // The instance is set only in Awake, so the creating flag keeps a nested Use() from making a
  // second driver in the meantime. Without a current world nothing is created and the caller gets
  // the plain state.
  if (!s.instance && !s.creating && engine::World::Current()) {
    s.creating = true;
    engine::GameObject* go = engine::GameObject::Create("ZeltTouch");
    engine::GameObject::DontDestroyOnLoad(go);
    go->AddComponent<ZeltTouch>();
    s.creating = false;
  }
  return s;
}

// A handler that throws is logged once for that raise; the other handlers still run and the finger's own
// bookkeeping goes on, or the finger would stay where it is and be raised again every frame.
void Raise(const ZeltTouch::FingerEvent& event, const char* what, ZeltFinger& finger) {
  event.InvokeEach(
      [what](std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          engine::Log::Errorf("ZeltTouch: a {} handler failed: {}", what, engine::Log::Shown(e.what(), 300));
        } catch (...) {
          engine::Log::Errorf("ZeltTouch: a {} handler failed", what);
        }
      },
      finger);
}

// The flag is a permission, not a match: true lets fingers through wherever they started, false
// just those that started off the UI.
bool Filter(const ZeltFinger& f, bool startOverGui) { return startOverGui || !f.StartOverGui(); }

template <typename Pred>
bool Any(Pred pred) {
  for (const auto& f : Use().fingers)
    if (pred(*f)) return true;
  return false;
}

// The first tracked finger with this id that is neither lifted nor finished.
ZeltFinger* ActiveFinger(int id) {
  // A lifted finger stays listed through its tap window with its id unchanged. The phase test is
  // what tells a new press with id 0 from the one just released.
  for (auto& f : state().fingers)
    if (f->Id() == id && f->Phase() != TouchPhase::Ended && f->Phase() != TouchPhase::Canceled)
      return f.get();
  return nullptr;
}

// Ownership moves to the caller's list instead of ending here, so a reference to the finger stays
// good until the caller releases it. A finger no longer tracked is ignored.
void Drop(const ZeltFinger* finger, std::vector<std::unique_ptr<ZeltFinger>>& dropped) {
  auto& fingers = state().fingers;
  const auto it =
      std::find_if(fingers.begin(), fingers.end(), [finger](auto& f) { return f.get() == finger; });
  if (it == fingers.end()) return;
  dropped.push_back(std::move(*it));
  fingers.erase(it);
}

}  // namespace

// ---- static interface ----------------------------------------------------------------------------------

bool ZeltTouch::EnableFinger() { return Use().enableFinger; }
// Switching off drops nothing at once: the fingers stay visible to queries until the next input
// pass releases them.
void ZeltTouch::EnableFinger(bool enabled) { Use().enableFinger = enabled; }
TouchType ZeltTouch::Type() { return Use().type; }

ZeltTouch::FingerEvent& ZeltTouch::OnFingerDown() { return Use().onDown; }
ZeltTouch::FingerEvent& ZeltTouch::OnFingerUp() { return Use().onUp; }
ZeltTouch::FingerEvent& ZeltTouch::OnFingerSwipe() { return Use().onSwipe; }
ZeltTouch::FingerEvent& ZeltTouch::OnFingerTap() { return Use().onTap; }
ZeltTouch::FingerEvent& ZeltTouch::OnFingerDoubleTap() { return Use().onDoubleTap; }

void ZeltTouch::SetPoolSize(int size) {
  State& s = Use();
  // A negative size is below any count and throws here, so the cast to size_t further down can't
  // wrap.
  if (size < static_cast<int>(s.fingers.size()))
    throw std::invalid_argument("SetPoolSize: " + std::to_string(size) + " is below the " +
                                std::to_string(s.fingers.size()) + " fingers tracked now");
  s.fingers.reserve(static_cast<size_t>(size));
}

float ZeltTouch::ScalingFactor() {
  Use();
  // At 400 dpi the factor is 200 / 400 = 0.5, at 100 dpi it is 2.
  const float dpi = engine::Screen::dpi();
  return dpi > 0 ? DEFAULT_REFERENCE_DPI / dpi : 1.f;
}

float ZeltTouch::ScreenFactor() {
  Use();
  // A 1920 x 1080 screen gives 1 / 1080, so multiplying a pixel distance by it yields a share of
  // the shorter side.
  const int m = std::min(engine::Screen::width(), engine::Screen::height());
  return m < 1 ? 1.f : 1.f / static_cast<float>(m);
}

bool ZeltTouch::FingerDownThisFrame(bool startOverGui) {
  return Any([=](const ZeltFinger& f) { return f.Phase() == TouchPhase::Began && Filter(f, startOverGui); });
}

bool ZeltTouch::FingerHoldThisFrame(bool startOverGui) {
  return Any([=](const ZeltFinger& f) {
    return (f.Phase() == TouchPhase::Moved || f.Phase() == TouchPhase::Stationary) && Filter(f, startOverGui);
  });
}

bool ZeltTouch::FingerUpThisFrame(bool startOverGui) {
  return Any([=](const ZeltFinger& f) {
    // The exact comparison with 0 works because ChangePhase assigns 0 on the lift, after this
    // frame's ageing, and the next ageing pass adds the frame time.
    return f.Phase() == TouchPhase::Ended && f.Timer() == 0 && Filter(f, startOverGui);
  });
}

bool ZeltTouch::FingerSwipeThisFrame(bool startOverGui) {
  return Any([=](const ZeltFinger& f) { return f.Phase() == TouchPhase::Moved && Filter(f, startOverGui); });
}

Vector2 ZeltTouch::ScreenSwipeDelta() {
  for (const auto& f : Use().fingers)
    if (f->Phase() == TouchPhase::Moved) return f->CurrentScreenPosition() - f->LastScreenPosition();
  return {0, 0};
}

Vector2 ZeltTouch::GetFingerPosition() {
  for (const auto& f : Use().fingers) {
    const TouchPhase p = f->Phase();
    if (p == TouchPhase::Began || p == TouchPhase::Moved || p == TouchPhase::Stationary ||
        (p == TouchPhase::Ended && f->Timer() == 0))
      return f->CurrentScreenPosition();
  }
  // This logs on each call that finds no finger, so ask one of the ThisFrame queries before
  // calling.
  engine::Log::Error("Don't has finger touch on screen or just finger up");
  return {0, 0};
}

bool ZeltTouch::PointOverGui(Vector2 screenPosition) {
  Use();
  // With the UI event system off the hit list is empty, so the point counts as off the UI and an
  // error is logged.
  return !RaycastGui(screenPosition, DEFAULT_GUI_LAYERS).empty();
}

// The list is a copy but the fingers still belong to the tracker, which may recycle them in the
// next update, so don't keep the pointers.
std::vector<const ZeltFinger*> ZeltTouch::Fingers() {
  std::vector<const ZeltFinger*> out;
  for (const auto& f : Use().fingers) out.push_back(f.get());
  return out;
}

ZeltTouch* ZeltTouch::Instance() { return Use().instance.get(); }

engine::Camera* ZeltTouch::Camera() {
  engine::GameObject* go = _cameraObject.get();
  engine::Camera* cam = go ? go->GetComponent<engine::Camera>() : nullptr;
  // The main camera is looked up only when the cached object is gone or has lost its camera.
  // Another camera becoming the main one goes unnoticed while the cached one lives.
  if (!cam) {
    cam = engine::Camera::main();
    _cameraObject =
        cam ? engine::Ref<engine::GameObject>(cam->gameObject()) : engine::Ref<engine::GameObject>();
  }
  return cam;
}

// ---- the driver ----------------------------------------------------------------------------------------

void ZeltTouch::Awake() {
  State& s = state();
  if (s.instance && s.instance.get() != this) {
    engine::Log::Warning("ZeltTouch: a second driver was created; it is removed");
    engine::GameObject::Destroy(this);
    return;
  }
  s.instance = engine::Ref<ZeltTouch>(this);
  s.type = engine::Input::touchSupported() ? TouchType::Finger : TouchType::Mouse;
}

void ZeltTouch::Update() {
  // Only the registered driver may run, since a second one would add the frame time to the timers
  // twice.
  if (state().instance.get() != this) return;
  // Ageing has to come first: a finger lifted in the input pass then keeps timer 0 for the rest of
  // the frame, which FingerUpThisFrame and the double-tap search rely on.
  Ageing();
  InputPass();
}

void ZeltTouch::Ageing() {
  auto& fingers = state().fingers;
  const float dt = engine::Time::deltaTime();
  // Walking from the back means an erase shifts only fingers already visited.
  for (size_t i = fingers.size(); i-- > 0;) {
    if (i >= fingers.size()) continue;
    ZeltFinger& f = *fingers[i];
    if (f._phase == TouchPhase::Canceled) {
      auto dropped = std::move(fingers[i]);
      fingers.erase(fingers.begin() + static_cast<std::ptrdiff_t>(i));
      ZeltFinger::Release(std::move(dropped));
      continue;
    }
    f._timer += dt;
    // With frames of 0.08 s a lifted finger reaches 0.08, 0.16 and then 0.24, so its tap is
    // settled on the third pass.
    if (f._timer > DEFAULT_TAP_THRESHOLD && f._phase == TouchPhase::Ended) {
      const float swipe = DEFAULT_SWIPE_THRESHOLD * DEFAULT_SWIPE_THRESHOLD;
      // FingerUp set the last position to the release point, so this measures from down to
      // release, not the path between.
      if ((f._lastScreenPosition - f._startScreenPosition).sqrMagnitude() <= swipe)
        Raise(state().onTap, "tap", f);
      // Canceled keeps the tap from being raised again and marks the finger for the next pass to
      // drop, whether or not it made a tap.
      f.ChangePhase(TouchPhase::Canceled);
    }
  }
}

void ZeltTouch::InputPass() {
  State& s = state();
  if (!s.enableFinger) {
    for (auto& f : s.fingers) ZeltFinger::Release(std::move(f));
    s.fingers.clear();
    s.mouseReleasePending = false;
    return;
  }
  if (s.type == TouchType::Finger) {
    const auto& touches = engine::Input::touches();
    for (size_t i = 0; i < touches.size(); ++i) {
      const engine::Touch t = touches[i];
      // A new press is taken before the lookup, because no active finger exists for it yet.
      if (t.phase == TouchPhase::Began) {
        FingerDown(t.fingerId, t.position);
        continue;
      }
      // A touch whose finger is not tracked (down while tracking was off, or past the limit) is skipped.
      ZeltFinger* f = ActiveFinger(t.fingerId);
      if (!f) continue;
      switch (t.phase) {
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
          UpdateHeld(*f, t.position, t.phase);
          break;
        case TouchPhase::Ended:
          FingerUp(*f, t.position, true);
          break;
        case TouchPhase::Canceled:
          // Finished without a lift: no up, no tap; the next ageing pass drops it.
          f->_lastScreenPosition = f->_currentScreenPosition = t.position;
          f->ChangePhase(TouchPhase::Canceled);
          break;
        case TouchPhase::Began:
          break;
      }
    }
    return;
  }

  const Vector2 mouse = engine::Input::mousePosition();
  // The held-over release is settled before this frame's buttons, so the old finger is already
  // Ended if a new press with id 0 follows.
  if (s.mouseReleasePending) {
    s.mouseReleasePending = false;
    if (ZeltFinger* f = ActiveFinger(0)) FingerUp(*f, mouse, false);
  }
  const bool down = engine::Input::GetMouseButtonDown(0);
  const bool up = engine::Input::GetMouseButtonUp(0);
  if (down) {
    FingerDown(0, mouse);
    if (up) state().mouseReleasePending = true;  // released in the same frame: the release comes next frame
  } else if (engine::Input::GetMouseButton(0)) {
    if (ZeltFinger* f = ActiveFinger(0)) {
      // The mouse reports no phase of its own: within 100 px of the last frame counts as moving.
      const float swipe = DEFAULT_SWIPE_THRESHOLD * DEFAULT_SWIPE_THRESHOLD;
      const bool near = (mouse - f->_currentScreenPosition).sqrMagnitude() <= swipe;
      UpdateHeld(*f, mouse, near ? TouchPhase::Moved : TouchPhase::Stationary);
    }
  } else if (up) {
    if (ZeltFinger* f = ActiveFinger(0)) FingerUp(*f, mouse, false);
  }
}

void ZeltTouch::FingerDown(int id, Vector2 position) {
  State& s = state();
  // Lifted fingers still waiting out their tap window count towards the limit too.
  if (static_cast<int>(s.fingers.size()) >= PoolSize) return;
  auto finger = ZeltFinger::Pop();
  // A pooled finger still has its former id, and BeganFinger doesn't set it.
  finger->_id = id;
  finger->BeganFinger(position);
  // The finger joins the list after this call, so a handler that queries the tracked fingers won't
  // find it there yet.
  Raise(s.onDown, "finger-down", *finger);
  s.fingers.push_back(std::move(finger));
}

void ZeltTouch::UpdateHeld(ZeltFinger& f, Vector2 position, TouchPhase phase) {
  // The old position must be saved before it is overwritten, or ScreenSwipeDelta would be zero.
  // From (300, 200) to (312, 195) it gives (12, -5).
  f._lastScreenPosition = f._currentScreenPosition;
  f._currentScreenPosition = position;
  f.ChangePhase(phase);
}

void ZeltTouch::FingerUp(ZeltFinger& f, Vector2 position, bool doubleTapCarriesFirst) {
  State& s = state();
  f._lastScreenPosition = f._currentScreenPosition = position;
  // Handlers see the finger as Ended with timer 0. That zero also keeps it from being picked as
  // its own partner below.
  f.ChangePhase(TouchPhase::Ended);
  Raise(s.onUp, "finger-up", f);
  // A partner has been up for at least one ageing pass and went down near this release.
  const float swipe = DEFAULT_SWIPE_THRESHOLD * DEFAULT_SWIPE_THRESHOLD;
  ZeltFinger* partner = nullptr;
  // The earlier finger's down point is compared with this release. Down at (100, 100) and released
  // at (160, 180) gives 3600 + 6400 = 10000, which just counts.
  for (auto& other : s.fingers)
    if (other->_phase == TouchPhase::Ended && other->_timer > 0 &&
        (other->_startScreenPosition - position).sqrMagnitude() <= swipe) {
      partner = other.get();
      break;
    }
  if (!partner) return;
  Raise(s.onDoubleTap, "double-tap", doubleTapCarriesFirst ? *partner : f);
  std::vector<std::unique_ptr<ZeltFinger>> dropped;
  // Both leave the list before either is recycled, so neither can still raise a tap when its
  // window runs out.
  Drop(partner, dropped);
  Drop(&f, dropped);
  for (auto& d : dropped) ZeltFinger::Release(std::move(d));
}

// The result refers to one shared buffer that the next call overwrites, so use it before testing
// another point.
const std::vector<engine::RaycastResult>& ZeltTouch::RaycastGui(Vector2 screenPosition, uint32_t layerMask) {
  auto& results = state().tempRaycastResults;
  results.clear();
  // The engine's UI event system is always there; switched off, it is as good as absent.
  if (!engine::EventSystem::enabled()) {
    engine::Log::Error(
        "Failed to RaycastGui because your scene doesn't have an event system! Turn the UI event system on "
        "(EventSystem::SetEnabled(true)) to hit-test the UI.");
    return results;
  }
  for (auto& hit : engine::EventSystem::RaycastAll(screenPosition, engine::Layers::Everything))
    results.push_back(hit);
  // Keep the hits on the asked layers, walking back to front as the results are removed.
  for (size_t i = results.size(); i-- > 0;) {
    // Hits without an object are dropped as well. With mask 32, a hit on layer 5 stays and one on
    // layer 0 goes.
    const engine::GameObject* go = results[i].gameObject;
    if (!go || !engine::Layers::Contains(layerMask, go->layer()))
      results.erase(results.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return results;
}

}  // namespace Zeltor::ZeltTouch
