/*
 * Places the children of each enabled grid group into equal cells, row by row from the top left.
 * Groups register themselves while enabled, and ApplyAll visits them from the shallowest to the
 * deepest. Before placing, it compares a snapshot of what the layout depends on with the one kept
 * from the last placement, and skips the group when they match.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/Statics.h"

namespace engine {
namespace {
std::vector<GridLayoutGroup*>& Registry() {
  static std::vector<GridLayoutGroup*> all;
  return all;
}
int Depth(const GameObject* g) {
  int d = 0;
  for (; g->parent(); g = g->parent()) ++d;
  return d;
}
}  // namespace

FACEDROP_ON_RESET(GridLayoutGroup) { Registry().clear(); }

// The registry holds raw pointers, so a group has to be disabled before it is freed.
void GridLayoutGroup::OnEnable() { Registry().push_back(this); }
void GridLayoutGroup::OnDisable() { std::erase(Registry(), this); }

void GridLayoutGroup::SetLayout() {
  RectTransform* self = RectTransform::Of(gameObject());
  if (!self) return;
  // Runs in every layout pass: the list keeps its storage between calls (taken, so a nested call is safe).
  static std::vector<RectTransform*> scratch;
  std::vector<RectTransform*> kids = std::move(scratch);
  kids.clear();
  for (auto& ch : gameObject()->children())
    if (ch->activeSelf() && !ch->IsDestroyed())
      if (auto* rt = RectTransform::Of(ch.get())) kids.push_back(rt);
  const float cw = std::max(0.f, cellSize.x), ch = std::max(0.f, cellSize.y);
  const Rect r = self->rect();
  const float avail = r.width - paddingLeft - paddingRight;
  int cols = constraintCount;
  // The last column needs no gap after it, hence the extra spacing in the sum: 320 available with
  // cells of 100 and gaps of 10 gives 330 / 110 = 3. The lower bound on the divisor prevents
  // division by zero.
  if (cols <= 0) cols = std::max(1, int(std::floor((avail + spacing.x) / std::max(1e-3f, cw + spacing.x))));
  const int n = static_cast<int>(kids.size());
  // Rounds up: 7 children in 3 columns make (7 + 2) / 3 = 3 rows, and no children make 0.
  const int rows = (n + cols - 1) / cols;
  if (fitHeight) {
    const float height =
        paddingTop + paddingBottom + float(rows) * ch + float(std::max(0, rows - 1)) * spacing.y;
    if (std::fabs(r.height - height) > 1e-3f)
      self->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
  }
  // Fewer children than columns are centred as the shorter row they form; an empty grid counts as
  // one column.
  const int usedCols = std::min(cols, std::max(1, n));
  const float gridW = float(usedCols) * cw + float(usedCols - 1) * spacing.x;
  const float startX = paddingLeft + (centerHorizontally ? (avail - gridW) / 2 : 0);
  for (int i = 0; i < n; ++i) {
    RectTransform* k = kids[static_cast<size_t>(i)];
    const int col = i % cols, row = i / cols;
    const Vector2 pv = k->pivot();
    // Measured from the top left corner with y upwards, so rows go negative. With cells of 100,
    // gaps of 10, no padding and centre pivots, child 4 of a 3-column grid gets (160, -160).
    const Vector2 pos{startX + float(col) * (cw + spacing.x) + pv.x * cw,
                      -(paddingTop + float(row) * (ch + spacing.y)) - (1 - pv.y) * ch};
    if (k->anchorMin() != Vector2{0, 1} || k->anchorMax() != Vector2{0, 1}) k->SetAnchors({0, 1}, {0, 1});
    if (k->sizeDelta() != Vector2{cw, ch}) k->SetSizeDelta({cw, ch});
    if (k->anchoredPosition() != pos) k->SetAnchoredPosition(pos);
  }
  scratch = std::move(kids);
}

// Collects everything the placement depends on. False means the snapshot cannot vouch for the
// current state, and the caller then places the group regardless. An input newly used by SetLayout
// must be added here too, or its changes go unnoticed.
bool GridLayoutGroup::ReadInputs(Inputs& in) const {
  const RectTransform* self = RectTransform::Of(gameObject());
  if (!self || self->writtenDirectly()) return false;
  in.cellSize = cellSize;
  in.spacing = spacing;
  in.padding[0] = paddingLeft;
  in.padding[1] = paddingRight;
  in.padding[2] = paddingTop;
  in.padding[3] = paddingBottom;
  in.constraintCount = constraintCount;
  in.centerHorizontally = centerHorizontally;
  in.fitHeight = fitHeight;
  in.epoch = GameObject::hierarchyEpoch();
  in.versions = 0;  // its own position does not matter, its size is `rect` below
  for (auto& ch : gameObject()->children()) {
    // A child marked for destruction leaves the grid before the hierarchy says so.
    if (ch->IsDestroyed()) return false;
    if (const RectTransform* rt = RectTransform::Of(ch.get())) {
      if (rt->writtenDirectly()) return false;
      // One sum stands for all the children, so a change to a single child's version shows.
      in.versions += rt->layoutVersion();
    }
  }
  in.rect = self->rect();
  return true;
}

bool GridLayoutGroup::ApplyAll() {
  auto& all = Registry();
  if (all.empty()) return false;
  // Every frame's layout pass comes here: the list keeps its storage, and each depth is found once.
  static std::vector<std::pair<int, GridLayoutGroup*>> scratch;
  std::vector<std::pair<int, GridLayoutGroup*>> groups = std::move(scratch);
  groups.clear();
  for (auto* g : all)
    if (g->isActiveAndEnabled()) groups.emplace_back(Depth(g->gameObject()), g);
  // Parents go first, since placing a parent group can resize a nested grid that then reads its
  // own rectangle.
  if (groups.size() > 1)
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [depth, g] : groups) {
    // Placing what is already in place sets nothing: skipped when nothing it reads moved since.
    Inputs now;
    const bool known = g->ReadInputs(now);
    if (known && g->_havePlaced && now == g->_placed) continue;
    g->SetLayout();
    // Read again after placing, because SetLayout may itself have changed the group's height and
    // its children; the earlier snapshot could then never match.
    g->_havePlaced = g->ReadInputs(g->_placed);
  }
  // Tells whether any group was active, not whether anything moved.
  const bool any = !groups.empty();
  scratch = std::move(groups);
  return any;
}

}  // namespace engine
