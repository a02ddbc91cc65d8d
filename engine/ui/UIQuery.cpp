/*
 * Decides whether a tap at an object's centre would reach it, testing from cheap to costly:
 * active, interactable, has a rectangle, then a raycast. The first failed test supplies the
 * reason.
 */
#include "engine/ui/UIQuery.h"

#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

std::optional<Vector2> PressablePoint(const std::string& name, std::string* why) {
  std::string scratch;
  std::string& reason = why ? *why : scratch;
  World* w = World::Current();
  GameObject* obj = w ? w->Find(name) : nullptr;
  if (!obj || !obj->activeInHierarchy()) {
    reason = "no active object named '" + name + "'";
    return std::nullopt;
  }
  // An object without a Selectable passes, so plain graphics can be queried too.
  if (auto* s = obj->GetComponent<Selectable>(); s && !s->IsInteractable()) {
    reason = "'" + name + "' is not interactable";
    return std::nullopt;
  }
  auto* rt = RectTransform::Of(obj);
  if (!rt) {
    reason = "'" + name + "' is not a UI object";
    return std::nullopt;
  }
  const auto c = rt->GetWorldCorners();
  // Corners 0 and 2 are diagonal, so their mean is the centre.
  const Vector2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  const auto hit = EventSystem::RaycastTop(centre);
  if (!hit) {
    reason = "nothing takes a hit at the centre of '" + name + "'";
    return std::nullopt;
  }
  // A hit on a descendant counts, such as a label covering its button.
  for (GameObject* g = hit->gameObject; g; g = g->parent())
    if (g == obj) return centre;
  reason = "'" + hit->gameObject->name() + "' is above '" + name + "'";
  return std::nullopt;
}

}  // namespace engine
