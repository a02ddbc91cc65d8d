// Shared helpers of the maker's common library (namespace Brevant::Utils). For now only what the debug
// manager needs: making a scene object a persistent root.
// Depends on: engine/core (GameObject).
#pragma once

namespace engine {
class GameObject;
}

namespace Brevant::Utils {

class CommonFunctions {
 public:
  // Detaches the object from its parent (it becomes a root object) and marks it to survive scene changes.
  // Does nothing for nullptr.
  static void SetRootThenDontDestroy(engine::GameObject* object);
};

}  // namespace Brevant::Utils
