// A scroll view: a content rectangle dragged inside a clipping viewport, with inertia after release,
// elastic or clamped edges and the mouse wheel. Because it handles drags, a drag that starts on a
// button in the content and goes past the drag threshold (10 design pixels) scrolls instead of
// clicking. Runs on real time, so it still moves while the game is paused.
#pragma once
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  RectRef content;
  RectRef viewport;  // nullptr: this object's rectangle
  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds to spring back past an edge
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the speed left after one second
  float scrollSensitivity = 60.f;   // design pixels per wheel notch
  Event<Vector2> onValueChanged;    // normalised position, when the content moves

  [[nodiscard]] Vector2 velocity() const { return _velocity; }
  void SetVelocity(Vector2 v) { _velocity = v; }
  void StopMovement() { _velocity = {}; }
  [[nodiscard]] bool isDragging() const { return _dragging; }
  // 0 = left/bottom, 1 = right/top (x, y); (0, 1) shows the top-left of the content.
  [[nodiscard]] Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 p);
  [[nodiscard]] float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  [[nodiscard]] RectTransform* ViewRect() const;
  void UpdateBounds() const;
  [[nodiscard]] Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 p);
  mutable Rect _viewBounds, _contentBounds;
  // What the bounds were last found from: the rectangles' generation and epoch, and the transforms from the
  // content and from the view up to the root, as they were. Asked every frame; unchanged, the bounds are
  // the same and finding them again (corners through both chains) is skipped.
  struct ChainNode {
    const Transform* transform;
    uint64_t version;
    Vector3 local, scale;
    float rotation;
  };
  [[nodiscard]] bool BoundsCurrent(const RectTransform& view, const RectTransform& content) const;
  void KeepBoundsKey(const RectTransform& view, const RectTransform& content) const;
  mutable std::vector<ChainNode> _boundsChain;
  mutable uint64_t _boundsSizes = 0, _boundsEpoch = 0;
  Vector2 _velocity, _pointerStart, _contentStart, _prevPosition;
  bool _dragging = false;
  bool _hasPrev = false;
};

}  // namespace engine
