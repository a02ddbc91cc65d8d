/*
 * Measures the work between two pacing waits and keeps one tagged sample per frame in memory.
 * AfterPace stamps the start, BeforePace closes the sample, and the destructor writes them all
 * out, so no file is touched while measuring. An empty path is the off switch that each of these
 * steps checks.
 */
#include "app/FrameTimes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/World.h"
#include "engine/screens/ScreenManager.h"
#include "engine/time/Time.h"
#include "engine/ui/ScrollRect.h"
#include "game/GameplayController.h"
#include "game/SelectFaceController.h"

namespace facedrop_app {
using game::GameplayController;
using game::SelectFaceController;

FrameTimes::FrameTimes() {
  if (const char* p = std::getenv("FACEDROP_FRAME_TIMES"); p && *p) {
    _path = p;
    _frames.reserve(1 << 16);  // no reallocation inside a measured stretch
  }
}

FrameTimes::~FrameTimes() {
  if (_path.empty()) return;
  std::FILE* f = std::fopen(_path.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "facedrop: cannot write the frame times to %s\n", _path.c_str());
    return;
  }
  for (const Frame& fr : _frames) std::fprintf(f, "%.4f %.3f %s\n", fr.at, fr.ms, fr.tag.c_str());
  std::fclose(f);
}

void FrameTimes::BeforePace() {
  // The first call has no start stamp yet, so that frame is left out.
  if (_path.empty() || _begin == std::chrono::steady_clock::time_point{}) return;
  const auto end = std::chrono::steady_clock::now();
  const float ms = std::chrono::duration<float, std::milli>(end - _begin).count();
  // The tag is worked out after the end time was taken, so its object search is not counted in
  // this frame's work.
  _frames.push_back({engine::Time::realtimeSinceStartup(), ms, Tag()});
}

void FrameTimes::AfterPace() {
  if (!_path.empty()) _begin = std::chrono::steady_clock::now();
}

std::string FrameTimes::Tag() {
  engine::Controller* top = engine::ScreenManager::Top();
  if (auto* g = dynamic_cast<GameplayController*>(top)) {
    const int i = g->currentIndex();
    // The index is checked against the steps before use; outside that range the frame gets the
    // screen's name.
    if (g->state() == GameplayController::State::Playing && i >= 0 &&
        i < static_cast<int>(g->steps().size())) {
      const auto& s = g->steps()[static_cast<size_t>(i)];
      if (s.Initialize() && !s.EndStep()) return "falling";
    }
  } else if (dynamic_cast<SelectFaceController*>(top)) {
    if (engine::World* w = engine::World::Current())
      for (engine::ScrollRect* r : w->FindObjectsOfType<engine::ScrollRect>()) {
        const engine::Vector2 v = r->velocity();
        // The speed threshold lets a view that has almost come to rest count as still.
        if (r->isDragging() || std::abs(v.x) + std::abs(v.y) > 1.f) return "scrolling";
      }
  }
  const std::string name = engine::ScreenManager::TopName();
  return name.empty() ? "none" : name;
}

}  // namespace facedrop_app
