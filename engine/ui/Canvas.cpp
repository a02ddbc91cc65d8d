#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SameBits.h"
#include "engine/core/Statics.h"
#include "engine/render/Graphics.h"
#include "engine/render/Layers.h"
#include "engine/render/RenderSystem.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GridLayoutGroup.h"

namespace engine {
namespace {
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> all;
  return all;
}
uint64_t nextSerial = 0;
int laidOutFrame = -1;
// Root canvases as of a hierarchy epoch and a set of enabled canvases: asked several times a frame (layout,
// hit tests, drawing), and walking every canvas's ancestors each time showed in profiles.
struct RootCache {
  uint64_t epoch = 0, registrySerial = 0;
  std::vector<Canvas*> roots;  // in drawing order
} rootCache;
uint64_t registrySerial = 1;

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

Rect ScreenBounds(const RectTransform& rt) {
  const auto c = rt.GetWorldCorners();
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// What a node's own canvas groups and rect masks impose on it and its descendants.
void Inherit(const GameObject* g, float& alpha, bool& blocks, std::optional<Rect>& clip) {
  for (auto& c : g->components()) {
    const uint8_t kind = c->kindBits();
    if (!(kind & (Component::KIND_CANVAS_GROUP | Component::KIND_RECT_MASK)) || c->IsDestroyed() ||
        !c->enabled())
      continue;
    if (kind & Component::KIND_CANVAS_GROUP) {
      const auto* group = static_cast<const CanvasGroup*>(c.get());
      alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
      blocks = group->ignoreParentGroups ? group->blocksRaycasts : blocks && group->blocksRaycasts;
    } else if (const RectTransform* rt = RectTransform::Of(g)) {
      const Rect r = ScreenBounds(*rt);
      clip = clip ? Intersect(*clip, r) : r;
    }
  }
}

bool Drawable(const Component& c) {
  return (c.kindBits() & Component::KIND_GRAPHIC) && !c.IsDestroyed() && c.enabled();
}

void Walk(const GameObject* g, float alpha, bool blocks, std::optional<Rect> clip,
          std::vector<Canvas::Item>& out) {
  if (!g->activeSelf() || g->IsDestroyed()) return;
  Inherit(g, alpha, blocks, clip);
  for (auto& c : g->components())
    if (Drawable(*c)) out.push_back({static_cast<Graphic*>(c.get()), alpha, blocks, clip});
  for (auto& ch : g->children()) Walk(ch.get(), alpha, blocks, clip, out);
}

// Walk in reverse: children last to first, then the node's own graphics last to first. `skip` may leave out
// a subtree from what its ancestors impose (when nothing below could be accepted).
template <class Accept, class Skip>
Graphic* WalkBack(const GameObject* g, float alpha, bool blocks, std::optional<Rect> clip,
                  const Accept& accept, const Skip& skip) {
  if (!g->activeSelf() || g->IsDestroyed()) return nullptr;
  Inherit(g, alpha, blocks, clip);
  if (skip(blocks, clip)) return nullptr;
  const auto& children = g->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (Graphic* hit = WalkBack(it->get(), alpha, blocks, clip, accept, skip)) return hit;
  const auto& components = g->components();
  for (auto it = components.rbegin(); it != components.rend(); ++it)
    if (Drawable(**it)) {
      auto* gr = static_cast<Graphic*>(it->get());
      if (accept(Canvas::Item{gr, alpha, blocks, clip})) return gr;
    }
  return nullptr;
}

void DrawCanvases(RenderSystem& rs) {
  RenderDevice& dev = rs.device();
  if (!dev.DrawsPixels()) return;
  Canvas::ForceUpdateCanvases();
  const int h = dev.ScreenRect().h;
  std::vector<Canvas::Item> items;
  std::optional<Rect> applied;
  dev.SetClip(nullptr);
  for (Canvas* canvas : Canvas::RootCanvases()) {
    items.clear();
    canvas->Collect(items);
    for (auto& item : items) {
      if (item.clip != applied) {
        if (item.clip) {
          const Rect& c = *item.clip;
          const int x0 = int(std::lround(c.x)), x1 = int(std::lround(c.xMax()));
          const int y0 = int(std::lround(float(h) - c.yMax())), y1 = int(std::lround(float(h) - c.y));
          const IntRect ir{x0, y0, x1 - x0, y1 - y0};
          dev.SetClip(&ir);
        } else {
          dev.SetClip(nullptr);
        }
        applied = item.clip;
      }
      UIDrawContext ctx{dev, h, item.alpha};
      item.graphic->DrawUI(ctx);
    }
  }
  dev.SetClip(nullptr);
}

void EnsureOverlay() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RenderSystem::RegisterOverlay(0, &DrawCanvases);
}
}  // namespace

