/*
 * Computes UI rectangles from anchors, pivot and size delta, and turns each anchored position into
 * the local position the Transform uses. Sizes flow from parent to child: rect() climbs and
 * caches, while the tree passes hand each rectangle down. A setter that affects sizes absorbs
 * direct position writes, changes its fields, announces the change, applies its own position and
 * then lays out its children, in that order. Deferred work is marked on the node and its
 * ancestors, and LayoutMarked follows those marks.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SameBits.h"

namespace engine {
namespace {
std::unique_ptr<Transform> MakeRect(GameObject* owner) { return std::make_unique<RectTransform>(owner); }
[[maybe_unused]] const bool factoryInstalled = (GameObject::SetRectTransformFactory(&MakeRect), true);

RectTransform* AsRect(Transform* t) { return t && t->isRect() ? static_cast<RectTransform*>(t) : nullptr; }

RectTransform* ParentRT(const Transform* t) { return AsRect(t->parent()); }
}  // namespace

void RectTransform::InstallFactory() { GameObject::SetRectTransformFactory(&MakeRect); }

RectTransform::RectTransform(GameObject* owner) : Transform(owner) { _isRect = true; }

Rect RectTransform::ParentRect() const {
  const RectTransform* p = ParentRT(this);
  return p ? p->rect() : Rect{};
}

// Finds the point between the two anchors at the pivot's fraction. With a parent from x -400, 800
// wide, anchors 0.25 and 0.75 and pivot 0, it is -400 + 800 * 0.25 = -200.
Vector2 RectTransform::AnchorReference(const Rect& pr) const {
  return {pr.x + pr.width * Mathf::LerpUnclamped(_anchorMin.x, _anchorMax.x, _pivot.x),
          pr.y + pr.height * Mathf::LerpUnclamped(_anchorMin.y, _anchorMax.y, _pivot.y)};
}

Rect RectTransform::rect() const {
  const uint64_t epoch = GameObject::hierarchyEpoch();
  // Both stamps must match: one covers anchors, pivots and sizes, the other who the parents are. A
  // new rect holds generation 0 while the counter starts at 1, so its first call computes.
  if (_rectGeneration == s_sizesGeneration && _rectEpoch == epoch) return _rectCached;
  const RectTransform* p = ParentRT(this);
  _rectCached = RectWithin(p ? p->rect() : Rect{});
  _rectGeneration = s_sizesGeneration;
  _rectEpoch = epoch;
  return _rectCached;
}

// Asking the parent once per level: twice would cost 2^depth calls for a deep UI tree.
Rect RectTransform::RectWithin(const Rect& parentRect) const {
  const Vector2 ps{parentRect.width, parentRect.height};
  // Anchors that coincide leave the size delta as the whole size. Anchors 0 and 1 in an 800 wide
  // parent with delta -40 give 760, and pivot 0.5 puts the left edge at -380.
  const float w = ps.x * (_anchorMax.x - _anchorMin.x) + _sizeDelta.x;
  const float h = ps.y * (_anchorMax.y - _anchorMin.y) + _sizeDelta.y;
  return {-_pivot.x * w, -_pivot.y * h, w, h};
}

void RectTransform::Absorb() const {
  const Vector2 local{localPosition.x, localPosition.y};
  const Transform* p = parent();
  if (p != _writtenParent) {
    // Reparented: a move made to keep the world position counts from the new parent's anchors.
    if (local != _writtenLocal) _anchored = local - AnchorReference(ParentRect());
    _writtenParent = p;
    _writtenLocal = local;
    ++_version;
  } else if (local != _writtenLocal) {
    // Only the difference is added: written 10, found 25 and anchored 5 gives 20.
    _anchored += local - _writtenLocal;
    _writtenLocal = local;
    ++_version;
  }
}

void RectTransform::Apply() const {
  Absorb();
  const Vector2 local = AnchorReference(ParentRect()) + _anchored;
  auto* self = const_cast<RectTransform*>(this);
  self->localPosition.x = local.x;
  self->localPosition.y = local.y;
  // Recorded so that the next Absorb does not take this write for a direct one.
  _writtenLocal = local;
  ++_version;
}

void RectTransform::ApplyTree(const Rect& parentRect) { ApplyTree(parentRect, rect()); }

// `mine` is this rectangle, handed down so that a subtree is laid out without climbing back to the root.
void RectTransform::ApplyTree(const Rect& parentRect, const Rect& mine) {
  _dirty = _dirtyBelow = false;
  Absorb();
  const Vector2 local = AnchorReference(parentRect) + _anchored;
  localPosition.x = local.x;
  localPosition.y = local.y;
  _writtenLocal = local;
  ++_version;
  // Inactive subtrees neither draw nor take input; they are laid out by the first pass after they wake up.
  for (auto& ch : gameObject()->children())
    if (ch->activeSelf())
      if (auto* rt = AsRect(ch->transform())) rt->ApplyTree(mine, rt->RectWithin(mine));
}

void RectTransform::MarkDirty() {
  _dirty = true;
  // Ancestors learn that a descendant waits, up to the first that knows already.
  for (RectTransform* p = ParentRT(this); p && !p->_dirtyBelow; p = ParentRT(p)) p->_dirtyBelow = true;
}

void RectTransform::LayoutMarked(const Rect& parentRect) {
  // A dirty node lays out its whole active subtree, so marks there need no visit of their own. A
  // node with only marked descendants keeps its position and just passes its rectangle down.
  if (_dirty) {
    ApplyTree(parentRect, RectWithin(parentRect));
    return;
  }
  if (!_dirtyBelow) return;
  _dirtyBelow = false;
  const Rect mine = RectWithin(parentRect);
  // Marks inside switched-off subtrees wait: switching on lays the subtree out.
  for (auto& ch : gameObject()->children())
    if (ch->activeSelf())
      if (auto* rt = AsRect(ch->transform()); rt && (rt->_dirty || rt->_dirtyBelow)) rt->LayoutMarked(mine);
}

// Unlike ApplyTree, this takes direct children that are switched off too; switched-off ones
// further down are still skipped.
void RectTransform::ApplyChildren() {
  const Rect mine = rect();
  for (auto& ch : gameObject()->children())
    if (auto* rt = AsRect(ch->transform())) rt->ApplyTree(mine, rt->RectWithin(mine));
}

void RectTransform::Refresh() const {
  Absorb();
  const Vector2 local = AnchorReference(ParentRect()) + _anchored;
  // Already in place (bit for bit): nothing changes, so the version stays and its readers skip their work.
  if (SameBits(local, {localPosition.x, localPosition.y}) && SameBits(local, _writtenLocal)) return;
  auto* self = const_cast<RectTransform*>(this);
  self->localPosition.x = local.x;
  self->localPosition.y = local.y;
  _writtenLocal = local;
  ++_version;
}

void RectTransform::ApplyChain() const {
  const RectTransform* chain[64];
  int n = 0;
  // Collects at most 64 levels, nearest first, and ends at a parent that is not a rect.
  for (const RectTransform* t = this; t && n < 64; t = ParentRT(t)) chain[n++] = t;
  for (int i = n - 1; i >= 0; --i) chain[i]->Refresh();
}

void RectTransform::UpdateLayout() { ApplyTree(ParentRect()); }

Vector2 RectTransform::anchoredPosition() const {
  Absorb();
  return _anchored;
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
  // Without this, the Absorb inside Apply would add a pending direct write on top of v.
  Absorb();
  _anchored = v;
  Apply();
}

void RectTransform::SetAnchorMin(Vector2 v) {
  Absorb();
  _anchorMin = v;
  // Must precede ApplyChildren, whose rect() would otherwise return the rectangle cached for the
  // old anchors.
  SizesChanged();
  Apply();
  ApplyChildren();
}

void RectTransform::SetAnchorMax(Vector2 v) {
  Absorb();
  _anchorMax = v;
  SizesChanged();
  Apply();
  ApplyChildren();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  Absorb();
  _anchorMin = min;
  _anchorMax = max;
  SizesChanged();
  Apply();
  ApplyChildren();
}

void RectTransform::SetPivot(Vector2 v) {
  Absorb();
  _pivot = v;
  SizesChanged();
  Apply();
  ApplyChildren();
}

void RectTransform::SetSizeDelta(Vector2 v) {
  Absorb();
  _sizeDelta = v;
  SizesChanged();
  Apply();
  ApplyChildren();
}

Vector2 RectTransform::offsetMin() const {
  const Vector2 a = anchoredPosition();
  // Anchored 10, size delta 100 and pivot 0.5 give -40 here and 60 for offsetMax.
  return {a.x - _sizeDelta.x * _pivot.x, a.y - _sizeDelta.y * _pivot.y};
}

Vector2 RectTransform::offsetMax() const {
  const Vector2 a = anchoredPosition();
  return {a.x + _sizeDelta.x * (1 - _pivot.x), a.y + _sizeDelta.y * (1 - _pivot.y)};
}

void RectTransform::SetOffsetMin(Vector2 v) {
  const Vector2 offset = v - offsetMin();
  Absorb();
  _sizeDelta -= offset;
  // Keeps the opposite edge still. Moving offsetMin from -40 to -60 with pivot 0.5 takes size
  // delta 100 to 120 and anchored 10 to 0, so offsetMax stays 60.
  _anchored += Vector2{offset.x * (1 - _pivot.x), offset.y * (1 - _pivot.y)};
  SizesChanged();
  Apply();
  ApplyChildren();
}

void RectTransform::SetOffsetMax(Vector2 v) {
  const Vector2 offset = v - offsetMax();
  Absorb();
  _sizeDelta += offset;
  _anchored += Vector2{offset.x * _pivot.x, offset.y * _pivot.y};
  SizesChanged();
  Apply();
  ApplyChildren();
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  Absorb();
  _anchorMin = {0, 0};
  _anchorMax = {1, 1};
  _sizeDelta = {-(left + right), -(bottom + top)};
  // Insets 10 left and 30 right give size delta -40 and, at pivot 0.5, anchored -10.
  _anchored = {left + _sizeDelta.x * _pivot.x, bottom + _sizeDelta.y * _pivot.y};
  SizesChanged();
  Apply();
  ApplyChildren();
}

// The anchors' span already supplies part of the size: in an 800 wide parent with anchors 0 and
// 0.5, asking for 500 stores a delta of 100.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const Rect pr = ParentRect();
  Absorb();
  if (axis == Axis::Horizontal)
    _sizeDelta.x = size - pr.width * (_anchorMax.x - _anchorMin.x);
  else
    _sizeDelta.y = size - pr.height * (_anchorMax.y - _anchorMin.y);
  SizesChanged();
  Apply();
  ApplyChildren();
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  ApplyChain();
  const Rect r = rect();
  return {TransformPoint({r.xMin(), r.yMin()}), TransformPoint({r.xMin(), r.yMax()}),
          TransformPoint({r.xMax(), r.yMax()}), TransformPoint({r.xMax(), r.yMin()})};
}

Vector2 RectTransform::ScreenPointToLocal(Vector2 screenPoint) const {
  ApplyChain();
  const Vector3 l = InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
  return {l.x, l.y};
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
  const Vector2 l = ScreenPointToLocal(screenPoint);
  return rect().Contains(l);  // lower edges in, upper edges out: neighbours never both hit
}

}  // namespace engine
