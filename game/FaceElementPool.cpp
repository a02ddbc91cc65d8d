/*
 * Keeps one process-wide refresh callback and forwards each request to it; a process reset empties
 * it, and requests then do nothing until another callback is installed.
 */
#include "game/FaceElementPool.h"

#include "engine/core/Statics.h"

namespace game {

namespace {
FaceElementPool::Updater& Current() {
  static FaceElementPool::Updater updater;
  return updater;
}
FACEDROP_ON_RESET(FaceElementPool) { Current() = nullptr; }
}  // namespace

void FaceElementPool::SetUpdater(Updater updater) { Current() = std::move(updater); }
bool FaceElementPool::HasPool() { return static_cast<bool>(Current()); }
void FaceElementPool::UpdateFaceElementFollowUser(const std::string& assetFaceId) {
  if (Current()) Current()(assetFaceId);
}

}  // namespace game
