/*
 * Turns fed pointer positions into handler calls on UI components and answers which graphic lies
 * under a screen point. Dispatch state sits in one static State: a record for each pointer id,
 * plus the id of the pointer that holds the active widget. Feed moves a pointer through Press,
 * Move and Release; these pick components by walking up from the hit object and reach them through
 * Call. Hit tests go through the root canvases from last to first and keep answering while
 * dispatch is off.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <map>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

// A default-constructed value means idle. Press and Release both reset a pointer by assigning one,
// so a new field needs a default that suits an idle pointer.
struct PointerState {
  PointerEventData data;
  Ref<Component> press;  // took the press (a down handler, else a click handler)
  Ref<Component> drag;   // will take or has taken the drag
  bool down = false;
};

struct State {
  std::map<int, PointerState> pointers;
  int active = 0;  // pointer id holding the active widget
  bool hasActive = false;
  float thresholdDesign = 10.f;
  bool enabled = true;
  bool hasLast = false;
  Vector2 lastPosition;  // of any pointer, for wheel events
};
State& S() {
  static State s;
  return s;
}

// Asked again before every handler call, because an earlier handler in the same press may have
// disabled or destroyed the component.
bool Usable(const Component* c) { return c && !c->IsDestroyed() && c->isActiveAndEnabled(); }

// The first usable component implementing I on g or its nearest ancestor.
template <typename I>
Component* Find(GameObject* g) {
  for (; g; g = g->parent()) {
    // A destroyed object ends the search, so its ancestors do not receive the event either.
    if (g->IsDestroyed()) return nullptr;
    for (auto& c : g->components())
      if (Usable(c.get()) && dynamic_cast<I*>(c.get())) return c.get();
  }
  return nullptr;
}

// The component was usually found through another interface, for example by its down handler when
// OnPointerUp is due. The cast therefore may fail, and the event is then dropped quietly.
template <typename I, typename F>
void Call(Component* c, const char* what, F&& f) {
  if (!Usable(c)) return;
  if (auto* h = dynamic_cast<I*>(c)) World::Guard(what, [&] { f(*h); });
}

GameObject* TopHit(Vector2 p) {
  const auto hit = EventSystem::RaycastTop(p);
  return hit ? hit->gameObject : nullptr;
}

// Ends a press in a fixed order: up, click, end of drag. The record is reset only afterwards,
// because e refers to data inside it and the handlers are still using it.
void Release(int id, PointerState& st, bool allowClick) {
  PointerEventData& e = st.data;
  Component* press = st.press.get();
  Component* drag = st.drag.get();
  GameObject* over = TopHit(e.position);
  e.pointerCurrentRaycast = over;
  if (press) Call<IPointerUpHandler>(press, "OnPointerUp", [&](auto& h) { h.OnPointerUp(e); });
  // The click handler is searched afresh from the object under the pointer now, and it must be the
  // very component that took the press. Releasing on a child of a button still clicks, since the
  // search climbs to the button.
  if (press && allowClick && e.eligibleForClick && Find<IPointerClickHandler>(over) == press)
    Call<IPointerClickHandler>(press, "OnPointerClick", [&](auto& h) { h.OnPointerClick(e); });
  if (drag && e.dragging) Call<IEndDragHandler>(drag, "OnEndDrag", [&](auto& h) { h.OnEndDrag(e); });
  st = PointerState{};
  auto& s = S();
  // Only the pointer that owns the active slot frees it; releasing a second finger that took
  // nothing leaves the first one's widget active.
  if (s.hasActive && s.active == id) s.hasActive = false;
}

void Press(int id, PointerState& st, Vector2 pos) {
  auto& s = S();
  st = PointerState{};
  st.down = true;
  PointerEventData& e = st.data;
  e.pointerId = id;
  e.position = e.pressPosition = pos;
  // The pointer stays down but holds neither press nor drag, so its later moves only update the
  // position and its release calls no handler.
  if (s.hasActive && s.active != id) return;  // one active widget at a time
  GameObject* hit = TopHit(pos);
  e.pointerCurrentRaycast = hit;
  e.eligibleForClick = true;
  Component* down = Find<IPointerDownHandler>(hit);
  // A down handler anywhere up the chain wins over a click handler, even over one nearer to the
  // hit object.
  Component* press = down ? down : Find<IPointerClickHandler>(hit);
  if (down) Call<IPointerDownHandler>(down, "OnPointerDown", [&](auto& h) { h.OnPointerDown(e); });
  Component* drag = Find<IDragHandler>(hit);
  // Told at press time, before any movement, because Move reads useDragThreshold on the next feed.
  if (drag)
    Call<IInitializePotentialDragHandler>(drag, "OnInitializePotentialDrag",
                                          [&](auto& h) { h.OnInitializePotentialDrag(e); });
  st.press = Ref<Component>(press);
  st.drag = Ref<Component>(drag);
  e.pointerPress = press ? press->gameObject() : nullptr;
  // A press on something that handles neither leaves the slot free, so another pointer can still
  // take a widget.
  if (press || drag) {
    s.active = id;
    s.hasActive = true;
  }
}

void Move(PointerState& st, Vector2 pos) {
  PointerEventData& e = st.data;
  // Must be computed before position is overwritten; it is the step since the last feed, not the
  // distance from the press.
  e.delta = pos - e.position;
  e.position = pos;
  Component* drag = st.drag.get();
  if (!drag) return;
  if (!e.dragging) {
    const float threshold = EventSystem::dragThresholdPixels();
    // Squared lengths avoid a root. Movement equal to the threshold does not count yet: with 10
    // pixels, a move of (6, 8) gives 100 against 100 and waits.
    if (e.useDragThreshold && (pos - e.pressPosition).sqrMagnitude() <= threshold * threshold) return;
    e.dragging = true;
    Call<IBeginDragHandler>(drag, "OnBeginDrag", [&](auto& h) { h.OnBeginDrag(e); });
    // The drag belongs to another object than the press: the press is over, without a click.
    if (Component* press = st.press.get(); press && press != drag) {
      Call<IPointerUpHandler>(press, "OnPointerUp", [&](auto& h) { h.OnPointerUp(e); });
      // With the press forgotten here, Release cannot send a second OnPointerUp.
      st.press.Reset();
      e.pointerPress = nullptr;
    }
    // Also applies when the pressed component itself is dragged: once a drag has begun, the
    // release is no click.
    e.eligibleForClick = false;
    // Without a threshold a drag can begin on a feed that did not move; OnDrag still waits for
    // real movement.
    if (e.delta.sqrMagnitude() == 0) return;
  } else if (e.delta.sqrMagnitude() == 0) {
    return;
  }
  Call<IDragHandler>(drag, "OnDrag", [&](auto& h) { h.OnDrag(e); });
}
}  // namespace

// Drops every pointer without calling handlers, and restores the default threshold and the enabled
// flag.
FACEDROP_ON_RESET(EventSystem) { S() = State{}; }

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 p, LayerMask mask) {
  Canvas::ForceUpdateCanvases();
  std::vector<RaycastResult> out;
  std::vector<Canvas::Item> items;
  auto roots = Canvas::RootCanvases();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    items.clear();
    (*it)->Collect(items);
    // Items come in drawing order, so walking backwards yields the topmost first, and i doubles as
    // the reported depth.
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
      const auto& item = items[static_cast<size_t>(i)];
      Graphic* g = item.graphic;
      if (!g->raycastTarget || !item.blocksRaycasts) continue;
      if (!Layers::Contains(mask, g->gameObject()->layer())) continue;
      if (item.clip && !item.clip->Contains(p)) continue;
      if (!g->HitTest(p)) continue;
      out.push_back({g->gameObject(), g, (*it)->sortingOrder, i});
    }
  }
  return out;
}

std::optional<RaycastResult> EventSystem::RaycastTop(Vector2 p, LayerMask mask) {
  Canvas::ForceUpdateCanvases();
  const auto roots = Canvas::RootCanvases();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    if (Graphic* g = (*it)->FindLastHit(p, mask))
      return RaycastResult{g->gameObject(), g, (*it)->sortingOrder, -1};
  return std::nullopt;
}

bool EventSystem::IsPointerOverUI(Vector2 p, LayerMask mask) { return RaycastTop(p, mask).has_value(); }

bool EventSystem::IsPointerOverUI(int pointerId) {
  auto& s = S();
  auto it = s.pointers.find(pointerId);
  return it != s.pointers.end() && IsPointerOverUI(it->second.data.position);
}

void EventSystem::Feed(int id, Vector2 pos, PointerPhase phase) {
  auto& s = S();
  // Recorded even while dispatch is off, so that a wheel event after turning it on has a position
  // to use.
  s.lastPosition = pos;
  s.hasLast = true;
  if (!s.enabled) return;
  PointerState& st = s.pointers[id];
  switch (phase) {
    case PointerPhase::Began:
      if (st.down) Release(id, st, false);  // a lost release: the old press ends without a click
      Press(id, st, pos);
      break;
    case PointerPhase::Moved:
    case PointerPhase::Stationary:
      if (!st.down) {
        st.data.position = pos;  // hover only
        break;
      }
      Move(st, pos);
      break;
    case PointerPhase::Ended:
    case PointerPhase::Canceled:
      if (st.down) {
        // An end at a new position counts as a move first, so a quick flick can still begin a drag
        // and thereby lose its click.
        if (pos != st.data.position) Move(st, pos);
        Release(id, st, phase == PointerPhase::Ended);
      }
      s.pointers.erase(id);
      break;
  }
}

void EventSystem::FeedScroll(Vector2 delta) {
  auto& s = S();
  auto it = s.pointers.find(-1);
  // After a mouse release its record is erased until the next feed, and lastPosition fills the
  // gap.
  const Vector2 pos = it != s.pointers.end() ? it->second.data.position : s.lastPosition;
  if (!s.hasLast && it == s.pointers.end()) return;
  FeedScroll(delta, pos);
}

void EventSystem::FeedScroll(Vector2 delta, Vector2 pos) {
  if (!S().enabled || delta.sqrMagnitude() == 0) return;
  PointerEventData e;
  e.pointerId = -1;
  e.position = pos;
  e.scrollDelta = delta;
  e.pointerCurrentRaycast = TopHit(pos);
  if (Component* h = Find<IScrollHandler>(e.pointerCurrentRaycast))
    Call<IScrollHandler>(h, "OnScroll", [&](auto& x) { x.OnScroll(e); });
}

void EventSystem::CancelAll() {
  auto& s = S();
  // Handlers called by Release may change the map, so the ids are copied first and each one is
  // looked up again.
  auto ids = std::vector<int>{};
  for (auto& [id, st] : s.pointers) ids.push_back(id);
  for (int id : ids) {
    auto it = s.pointers.find(id);
    if (it != s.pointers.end() && it->second.down) Release(id, it->second, false);
  }
  s.pointers.clear();
  s.hasActive = false;
}

GameObject* EventSystem::PressedObject(int pointerId) {
  auto& s = S();
  auto it = s.pointers.find(pointerId);
  if (it == s.pointers.end()) return nullptr;
  if (Component* c = it->second.press.get()) return c->gameObject();
  // Reached when a drag by another object has cancelled the press, as when a list scrolls from
  // under a button.
  if (Component* c = it->second.drag.get()) return c->gameObject();
  return nullptr;
}

bool EventSystem::AnyActive() { return S().hasActive; }

float EventSystem::dragThresholdDesign() { return S().thresholdDesign; }
// Negative values become 0, at which any real movement begins a drag.
void EventSystem::SetDragThresholdDesign(float px) { S().thresholdDesign = std::max(0.f, px); }

float EventSystem::dragThresholdPixels() {
  // Design pixels follow the canvas scale (width-matched at the 1080 reference).
  const auto roots = Canvas::RootCanvases();
  const float scale = roots.empty() ? float(Graphics::screenWidth()) / float(Graphics::ReferenceWidth)
                                    : roots.front()->scaleFactor();
  return S().thresholdDesign * scale;
}

void EventSystem::SetEnabled(bool enabled) {
  // Done on turning off because later feeds are ignored: a held widget would otherwise never get
  // its up or end of drag.
  if (!enabled) CancelAll();
  S().enabled = enabled;
}

bool EventSystem::enabled() { return S().enabled; }

}  // namespace engine
