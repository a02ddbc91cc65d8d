#include "app/StartupScene.h"

#include "engine/core/GameObject.h"

namespace facedrop_app {

void BuildStartupScene() {
  // The managers of the game join this scene as they are built; for now it holds only its root.
  engine::GameObject::Create("Main");
}

}  // namespace facedrop_app
