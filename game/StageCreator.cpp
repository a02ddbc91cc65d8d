/*
 * Looks the root up on each call, so no stale transform is kept.
 */
#include "game/StageCreator.h"

namespace game {

engine::Transform* StageCreator::RootObj() const {
  engine::GameObject* root = rootObj.get();
  return root ? root->transform() : nullptr;
}

}  // namespace game
