// Assets by logical path: `Resources::Load<T>("SetDetail/Standard/Set_7")` finds the file under the assets
// root with one of T's registered extensions, decodes it with T's loader and caches the result per
// (type, path). A missing, refused or undecodable resource yields nullptr with one log line per path.
// All file access goes through one replaceable FileSystem (disk by default, MemoryFileSystem in tests).
// Depends on: engine/log, engine/core/Statics and JsonLimited, nlohmann-json.
//
// Loaders registered from static initialisers survive Statics resets; a reset clears only the cache.
// Note for loaders in static libraries: a translation unit nobody references is not linked, so register
// from code that is (a module's Init, or the registry of the module's own header).
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/JsonLimited.h"

namespace engine {

// Where asset bytes come from. Paths are relative to the assets root, '/'-separated, with extension.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The whole file, or nullopt when it does not exist or cannot be read.
  virtual std::optional<std::string> Read(const std::string& relativePathWithExt) = 0;
  // The same bytes, shared: a file system that keeps its files gives them without a copy (a music track
  // is a megabyte or more). nullptr when Read would give nullopt.
  virtual std::shared_ptr<const std::string> ReadShared(const std::string& relativePathWithExt);
  virtual bool Exists(const std::string& relativePathWithExt) = 0;
  // Files directly inside `folder` ("" = root) as relative paths with extension, in any order;
  // nullopt when this file system cannot list.
  virtual std::optional<std::vector<std::string>> List(const std::string& folder);
};

// Reads below a folder on disk.
class DiskFileSystem : public FileSystem {
 public:
  explicit DiskFileSystem(std::filesystem::path root);
  std::optional<std::string> Read(const std::string& relativePathWithExt) override;
  bool Exists(const std::string& relativePathWithExt) override;
  std::optional<std::vector<std::string>> List(const std::string& folder) override;
  [[nodiscard]] const std::filesystem::path& root() const { return _root; }

 private:
  std::filesystem::path _root;
};

// Files held in memory (tests, generated content). Thread-safe.
class MemoryFileSystem : public FileSystem {
 public:
  void Add(const std::string& relativePathWithExt, std::string bytes);  // adds or replaces
  void Remove(const std::string& relativePathWithExt);
  std::optional<std::string> Read(const std::string& relativePathWithExt) override;
  bool Exists(const std::string& relativePathWithExt) override;
  std::optional<std::vector<std::string>> List(const std::string& folder) override;

 private:
  std::mutex _mutex;
  std::map<std::string, std::string> _files;
};

// A plain text resource (".txt", ".json"). `name` is the file stem, `text` the file's bytes unchanged.
struct TextAsset {
  std::string name;
  std::string text;
};

class Resources {
 public:
  template <typename T>
  using Loader = std::function<std::shared_ptr<T>(const std::string& logicalPath, const std::string& bytes)>;

  // Assets root used by the default (disk) file system. Default: $FACEDROP_ASSETS, else the first
  // folder present of <executable dir>/../share/games/facedrop (installed), <executable dir>/../assets and
  // <executable dir>/assets, else the source tree's assets for a binary of the build tree, else the
  // installed location (which then does not exist: the caller reports it).
  // An empty path goes back to that default. Changing it clears the cache.
  static void SetRoot(const std::filesystem::path& root);
  static std::filesystem::path Root();
  // Replaces the file access (nullptr: back to the disk below Root()). Clears the cache.
  static void SetFileSystem(std::shared_ptr<FileSystem> fileSystem);
  static std::shared_ptr<FileSystem> GetFileSystem();
  // Decoded objects of these types stay cached through Statics resets (a run of many fresh sessions over
  // the same assets, whose objects of these types nobody changes); failures are forgotten as before.
  static void KeepOnReset(std::vector<std::type_index> types);

  // Registers (or replaces) the loader of T. Extensions are tried in order ("." optional); the first
  // existing file wins. A loader may throw or return nullptr to fail; it may load other resources.
  template <typename T>
  static void RegisterLoader(std::vector<std::string> extensions, Loader<T> loader);
  // Loader of a data type decoded from a JSON asset (".json") by a from_json-style function.
  template <typename T>
  static void RegisterJsonAsset(std::function<void(const nlohmann::ordered_json&, T&)> fromJson);
  // Same, through T's own from_json (ADL), as nlohmann's get_to would use it.
  template <typename T>
  static void RegisterJsonAsset();

  // The resource of type T at a logical path (no extension), or nullptr. Cached: loading the same
  // (type, path) again returns the same object; a failure is remembered (and logged once) until
  // Unload/UnloadAll/reset.
  template <typename T>
  static std::shared_ptr<const T> Load(const std::string& path);
  // Every T directly inside `folder` ("" = root), sorted by logical path; empty when the file system
  // cannot list (a warning). Resources that fail to load are skipped.
  template <typename T>
  static std::vector<std::shared_ptr<const T>> LoadAll(const std::string& folder);
  // Whether a file for T exists at the path, without loading it or logging a missing file.
  template <typename T>
  static bool Exists(const std::string& path);

  // Forgets every cached type at this path (holders keep their objects alive).
  static void Unload(const std::string& path);
  static void UnloadAll();

  // Whether a logical path is acceptable: not empty, relative, no "." or ".." segment, no empty segment,
  // no backslash or control character. Loads of other paths are refused with an error line.
  static bool IsValidPath(const std::string& path);

 private:
  using ErasedLoader = std::function<std::shared_ptr<const void>(const std::string&, const std::string&)>;
  static void RegisterErased(std::type_index type, std::string typeName, std::vector<std::string> extensions,
                             ErasedLoader loader);
  static std::shared_ptr<const void> LoadErased(std::type_index type, const std::string& path);
  static std::vector<std::string> ListErased(std::type_index type, const std::string& folder);
  static bool ExistsErased(std::type_index type, const std::string& path);
  static std::string TypeName(const char* mangledName);
};

// ---- templates -------------------------------------------------------------------------------------------

template <typename T>
void Resources::RegisterLoader(std::vector<std::string> extensions, Loader<T> loader) {
  RegisterErased(typeid(T), TypeName(typeid(T).name()), std::move(extensions),
                 [loader = std::move(loader)](const std::string& path, const std::string& bytes) {
                   return std::shared_ptr<const void>(loader(path, bytes));
                 });
}

template <typename T>
void Resources::RegisterJsonAsset(std::function<void(const nlohmann::ordered_json&, T&)> fromJson) {
  RegisterLoader<T>({".json"},
                    [fromJson = std::move(fromJson)](const std::string&, const std::string& bytes) {
                      const auto json = ParseJsonLimited(bytes);  // throws with the parser's message
                      auto value = std::make_shared<T>();
                      fromJson(json, *value);
                      return value;
                    });
}

template <typename T>
void Resources::RegisterJsonAsset() {
  RegisterJsonAsset<T>([](const nlohmann::ordered_json& json, T& value) { json.get_to(value); });
}

template <typename T>
std::shared_ptr<const T> Resources::Load(const std::string& path) {
  return std::static_pointer_cast<const T>(LoadErased(typeid(T), path));
}

template <typename T>
std::vector<std::shared_ptr<const T>> Resources::LoadAll(const std::string& folder) {
  std::vector<std::shared_ptr<const T>> result;
  for (const auto& path : ListErased(typeid(T), folder))
    if (auto r = Load<T>(path)) result.push_back(std::move(r));
  return result;
}

template <typename T>
bool Resources::Exists(const std::string& path) {
  return ExistsErased(typeid(T), path);
}

}  // namespace engine
