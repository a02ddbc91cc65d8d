/*
 * Scrolls a content rectangle by changing only its anchored position. UpdateBounds measures
 * content and view as boxes in the view's local space, and CalculateOffset tells from these how
 * far a planned move must be corrected to keep the view filled. Drag, wheel, LateUpdate and
 * SetNormalizedPosition each refresh the bounds, work out a position and hand it to
 * SetContentAnchoredPosition, which drops locked axes and raises the event. During a drag
 * LateUpdate samples the velocity; afterwards it spends it as a glide or springs back to the edge.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/core/SameBits.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  // Grows with the pull but stays below the view's size: 100 past the edge of a 300 view gives
  // about 46.5. The sign follows the pull.
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
         (overStretching < 0 ? -1.f : 1.f);
}

// Steps a critically damped spring towards target; velocity carries its state from one frame to
// the next, and e approximates exp(-x).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * dt;
  const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Holds when the step has passed the target; it then stops there with zero velocity.
  if ((target - current > 0) == (out > target)) {  // never overshoot
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

float Axis(Vector2 v, int i) { return i == 0 ? v.x : v.y; }
void SetAxis(Vector2& v, int i, float f) { (i == 0 ? v.x : v.y) = f; }
}  // namespace

RectTransform* ScrollRect::ViewRect() const {
  if (RectTransform* v = viewport.get()) return v;
  return RectTransform::Of(gameObject());
}

namespace {
uint64_t VersionOf(const Transform* t) {
  return t->isRect() ? static_cast<const RectTransform*>(t)->layoutVersion() : 0;
}
}  // namespace

bool ScrollRect::BoundsCurrent(const RectTransform& view, const RectTransform& c) const {
  if (_boundsSizes != RectTransform::sizesGeneration() || _boundsEpoch != GameObject::hierarchyEpoch())
    return false;
  size_t i = 0;
  // Walks content then view, in the order KeepBoundsKey stored them, with one index running on
  // through both. Stored pointers are compared, not followed, so an entry may outlive its
  // transform.
  for (const Transform* from : {static_cast<const Transform*>(&c), static_cast<const Transform*>(&view)})
    for (const Transform* t = from; t; t = t->parent(), ++i) {
      if (i >= _boundsChain.size()) return false;
      const ChainNode& n = _boundsChain[i];
      if (n.transform != t || n.version != VersionOf(t) || !SameBits(n.local, t->localPosition) ||
          !SameBits(n.scale, t->localScale) || !SameBits(n.rotation, t->localEulerAngles.z))
        return false;
    }
  return i == _boundsChain.size();
}

void ScrollRect::KeepBoundsKey(const RectTransform& view, const RectTransform& c) const {
  _boundsChain.clear();
  for (const Transform* from : {static_cast<const Transform*>(&c), static_cast<const Transform*>(&view)})
    for (const Transform* t = from; t; t = t->parent())
      _boundsChain.push_back({t, VersionOf(t), t->localPosition, t->localScale, t->localEulerAngles.z});
  _boundsSizes = RectTransform::sizesGeneration();
  _boundsEpoch = GameObject::hierarchyEpoch();
}

void ScrollRect::UpdateBounds() const {
  RectTransform* view = ViewRect();
  RectTransform* c = content.get();
  if (!view || !c) {
    _viewBounds = _contentBounds = {};
    // An empty chain never matches, so the bounds are found anew once both rectangles exist.
    _boundsChain.clear();
    return;
  }
  if (BoundsCurrent(*view, *c)) return;
  _viewBounds = view->rect();
  const auto corners = c->GetWorldCorners();
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& w : corners) {
    const Vector3 l = view->InverseTransformPoint(w);
    x0 = std::min(x0, l.x);
    y0 = std::min(y0, l.y);
    x1 = std::max(x1, l.x);
    y1 = std::max(y1, l.y);
  }
  Rect b(x0, y0, x1 - x0, y1 - y0);
  // Content smaller than the view behaves as if it filled it, placed by its pivot.
  const Vector2 pivot = c->pivot();
  if (const float excess = _viewBounds.width - b.width; excess > 0) {
    b.x -= excess * pivot.x;
    b.width = _viewBounds.width;
  }
  // A 100 tall content in a 300 tall view has excess 200: with pivot 1 the box grows down by 200
  // and its top stays, with pivot 0 it grows up.
  if (const float excess = _viewBounds.height - b.height; excess > 0) {
    b.y -= excess * pivot.y;
    b.height = _viewBounds.height;
  }
  _contentBounds = b;
  // Taken after GetWorldCorners, which may refresh positions and raise versions; a key taken
  // earlier would then not match on the next call.
  KeepBoundsKey(*view, *c);
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  // delta is a move not yet made. If it brought the content's left edge to 30 in a view starting
  // at 0, offset.x would be -30. The left and top edges are tested first.
  const float minX = _contentBounds.xMin() + delta.x, maxX = _contentBounds.xMax() + delta.x;
  const float minY = _contentBounds.yMin() + delta.y, maxY = _contentBounds.yMax() + delta.y;
  if (horizontal) {
    if (minX > _viewBounds.xMin())
      offset.x = _viewBounds.xMin() - minX;
    else if (maxX < _viewBounds.xMax())
      offset.x = _viewBounds.xMax() - maxX;
  }
  if (vertical) {
    if (maxY < _viewBounds.yMax())
      offset.y = _viewBounds.yMax() - maxY;
    else if (minY > _viewBounds.yMin())
      offset.y = _viewBounds.yMin() - minY;
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  const Vector2 cur = c->anchoredPosition();
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (p == cur) return;
  c->SetAnchoredPosition(p);
  UpdateBounds();
  onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { _velocity = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* view = ViewRect();
  RectTransform* c = content.get();
  if (!view || !c) return;
  UpdateBounds();
  // Start from the press, so the threshold distance is not lost.
  _pointerStart = view->ScreenPointToLocal(e.pressPosition);
  _contentStart = c->anchoredPosition();
  _dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* view = ViewRect();
  RectTransform* c = content.get();
  if (!_dragging || !view || !c) return;
  UpdateBounds();
  const Vector2 local = view->ScreenPointToLocal(e.position);
  // Measured from the start of the drag, not the last event, so an edge's resistance applies to
  // the whole pull and eases as the pointer returns.
  Vector2 position = _contentStart + (local - _pointerStart);
  const Vector2 offset = CalculateOffset(position - c->anchoredPosition());
  position += offset;
  if (movementType == MovementType::Elastic) {
    // position is at the edge by now; this lets it out again in the direction of the pull, but by
    // less.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, _viewBounds.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, _viewBounds.height);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { _dragging = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
  RectTransform* c = content.get();
  if (!c) return;
  UpdateBounds();
  Vector2 delta = e.scrollDelta;
  delta.y = -delta.y;  // the wheel turned away from the user shows what is above
  if (vertical && !horizontal) {
    // With one axis free, the stronger wheel direction drives it, so a sideways wheel also scrolls
    // a vertical list.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = c->anchoredPosition() + delta * scrollSensitivity;
  // Elastic content may pass the edge here; LateUpdate springs it back.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnDisable() {
  _dragging = false;
  _velocity = {};
  // Otherwise the first drag sample after re-enabling could count an older move as speed.
  _hasPrev = false;
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  const float dt = Time::unscaledDeltaTime();
  UpdateBounds();
  const Vector2 offset = CalculateOffset({});
  if (!_dragging && dt > 0 && (offset != Vector2{} || _velocity != Vector2{})) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      float v = Axis(_velocity, axis);
      if (movementType == MovementType::Elastic && Axis(offset, axis) != 0) {
        const float cur = Axis(position, axis);
        SetAxis(position, axis, SmoothDamp(cur, cur + Axis(offset, axis), v, elasticity, dt));
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        // The power makes the slowdown independent of frame rate: at 0.135, two steps of 0.5 s
        // each keep about 0.367, together 0.135.
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        SetAxis(position, axis, Axis(position, axis) + v * dt);
      } else {
        v = 0;
      }
      SetAxis(_velocity, axis, v);
    }
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  const Vector2 now = c->anchoredPosition();
  if (_dragging && inertia && dt > 0 && _hasPrev) {
    const Vector2 v = (now - _prevPosition) / dt;
    // Blends towards the newest speed, so one jerky frame counts little: a 0.02 s frame takes 20
    // percent of the difference, one of 0.1 s or more takes all of it.
    _velocity = _velocity + (v - _velocity) * std::min(1.f, dt * 10.f);
  }
  _prevPosition = now;
  _hasPrev = true;
}

Vector2 ScrollRect::normalizedPosition() const {
  UpdateBounds();
  Vector2 out;
  for (int axis = 0; axis < 2; ++axis) {
    const float cs = axis == 0 ? _contentBounds.width : _contentBounds.height;
    const float vs = axis == 0 ? _viewBounds.width : _viewBounds.height;
    const float cmin = axis == 0 ? _contentBounds.xMin() : _contentBounds.yMin();
    const float vmin = axis == 0 ? _viewBounds.xMin() : _viewBounds.yMin();
    // With nothing hidden the division below would be by about zero, so the answer is 1 or 0.
    if (cs <= vs + 0.001f) {
      SetAxis(out, axis, vmin > cmin ? 1.f : 0.f);
      continue;
    }
    // A 1000 tall content from -700 in a 300 tall view from 0 gives 700 / 700 = 1, the top.
    SetAxis(out, axis, (vmin - cmin) / (cs - vs));
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  UpdateBounds();
  Vector2 position = c->anchoredPosition();
  for (int axis = 0; axis < 2; ++axis) {
    const float cs = axis == 0 ? _contentBounds.width : _contentBounds.height;
    const float vs = axis == 0 ? _viewBounds.width : _viewBounds.height;
    const float cmin = axis == 0 ? _contentBounds.xMin() : _contentBounds.yMin();
    const float vmin = axis == 0 ? _viewBounds.xMin() : _viewBounds.yMin();
    const float hidden = cs - vs;
    // The inverse of normalizedPosition: p 1 with 700 hidden wants the content's lower edge 700
    // below the view's, and the content moves by the difference.
    const float wantedMin = vmin - Axis(p, axis) * hidden;
    SetAxis(position, axis, Axis(position, axis) + (wantedMin - cmin));
  }
  SetContentAnchoredPosition(position);
}

}  // namespace engine
