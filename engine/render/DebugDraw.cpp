#include "engine/render/DebugDraw.h"

#include <cmath>
#include <limits>

#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

struct Entry {
  DebugLine line;
  int frame;      // the frame it was added in: due then whatever its duration
  double expiry;  // real time it lapses at
};

struct State {
  std::vector<Entry> entries;
  int prunedFrame = -1;
  std::optional<bool> visible;
} s;

FACEDROP_ON_RESET(DebugDraw) { s = State{}; }

bool Due(const Entry& e) {
  return e.frame == Time::frameCount() || Time::realtimeSinceStartupAsDouble() < e.expiry;
}

// Once a frame, so a component adding lines every frame costs no more than the lines it adds.
void Prune() {
  if (s.prunedFrame == Time::frameCount()) return;
  s.prunedFrame = Time::frameCount();
  std::erase_if(s.entries, [](const Entry& e) { return !Due(e); });
}

void DrawLines(RenderSystem& rs) {
  if (s.entries.empty() || !DebugDraw::visible()) return;
  RenderDevice& dev = rs.device();
  const Camera* cam = Camera::main();
  if (!dev.DrawsPixels() || !cam || cam->targetTexture) return;
  Prune();
  const float h = float(dev.ScreenRect().h);
  dev.SetClip(nullptr);
  for (const Entry& e : s.entries) {
    if (!Due(e)) continue;
    const Vector3 a = cam->WorldToScreenPoint(e.line.from), b = cam->WorldToScreenPoint(e.line.to);
    // Device pixels: origin top left, y down, so the angle below turns clockwise as the device expects.
    const float ax = a.x, ay = h - a.y, bx = b.x, by = h - b.y;
    const float dx = bx - ax, dy = by - ay;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) continue;
    DrawQuad q;
    q.dest =
        Rect((ax + bx) / 2 - len / 2, (ay + by) / 2 - DebugDraw::LineWidth / 2, len, DebugDraw::LineWidth);
    q.center = {len / 2, DebugDraw::LineWidth / 2};
    q.angle = std::atan2(dy, dx) * Mathf::Rad2Deg;
    q.color = e.line.color;
    dev.Draw(q);
  }
}

void Add(DebugLine line, double expiry) {
  static const bool registered = (RenderSystem::RegisterOverlay(50, &DrawLines), true);
  (void)registered;
  Prune();
  s.entries.push_back({line, Time::frameCount(), expiry});
}

}  // namespace

void DebugDraw::Line(Vector3 from, Vector3 to, Color color, float duration) {
  Add({from, to, color, false}, Time::realtimeSinceStartupAsDouble() + std::max(0.f, duration));
}

bool DebugDraw::visible() { return s.visible.value_or(Application::isDebugBuild()); }
void DebugDraw::SetVisible(std::optional<bool> v) { s.visible = v; }

std::vector<DebugLine> DebugDraw::Lines() {
  std::vector<DebugLine> out;
  for (const Entry& e : s.entries)
    if (Due(e)) out.push_back(e.line);
  return out;
}

void DebugDraw::Clear() { s.entries.clear(); }

void Gizmos::DrawLine(Vector3 from, Vector3 to, Color color) {
  Add({from, to, color, true}, -std::numeric_limits<double>::infinity());
}

}  // namespace engine
