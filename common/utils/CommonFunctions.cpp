#include "common/utils/CommonFunctions.h"

#include "engine/core/GameObject.h"

namespace Brevant::Utils {

void CommonFunctions::SetRootThenDontDestroy(engine::GameObject* object) {
  if (!object) return;
  object->transform()->SetParent(nullptr);
  engine::GameObject::DontDestroyOnLoad(object);
}

}  // namespace Brevant::Utils