FACEDROP_ON_RESET(Canvas) {
  Registry().clear();
  laidOutFrame = -1;
  rootCache = {};
  ++registrySerial;
}

void Canvas::OnEnable() {
  if (_serial == 0) _serial = ++nextSerial;
  Registry().push_back(this);
  ++registrySerial;
  EnsureOverlay();
}

void Canvas::OnDisable() {
  std::erase(Registry(), this);
  ++registrySerial;
}

void Canvas::LateUpdate() {
  if (Time::frameCount() == laidOutFrame) return;
  laidOutFrame = Time::frameCount();
  ForceUpdateCanvases();
}

bool Canvas::isRootCanvas() const {
  for (const GameObject* g = gameObject()->parent(); g; g = g->parent())
    for (auto* c : g->GetComponents<Canvas>())
      if (c->enabled()) return false;
  return true;
}

float Canvas::ScaleFor(int screenWidth, int screenHeight) const {
  if (_scaleKey.w == screenWidth && _scaleKey.h == screenHeight &&
      _scaleKey.reference == referenceResolution && _scaleKey.match == matchWidthOrHeight)
    return _scaleKey.scale;
  _scaleKey = {screenWidth, screenHeight, referenceResolution, matchWidthOrHeight, 1.f};
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0)
    return 1.f;
  const float lw = std::log2(float(screenWidth) / referenceResolution.x);
  const float lh = std::log2(float(screenHeight) / referenceResolution.y);
  return _scaleKey.scale = std::exp2(Mathf::Lerp(lw, lh, matchWidthOrHeight));
}

// Forced inline: the call itself cost as much as the comparisons, eight or more roots a frame.
[[gnu::always_inline]] inline bool Canvas::LaidOutFor(int w, int h) {
  // Every frame asks every root canvas; on the same screen with the root as this canvas left it, only the
  // marks since need a pass. Compared bit for bit: a difference the float compare would not see only sends
  // it down the full check of Layout.
  if (_laid.rt && _laid.rt == gameObject()->transform() && _laid.w == w && _laid.h == h &&
      SameBits(_laid.reference, referenceResolution) && SameBits(_laid.match, matchWidthOrHeight) &&
      SameRoot(*_laid.rt) &&
      (_laid.epoch == GameObject::hierarchyEpoch() || _laid.rt->parent() == _laid.rt->_writtenParent)) {
    _laid.epoch = GameObject::hierarchyEpoch();
    RectTransform* rt = _laid.rt;
    if (rt->_dirty || rt->_dirtyBelow) rt->LayoutMarked(rt->ParentRect());
    return true;
  }
  return false;
}

void Canvas::Layout(int w, int h) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  _scale = ScaleFor(w, h);
  // Root canvases are driven: whatever was set on them, they cover the screen.
  const Vector2 size{float(w) / _scale, float(h) / _scale}, centre{float(w) / 2.f, float(h) / 2.f};
  const Vector3 scale{_scale, _scale, 1.f};
  rt->Absorb();
  if (rt->_anchorMin == Vector2{0, 0} && rt->_anchorMax == Vector2{0, 0} &&
      rt->_pivot == Vector2{0.5f, 0.5f} && rt->_sizeDelta == size && rt->_anchored == centre &&
      rt->localScale == scale && rt->localEulerAngles == Vector3{}) {
    // Same screen, same root: only what was marked since.
    rt->LayoutMarked(rt->ParentRect());
  } else {
    rt->_anchorMin = rt->_anchorMax = {0, 0};
    rt->_pivot = {0.5f, 0.5f};
    rt->_sizeDelta = size;
    RectTransform::SizesChanged();
    rt->_anchored = centre;
    rt->localScale = scale;
    rt->localEulerAngles = {};
    rt->UpdateLayout();
  }
  _laid = {rt, w, h, referenceResolution, matchWidthOrHeight, RootState(*rt), GameObject::hierarchyEpoch()};
}

