// Layout rectangles of UI objects. A rect transform is placed by its anchors (fractions of the parent's
// rectangle), its pivot (the point it is positioned and turned about, as a fraction of its own
// rectangle), its anchored position (the pivot's offset from the anchor reference point) and its size
// delta (its size beyond the anchors' span). Scale and rotation are the Transform's.
//
// UI world space is screen pixels (origin bottom left, y up): a root canvas sits at the screen's centre
// with the canvas scale, so world corners of any UI rectangle are screen coordinates.
//
// The layout is kept as anchored position; the local position is derived from it and refreshed when a
// property, the parent's rectangle or the screen changes. A property setter lays out its subtree at once;
// what cannot be laid out at once (a new rect, a new parent, a new screen size) is marked dirty, and the
// canvas's pass of each frame lays out only the marked subtrees. Writing localPosition directly (or
// reparenting with worldPositionStays) moves the anchored position along, as it should.
#pragma once
#include <array>

#include "engine/core/GameObject.h"

namespace engine {

class RectTransform : public Transform {
 public:
  explicit RectTransform(GameObject* owner);

  // The rect transform of an object, or nullptr when it has a plain transform. Inline: asked for every
  // node of every walk (layout, hit tests, grids).
  static RectTransform* Of(const GameObject* go) {
    Transform* t = go ? go->transform() : nullptr;
    return t && t->isRect() ? static_cast<RectTransform*>(t) : nullptr;
  }
  static RectTransform* Of(const Component* c) { return c ? Of(c->gameObject()) : nullptr; }
  // Makes GameObject::CreateUI create rect transforms (done at start-up; idempotent).
  static void InstallFactory();

  [[nodiscard]] Vector2 anchorMin() const { return _anchorMin; }
  [[nodiscard]] Vector2 anchorMax() const { return _anchorMax; }
  [[nodiscard]] Vector2 pivot() const { return _pivot; }
  [[nodiscard]] Vector2 sizeDelta() const { return _sizeDelta; }
  [[nodiscard]] Vector2 anchoredPosition() const;
  void SetAnchorMin(Vector2 v);  // default (0.5, 0.5)
  void SetAnchorMax(Vector2 v);  // default (0.5, 0.5)
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 v);             // default (0.5, 0.5); the anchored position stays
  void SetSizeDelta(Vector2 v);         // default (100, 100)
  void SetAnchoredPosition(Vector2 v);  // default (0, 0)
  // Edges relative to the anchors: offsetMin = lower-left corner minus the lower-left anchor point.
  [[nodiscard]] Vector2 offsetMin() const;
  [[nodiscard]] Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  // Anchors to the parent's corners with the given insets (a stretched panel).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

  enum class Axis { Horizontal, Vertical };
  // Sets the size along one axis, keeping the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in local space (relative to the pivot).
  [[nodiscard]] Rect rect() const;
  // World corners (screen pixels for UI): bottom-left, top-left, top-right, bottom-right.
  [[nodiscard]] std::array<Vector3, 4> GetWorldCorners() const;
  // The screen point in local space (relative to the pivot).
  [[nodiscard]] Vector2 ScreenPointToLocal(Vector2 screenPoint) const;
  [[nodiscard]] bool ContainsScreenPoint(Vector2 screenPoint) const;

  // Refreshes the local positions of this subtree from the layout (what the canvas does each frame).
  void UpdateLayout();
  // The layout pass skips switched-off subtrees, so one that is switched on catches up at once.
  void OnActivated() override { UpdateLayout(); }
  // A new parent means new anchors to count from: laid out by the next pass.
  void OnParentChanged() override {
    SizesChanged();
    MarkDirty();
  }
  // Marks this subtree for the next layout pass.
  void MarkDirty();
  [[nodiscard]] bool layoutDirty() const { return _dirty; }
  // Grows whenever this rect's layout state changes; a direct write of localPosition counts once it is
  // folded in (writtenDirectly() tells one that is not yet).
  [[nodiscard]] uint64_t layoutVersion() const { return _version; }
  // Grows whenever an anchor, pivot or size delta of any rect changes (with the hierarchy epoch, what every
  // rectangle depends on).
  [[nodiscard]] static uint64_t sizesGeneration() { return s_sizesGeneration; }
  [[nodiscard]] bool writtenDirectly() const {
    return localPosition.x != _writtenLocal.x || localPosition.y != _writtenLocal.y;
  }

 private:
  friend class Canvas;  // lays out root canvases without a pass per property
  [[nodiscard]] Rect ParentRect() const;
  [[nodiscard]] Vector2 AnchorReference(const Rect& parentRect) const;
  void Absorb() const;   // folds direct writes of localPosition into the anchored position
  void Apply() const;    // local position from the layout
  void Refresh() const;  // the same for a reader: a position already in place is left as it is
  void ApplyTree(const Rect& parentRect);
  void ApplyTree(const Rect& parentRect, const Rect& mine);
  [[nodiscard]] Rect RectWithin(const Rect& parentRect) const;  // this rectangle inside the parent's
  void ApplyChildren();
  void ApplyChain() const;  // ancestors first, so world positions are current
  // The pass of a frame: lays out the marked subtrees below this one.
  void LayoutMarked(const Rect& parentRect);
  // Rectangles depend only on the anchors, pivots and size deltas up the chain and on who the parents are,
  // all private or announced: each rect keeps its last answer until one of them changes anywhere (asked by
  // every setter, hit test and corner query, the answer otherwise climbs to the root each time).
  static void SizesChanged() { ++s_sizesGeneration; }
  static inline uint64_t s_sizesGeneration = 1;  // never reset: a stale answer can never look current
  mutable Rect _rectCached;
  mutable uint64_t _rectGeneration = 0, _rectEpoch = 0;
  Vector2 _anchorMin{0.5f, 0.5f}, _anchorMax{0.5f, 0.5f}, _pivot{0.5f, 0.5f}, _sizeDelta{100.f, 100.f};
  mutable Vector2 _anchored{0, 0};
  mutable Vector2 _writtenLocal{0, 0};
  mutable const Transform* _writtenParent = nullptr;
  // Bumped whenever the layout state above changes (every setter, layout and folded direct write goes
  // through Apply, ApplyTree or Absorb), so a reader can tell "unchanged" without comparing it all.
  mutable uint64_t _version = 0;
  bool _dirty = true;        // needs a layout (a new rect starts so)
  bool _dirtyBelow = false;  // a descendant needs one
};

// A weak handle to a rect transform, held through its object (which owns it): reads as null once the
// object is destroyed. (A Ref<RectTransform> would always be null: transforms are not shared objects.)
class RectRef {
 public:
  RectRef() = default;
  RectRef(RectTransform* rt) : _object(rt ? rt->gameObject() : nullptr) {}  // NOLINT: implicit, like Ref
  [[nodiscard]] RectTransform* get() const { return RectTransform::Of(_object.get()); }
  RectTransform* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  Ref<GameObject> _object;
};

}  // namespace engine
