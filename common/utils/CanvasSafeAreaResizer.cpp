/*
 * Fits panels to the safe area through their anchors and reports screen changes, using one
 * file-wide snapshot shared by the resizers. Awake registers a resizer, takes the snapshot if
 * there is none yet and fits its panel. Update then compares the live screen with the snapshot,
 * but only in the resizer at the front of the list. When that one is destroyed, the next in the
 * list takes over.
 */
#include "common/utils/CanvasSafeAreaResizer.h"

#include <algorithm>

#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"

namespace Brevant::Utils {

using engine::Graphics;

namespace {

struct Screen {
  std::vector<CanvasSafeAreaResizer*> helpers;
  bool screenChangeVarsInitialized = false;
  engine::ScreenOrientation lastOrientation = engine::ScreenOrientation::LandscapeLeft;
  engine::Vector2 lastResolution{0, 0};
  engine::Rect lastSafeArea{0, 0, 0, 0};
} screen;

bool MobilePlatform() { return engine::Application::platform() == "Android"; }

engine::Vector2 Resolution() {
  return {static_cast<float>(Graphics::screenWidth()), static_cast<float>(Graphics::screenHeight())};
}

}  // namespace

engine::Event<> CanvasSafeAreaResizer::OnResolutionOrOrientationChanged;
bool CanvasSafeAreaResizer::watchOrientation = MobilePlatform();

FACEDROP_ON_RESET(CanvasSafeAreaResizer) {
  screen = Screen{};
  CanvasSafeAreaResizer::OnResolutionOrOrientationChanged.Clear();
  CanvasSafeAreaResizer::watchOrientation = MobilePlatform();
}

const std::vector<CanvasSafeAreaResizer*>& CanvasSafeAreaResizer::helpers() { return screen.helpers; }
engine::ScreenOrientation CanvasSafeAreaResizer::lastOrientation() { return screen.lastOrientation; }
engine::Vector2 CanvasSafeAreaResizer::lastResolution() { return screen.lastResolution; }
engine::Rect CanvasSafeAreaResizer::lastSafeArea() { return screen.lastSafeArea; }

void CanvasSafeAreaResizer::Reset() {
  engine::Transform* t = transform();
  safeAreaTransform =
      t && t->childCount() > 0 ? engine::RectTransform::Of(t->GetChild(0)->gameObject()) : nullptr;
}

void CanvasSafeAreaResizer::Awake() {
  if (std::find(screen.helpers.begin(), screen.helpers.end(), this) == screen.helpers.end())
    screen.helpers.push_back(this);
  _canvas = GetComponent<engine::Canvas>();
  _rectTransform = engine::RectTransform::Of(this);
  // A missing Canvas is only logged: the resizer stays listed and still fits its panel, as the
  // fitting uses just the panel and the screen size.
  if (!_canvas)
    engine::Log::Error("CanvasSafeAreaResizer on '" + name() + "' needs a Canvas on the same object");
  // Taking the snapshot here keeps the first Update from reporting the starting screen as a
  // change. The flag stays set when the last resizer goes, so one added later compares with the
  // old values.
  if (!screen.screenChangeVarsInitialized) {
    screen.lastOrientation = Graphics::orientation();
    screen.lastResolution = Resolution();
    screen.lastSafeArea = Graphics::safeArea();
    screen.screenChangeVarsInitialized = true;
  }
  ApplySafeArea();
}

void CanvasSafeAreaResizer::OnDestroy() { std::erase(screen.helpers, this); }

void CanvasSafeAreaResizer::ApplySafeArea() {
  engine::RectTransform* panel = safeAreaTransform.get();
  if (!panel) return;
  // Screen-space canvases cover the screen, so the canvas's pixel rectangle is the screen's.
  const engine::Rect safe = Graphics::safeArea();
  const float w = static_cast<float>(Graphics::screenWidth()),
              h = static_cast<float>(Graphics::screenHeight());
  if (w <= 0 || h <= 0) return;
  // On a 1000 × 2000 screen, a safe area at (0, 100) sized 1000 × 1800 gives anchors (0, 0.05) and
  // (1, 0.95). Offsets are left alone.
  panel->SetAnchors({safe.x / w, safe.y / h}, {(safe.x + safe.width) / w, (safe.y + safe.height) / h});
}

void CanvasSafeAreaResizer::Update() {
  if (screen.helpers.empty() || screen.helpers.front() != this) return;
  if (watchOrientation && Graphics::orientation() != screen.lastOrientation) {
    screen.lastOrientation = Graphics::orientation();
    // Storing the resolution here too keeps the check at the end from raising the event again for
    // the same rotation.
    screen.lastResolution = Resolution();
    OnResolutionOrOrientationChanged.Invoke();
  }
  if (const engine::Rect safe = Graphics::safeArea(); safe != screen.lastSafeArea) {
    screen.lastSafeArea = safe;
    // A copy: a panel's refit may create or destroy resizers.
    const std::vector<CanvasSafeAreaResizer*> all = screen.helpers;
    // Looks each resizer up in the live list before the call, since an earlier refit may have
    // destroyed it and left a dangling pointer in the copy.
    for (CanvasSafeAreaResizer* r : all)
      if (std::find(screen.helpers.begin(), screen.helpers.end(), r) != screen.helpers.end())
        r->ApplySafeArea();
  }
  if (const engine::Vector2 res = Resolution(); res != screen.lastResolution) {
    screen.lastResolution = res;
    OnResolutionOrOrientationChanged.Invoke();
  }
}

}  // namespace Brevant::Utils
