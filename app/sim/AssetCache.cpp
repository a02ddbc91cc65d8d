/*
 * Puts a remembering layer in front of the engine's file system, so that file bytes, existence
 * checks and folder listings reach the inner one once per path. One mutex guards the three maps
 * and stays held during the inner call, so two threads cannot fetch the same path twice. Entries
 * are not evicted or refreshed.
 */
#include "app/sim/AssetCache.h"

#include <map>
#include <mutex>
#include <typeinfo>

#include "engine/anim/AnimatorController.h"
#include "engine/render/Sprite.h"
#include "game/SetDetail.h"

namespace facedrop_app::sim {
namespace {

class CachingFileSystem final : public engine::FileSystem {
 public:
  explicit CachingFileSystem(std::shared_ptr<engine::FileSystem> inner) : _inner(std::move(inner)) {}

  std::optional<std::string> Read(const std::string &path) override {
    // Takes no lock here: ReadShared locks the same non-recursive mutex.
    auto bytes = ReadShared(path);
    if (!bytes) return std::nullopt;
    return *bytes;
  }
  std::shared_ptr<const std::string> ReadShared(const std::string &path) override {
    std::lock_guard lock(_mutex);
    auto it = _reads.find(path);
    // A null result is stored as well, so a path that failed once keeps failing without another
    // inner call.
    if (it == _reads.end()) it = _reads.emplace(path, _inner->ReadShared(path)).first;
    return it->second;
  }
  bool Exists(const std::string &path) override {
    std::lock_guard lock(_mutex);
    auto it = _exists.find(path);
    if (it == _exists.end()) it = _exists.emplace(path, _inner->Exists(path)).first;
    return it->second;
  }
  std::optional<std::vector<std::string>> List(const std::string &folder) override {
    std::lock_guard lock(_mutex);
    auto it = _lists.find(folder);
    if (it == _lists.end()) it = _lists.emplace(folder, _inner->List(folder)).first;
    return it->second;
  }

 private:
  std::shared_ptr<engine::FileSystem> _inner;
  std::mutex _mutex;
  std::map<std::string, std::shared_ptr<const std::string>> _reads;
  std::map<std::string, bool> _exists;
  std::map<std::string, std::optional<std::vector<std::string>>> _lists;
};

}  // namespace

void CacheAssetFiles() {
  engine::Resources::KeepOnReset(
      {typeid(engine::Sprite), typeid(game::SetDetail), typeid(engine::AnimatorController)});
  auto current = engine::Resources::GetFileSystem();
  // The cast recognises an installed wrapper, so a repeated call does not stack a second cache.
  if (!current || dynamic_cast<CachingFileSystem *>(current.get())) return;
  engine::Resources::SetFileSystem(std::make_shared<CachingFileSystem>(current));
}

}  // namespace facedrop_app::sim