std::vector<Canvas*> Canvas::RootCanvases() { return SortedRoots(); }

Canvas::RootSnapshot Canvas::RootState(const RectTransform& rt) {
  return {rt._version, {rt.localPosition.x, rt.localPosition.y}, rt.localScale, rt.localEulerAngles};
}

bool Canvas::SameRoot(const RectTransform& rt) const {
  // The layout state itself is private: any change to it bumps the version. The transform's fields are
  // public, so they are compared.
  const RootSnapshot& s = _laid.root;
  return s.version == rt._version && SameBits(s.local, {rt.localPosition.x, rt.localPosition.y}) &&
         SameBits(s.scale, rt.localScale) && SameBits(s.euler, rt.localEulerAngles);
}

const std::vector<Canvas*>& Canvas::SortedRoots() {
  const auto drawnBefore = [](Canvas* a, Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->_serial < b->_serial;
  };
  if (rootCache.epoch != GameObject::hierarchyEpoch() || rootCache.registrySerial != registrySerial) {
    rootCache.roots.clear();
    for (Canvas* c : Registry())
      if (c->isActiveAndEnabled() && c->isRootCanvas()) rootCache.roots.push_back(c);
    rootCache.epoch = GameObject::hierarchyEpoch();
    rootCache.registrySerial = registrySerial;
    std::sort(rootCache.roots.begin(), rootCache.roots.end(), drawnBefore);
  } else if (!std::is_sorted(rootCache.roots.begin(), rootCache.roots.end(), drawnBefore)) {
    // A sorting order changed since (a public field): the order is total, so sorting again gives what a
    // fresh list would.
    std::sort(rootCache.roots.begin(), rootCache.roots.end(), drawnBefore);
  }
  return rootCache.roots;
}

void Canvas::ForceUpdateCanvases() {
  const int w = Graphics::screenWidth(), h = Graphics::screenHeight();
  // A pass runs every frame (and for hit tests): the list keeps its storage between calls (taken, so a
  // nested pass is safe).
  static std::vector<Canvas*> scratch;
  std::vector<Canvas*> roots = std::move(scratch);
  const auto& sorted = SortedRoots();
  roots.assign(sorted.begin(), sorted.end());
  for (Canvas* c : roots)
    if (!c->LaidOutFor(w, h)) c->Layout(w, h);
  // Layout groups place their children from the laid-out sizes; placing lays out what it moves, and what
  // it adds waits marked.
  if (GridLayoutGroup::ApplyAll())
    for (Canvas* c : roots)
      if (RectTransform* rt = c->rectTransform()) rt->LayoutMarked(rt->ParentRect());
  scratch = std::move(roots);
}

void Canvas::Collect(std::vector<Item>& out) const { Walk(gameObject(), 1.f, true, std::nullopt, out); }

Graphic* Canvas::FindLastHit(Vector2 p, LayerMask mask) const {
  // The hit test inlined into the walk: a hit test runs over every canvas, and the bots test before each
  // press. A subtree is left out when the point lies well outside a mask above it (a scrolled list's
  // hidden rows, the whole list for a tap beside it): masks further down only narrow the clip, give or
  // take rounding far below the margin, so nothing below could take the hit. A group that lets taps
  // through leaves nothing out: one further down may block again.
  constexpr float kMargin = 1.f;  // screen pixels
  return WalkBack(
      gameObject(), 1.f, true, std::nullopt,
      [&](const Item& item) {
        return item.graphic->raycastTarget && item.blocksRaycasts &&
               Layers::Contains(mask, item.graphic->gameObject()->layer()) &&
               (!item.clip || item.clip->Contains(p)) && item.graphic->HitTest(p);
      },
      [&](bool, const std::optional<Rect>& clip) {
        return clip && (p.x < clip->x - kMargin || p.x > clip->xMax() + kMargin || p.y < clip->y - kMargin ||
                        p.y > clip->yMax() + kMargin);
      });
}

}  // namespace engine
