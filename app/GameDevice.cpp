#include "app/GameDevice.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace facedrop_app {
using engine::Vector2;

Vector2 GameDevice::DesignToScreen(Vector2 d) {
  return {d.x * float(engine::Graphics::screenWidth()) / float(engine::Graphics::ReferenceWidth),
          d.y * float(engine::Graphics::screenHeight()) / float(engine::Graphics::ReferenceHeight)};
}

Vector2 GameDevice::ScreenToDesign(Vector2 s) {
  return {s.x * float(engine::Graphics::ReferenceWidth) / float(engine::Graphics::screenWidth()),
          s.y * float(engine::Graphics::ReferenceHeight) / float(engine::Graphics::screenHeight())};
}

void GameDevice::TouchDown(Vector2 design) {
  const Vector2 p = DesignToScreen(design);
  if (engine::Input::touchSupported()) {
    _finger = engine::InputInjector::FreeFingerId();
    engine::InputInjector::TouchDown(_finger, p);
  } else {
    engine::InputInjector::MouseMove(p);
    engine::InputInjector::MouseDown(p);
  }
}

void GameDevice::TouchUp(Vector2 design) {
  const Vector2 p = DesignToScreen(design);
  if (_finger >= 0) {
    engine::InputInjector::TouchUp(_finger, p);
    _finger = -1;
  } else {
    engine::InputInjector::MouseUp(p);
  }
}

void GameDevice::KeyBack() {
  engine::InputInjector::KeyDown(engine::KeyCode::Escape);
  engine::InputInjector::KeyUp(engine::KeyCode::Escape);
}

std::optional<Vector2> GameDevice::PressTarget(const std::string& name, std::string* why) {
  engine::World* w = engine::World::Current();
  engine::GameObject* obj = w ? w->Find(name) : nullptr;
  if (!obj || !obj->activeInHierarchy()) {
    *why = "no active object named '" + name + "'";
    return std::nullopt;
  }
  if (auto* s = obj->GetComponent<engine::Selectable>(); s && !s->IsInteractable()) {
    *why = "'" + name + "' is not interactable";
    return std::nullopt;
  }
  auto* rt = dynamic_cast<engine::RectTransform*>(obj->transform());
  if (!rt) {
    *why = "'" + name + "' is not a UI object";
    return std::nullopt;
  }
  const auto c = rt->GetWorldCorners();
  const Vector2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  const auto hits = engine::EventSystem::RaycastAll(centre);
  if (hits.empty()) {
    *why = "nothing takes a hit at the centre of '" + name + "'";
    return std::nullopt;
  }
  for (engine::GameObject* g = hits.front().gameObject; g; g = g->parent())
    if (g == obj) return ScreenToDesign(centre);
  *why = "'" + hits.front().gameObject->name() + "' is above '" + name + "'";
  return std::nullopt;
}

bool GameDevice::Screenshot(const std::string& path, std::string* why) {
  engine::RenderSystem* r = engine::RenderSystem::Current();
  if (!r) {
    *why = "no renderer";
    return false;
  }
  return r->Screenshot(path, why);
}

}  // namespace facedrop_app
