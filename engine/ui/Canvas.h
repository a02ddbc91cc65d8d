// Screen-space canvases, drawn after the world. A root canvas (a Canvas on a UI object without a canvas
// above it) covers the screen and scales its children from the 1080 × 1920 portrait reference: one
// design pixel is scaleFactor() screen pixels. Canvases draw in ascending sortingOrder (ties: creation
// order); inside one, objects draw in hierarchy order (parents before children, siblings in order).
// CanvasGroup fades, disables and un-blocks whole subtrees; RectMask2D clips its descendants.
// A root canvas should sit at the top of its scene or under plain objects at the origin: its own
// position and scale are driven. Main thread only.
#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Graphic;

class Canvas : public Component {
 public:
  int sortingOrder = 0;                         // higher draws later, and is hit first
  Vector2 referenceResolution{1080.f, 1920.f};  // the design resolution
  float matchWidthOrHeight = 0.f;               // 0: scale by width, 1: by height (log blend)

  // Screen pixels per design pixel as of the last layout.
  [[nodiscard]] float scaleFactor() const { return _scale; }
  [[nodiscard]] bool isRootCanvas() const;
  [[nodiscard]] RectTransform* rectTransform() const { return RectTransform::Of(gameObject()); }
  // The scale a canvas would have on a screen of w × h pixels.
  [[nodiscard]] float ScaleFor(int screenWidth, int screenHeight) const;

  // Lays out every root canvas for the current screen size (the renderer and the hit test call it).
  static void ForceUpdateCanvases();
  // Enabled root canvases on active objects, in drawing order.
  static std::vector<Canvas*> RootCanvases();

  // One graphic met by the traversal, with what its ancestors impose on it.
  struct Item {
    Graphic* graphic;
    float alpha;  // product of the canvas groups above
    bool blocksRaycasts;
    std::optional<Rect> clip;  // screen pixels (y up) from the rect masks above
  };
  // The canvas's graphics in drawing order.
  void Collect(std::vector<Item>& out) const;
  // The topmost graphic that takes a hit at screen point p: a raycast target on a layer of `mask`, not
  // under a group that lets taps through, inside the masks above it and under p.
  [[nodiscard]] Graphic* FindLastHit(Vector2 p, uint32_t mask) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Lays the canvases out once a frame, drawn or not, so layouts read after a frame are current.
  void LateUpdate() override;

 private:
  // True (after a pass over what was marked since) when the screen and the root are as the last layout
  // left them; else Layout lays the root out for the screen.
  bool LaidOutFor(int screenWidth, int screenHeight);
  void Layout(int screenWidth, int screenHeight);
  // The cached list RootCanvases copies (valid until the hierarchy or the set of canvases changes).
  static const std::vector<Canvas*>& SortedRoots();
  float _scale = 1.f;
  uint64_t _serial = 0;
  struct ScaleKey {
    int w = -1, h = -1;
    Vector2 reference;
    float match = 0;
    float scale = 1.f;
  };
  mutable ScaleKey _scaleKey;  // the last ScaleFor answer (two transcendental calls a frame otherwise)
  // What a root's layout reads, as the last layout left it.
  struct RootSnapshot {
    uint64_t version = 0;  // of the rect's own layout state
    Vector2 local;
    Vector3 scale, euler;
  };
  static RootSnapshot RootState(const RectTransform& rt);
  [[nodiscard]] bool SameRoot(const RectTransform& rt) const;  // as the last layout left it
  struct Laid {  // the last layout: for which screen, and what it drove the root to
    RectTransform* rt = nullptr;
    int w = -1, h = -1;
    Vector2 reference;
    float match = 0;
    RootSnapshot root;
    uint64_t epoch = 0;
  } _laid;
};

// Fades, disables or makes click-through a whole subtree. Final: controls find groups by exact type.
class CanvasGroup final : public Component {
 public:
  CanvasGroup() {
    _kindBits |= KIND_CANVAS_GROUP;
    ++s_serial;
  }
  ~CanvasGroup() override { ++s_serial; }
  CanvasGroup(const CanvasGroup&) = delete;
  CanvasGroup& operator=(const CanvasGroup&) = delete;
  // Bumped whenever a group is made or freed: what remembers groups by address asks again when it moves.
  [[nodiscard]] static uint64_t serial() { return s_serial; }
  float alpha = 1.f;           // multiplies the alpha of everything below
  bool interactable = true;    // false: selectables below do not react
  bool blocksRaycasts = true;  // false: graphics below are not hit (taps go through)
  bool ignoreParentGroups = false;

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  static inline uint64_t s_serial = 0;
};

// Clips drawing and hit tests of its descendants to its own rectangle (axis-aligned).
class RectMask2D : public Component {
 public:
  RectMask2D() { _kindBits |= KIND_RECT_MASK; }

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace engine
