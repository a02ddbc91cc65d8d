// The face list's pool of face pictures as the stage result sees it: after a win the result asks the
// pool to refresh the picture of that asset face id so the list shows the new layout. The pool registers
// itself here when it exists; without one the request is a no-op (nothing to refresh). Main thread.
#pragma once
#include <functional>
#include <string>

namespace game {

class FaceElementPool {
 public:
  using Updater = std::function<void(const std::string& assetFaceId)>;

  // Installs the pool's refresh (nullptr removes it). Cleared with the process state.
  static void SetUpdater(Updater updater);
  [[nodiscard]] static bool HasPool();
  // Refreshes the element of this asset face id, when a pool is registered.
  static void UpdateFaceElementFollowUser(const std::string& assetFaceId);
};

}  // namespace game
