#include "game/StageCreator.h"

engine::Transform* StageCreator::RootObj() const {
  engine::GameObject* root = rootObj.get();
  return root ? root->transform() : nullptr;
}
