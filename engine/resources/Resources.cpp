/*
 * Turns a logical path without extension plus a requested type into one shared, cached object. A
 * load checks the path, tries the extensions of the type's loader against the current file system,
 * decodes the bytes and stores the result, with null standing for a failure, so later requests get
 * the same answer. Loaders and cache sit behind separate mutexes that are not held together, and
 * decoding runs under neither, which lets a loader load further resources. Changing the root or
 * the file system empties the cache, because its objects came from the old source.
 */
#include "engine/resources/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "engine/core/FileBytes.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// The order of the extensions is their priority when several files share a logical path. The load
// function receives the logical path and the file's bytes; a null result or a std::exception
// counts as failure.
struct LoaderEntry {
  std::string typeName;
  std::vector<std::string> extensions;
  std::function<std::shared_ptr<const void>(const std::string&, const std::string&)> load;
};

// Kept apart from the cache so that a reset (which clears the cache) keeps the loaders registered by
// static initialisers.
struct LoaderRegistry {
  std::mutex mutex;
  std::unordered_map<std::type_index, LoaderEntry> loaders;
};

// One mutex guards every field. The disk file system is built from the root, so whoever changes
// the root must drop it too.
struct Cache {
  std::mutex mutex;
  std::optional<std::filesystem::path> root;  // resolved lazily
  std::shared_ptr<FileSystem> custom;         // SetFileSystem
  std::shared_ptr<FileSystem> disk;           // below root, built lazily
  // path -> (type, object); a null object is a remembered failure.
  std::unordered_map<std::string, std::vector<std::pair<std::type_index, std::shared_ptr<const void>>>>
      entries;
  // Types whose successfully loaded objects survive a reset; when empty, a reset clears
  // everything.
  std::unordered_set<std::type_index> keptOnReset;
};

LoaderRegistry& loaderRegistry();

Cache& cache() {
  static Cache c;
  return c;
}

#ifndef FACEDROP_INSTALLED_ASSETS_DIR
#define FACEDROP_INSTALLED_ASSETS_DIR "../share/games/facedrop"  // relative to the installed binary's folder
#endif
#ifndef FACEDROP_BUILD_DIR
#define FACEDROP_BUILD_DIR "/nonexistent"
#endif

// Relies on the Linux /proc link. Where that cannot be read the result is empty, and DefaultRoot
// uses the compiled-in folder.
std::filesystem::path ExecutableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

// Whether `path` is `dir` or lies below it (both absolute).
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& dir) {
  // Compares whole path components rather than characters, so /opt/game2 does not count as lying
  // within /opt/game.
  const auto p = path.lexically_normal(), d = dir.lexically_normal();
  auto pi = p.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++pi) {
    // A normalised /opt/game/ ends in an empty component, which would otherwise be compared with
    // the "bin" of /opt/game/bin and fail.
    if (di->empty() && std::next(di) == d.end()) break;  // trailing separator
    if (pi == p.end() || *pi != *di) return false;
  }
  return true;
}

std::filesystem::path DefaultRoot() {
  // A non-empty override is taken as it stands, without checking that the folder exists.
  if (const char* env = std::getenv("FACEDROP_ASSETS"); env && *env) return env;
  std::error_code ec;
  const auto dir = ExecutableDir();
  if (dir.empty()) return FACEDROP_DEFAULT_ASSETS_DIR;
  // Installed (<prefix>/games -> <prefix>/share/games/facedrop), or unpacked next to the binary.
  const auto installed = (dir / FACEDROP_INSTALLED_ASSETS_DIR).lexically_normal();
  // The first existing folder wins. For a binary in /opt/x/games and the default suffix, the
  // candidates are /opt/x/share/games/facedrop, /opt/x/assets and /opt/x/games/assets.
  for (const auto& candidate : {installed, (dir / ".." / "assets").lexically_normal(), dir / "assets"})
    if (std::filesystem::is_directory(candidate, ec)) return candidate;
  // Only a binary of this build tree falls back to the source tree: an installed copy with its assets
  // missing is reported as such instead of quietly running on a checkout's files.
  if (IsWithin(dir, FACEDROP_BUILD_DIR)) return FACEDROP_DEFAULT_ASSETS_DIR;
  // Nothing was found, so the installed location is returned although it does not exist; loads
  // then fail as not found.
  return installed;
}

// Caller holds cache().mutex.
std::shared_ptr<FileSystem> CurrentFileSystemLocked(Cache& c) {
  // A custom file system hides the disk one without discarding it, so removing the custom one
  // brings the same disk object back unless the root changed.
  if (c.custom) return c.custom;
  if (!c.root) c.root = DefaultRoot();
  if (!c.disk) c.disk = std::make_shared<DiskFileSystem>(*c.root);
  return c.disk;
}

// Keeps the last path segment: "cards/hero" gives "hero". Logical paths carry no extension, so
// none is cut off.
std::string Stem(const std::string& logicalPath) {
  const auto slash = logicalPath.rfind('/');
  return slash == std::string::npos ? logicalPath : logicalPath.substr(slash + 1);
}

std::string JoinExtensions(const std::vector<std::string>& extensions) {
  std::string s;
  for (const auto& e : extensions) s += (s.empty() ? "" : ", ") + e;
  return s;
}

// What the log shows of a refused path: control characters escaped so a hostile path cannot forge lines.
std::string Printable(const std::string& s) {
  std::string out;
  // Read as unsigned, because with a signed char the bytes of UTF-8 text above 0x7f would be
  // negative and get escaped as well. A newline comes out as \x0a.
  for (unsigned char ch : s) {
    if (ch < 0x20 || ch == 0x7f)
      out += fmt::format("\\x{:02x}", ch);
    else
      out += static_cast<char>(ch);
  }
  return out;
}

void RegisterBuiltIns(LoaderRegistry& r) {
  // With both a.txt and a.json present, loading "a" as TextAsset takes a.txt, since that extension
  // is tried first.
  r.loaders.emplace(
      std::type_index(typeid(TextAsset)),
      LoaderEntry{
          "TextAsset", {".txt", ".json"}, [](const std::string& path, const std::string& bytes) {
            return std::shared_ptr<const void>(std::make_shared<TextAsset>(TextAsset{Stem(path), bytes}));
          }});
  r.loaders.emplace(std::type_index(typeid(nlohmann::ordered_json)),
                    LoaderEntry{"JSON", {".json"}, [](const std::string&, const std::string& bytes) {
                                  return std::shared_ptr<const void>(
                                      std::make_shared<nlohmann::ordered_json>(ParseJsonLimited(bytes)));
                                }});
}

LoaderRegistry& loaderRegistry() {
  // Function-local, so loaders may register from any static initialiser.
  static LoaderRegistry r;
  // The comma expression turns the registration into a static initialiser: it runs once, before
  // the registry is first handed out, and so needs no lock.
  [[maybe_unused]] static const bool builtIns = (RegisterBuiltIns(r), true);
  return r;
}

// Returns a copy so the mutex is free while the loader runs. A nested load looks up its own loader
// here and would otherwise lock the same mutex twice.
std::optional<LoaderEntry> FindLoader(std::type_index type) {
  auto& r = loaderRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.loaders.find(type);
  if (it == r.loaders.end()) return std::nullopt;
  return it->second;
}

// Two kinds of null matter: a null return means the path was never loaded as this type, while a
// pointer to a null object is a remembered failure. The pointer reaches into a vector that may
// grow, so use it only while holding the cache mutex.
const std::shared_ptr<const void>* FindEntryLocked(Cache& c, std::type_index type, const std::string& path) {
  auto it = c.entries.find(path);
  if (it == c.entries.end()) return nullptr;
  for (auto& [t, object] : it->second)
    if (t == type) return &object;
  return nullptr;
}

}  // namespace

FACEDROP_ON_RESET(Resources) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  if (c.keptOnReset.empty()) {
    c.entries.clear();
    return;
  }
  for (auto it = c.entries.begin(); it != c.entries.end();) {
    // A remembered failure goes, so a fresh run says it again.
    std::erase_if(it->second, [&](const auto& e) { return !e.second || !c.keptOnReset.contains(e.first); });
    // A path left without objects is dropped as well; erase already returns the next position, so
    // only the other branch advances.
    it = it->second.empty() ? c.entries.erase(it) : std::next(it);
  }
}

void Resources::KeepOnReset(std::vector<std::type_index> types) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  // Replaces the earlier set instead of adding to it.
  c.keptOnReset = {types.begin(), types.end()};
}

// ---- file systems ----------------------------------------------------------------------------------------

std::optional<std::vector<std::string>> FileSystem::List(const std::string&) { return std::nullopt; }

DiskFileSystem::DiskFileSystem(std::filesystem::path root) : _root(std::move(root)) {}

namespace {
// The bytes being decoded on this thread, null outside a load. Being per thread, parallel loads do
// not see each other's file.
thread_local const std::shared_ptr<const std::string>* tLoadingBytes = nullptr;
}  // namespace

// Lets a loader keep the file's bytes without copying them. The match is by address, not content:
// only the very string handed to the loader qualifies, and a copy of it yields null.
std::shared_ptr<const std::string> Resources::SharedBytes(const std::string& bytes) {
  return tLoadingBytes && tLoadingBytes->get() == &bytes ? *tLoadingBytes : nullptr;
}

std::shared_ptr<const std::string> FileSystem::ReadShared(const std::string& relativePathWithExt) {
  auto bytes = Read(relativePathWithExt);
  return bytes ? std::make_shared<const std::string>(std::move(*bytes)) : nullptr;
}

std::optional<std::string> DiskFileSystem::Read(const std::string& relativePathWithExt) {
  const auto full = _root / relativePathWithExt;
  std::error_code ec;
  // The error_code overload reports a missing or inaccessible file as absent instead of throwing;
  // a folder does not count as a file either.
  if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
  return ReadFileBytes(full);
}

bool DiskFileSystem::Exists(const std::string& relativePathWithExt) {
  std::error_code ec;
  return std::filesystem::is_regular_file(_root / relativePathWithExt, ec);
}

std::optional<std::vector<std::string>> DiskFileSystem::List(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  const auto dir = folder.empty() ? _root : _root / folder;
  // A missing folder is an empty listing, not nullopt, which ListErased reports as a file system
  // that cannot list.
  if (!std::filesystem::is_directory(dir, ec)) return files;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so one entry that cannot be examined is skipped without ending the
    // loop, which stops on ec.
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    const auto name = it->path().filename().string();
    files.push_back(folder.empty() ? name : folder + "/" + name);
  }
  return files;
}

void MemoryFileSystem::Add(const std::string& relativePathWithExt, std::string bytes) {
  std::lock_guard lock(_mutex);
  // Replaces an existing file of that name. Objects already cached from the old bytes stay until
  // they are unloaded.
  _files[relativePathWithExt] = std::move(bytes);
}

void MemoryFileSystem::Remove(const std::string& relativePathWithExt) {
  std::lock_guard lock(_mutex);
  _files.erase(relativePathWithExt);
}

std::optional<std::string> MemoryFileSystem::Read(const std::string& relativePathWithExt) {
  std::lock_guard lock(_mutex);
  auto it = _files.find(relativePathWithExt);
  if (it == _files.end()) return std::nullopt;
  return it->second;
}

bool MemoryFileSystem::Exists(const std::string& relativePathWithExt) {
  std::lock_guard lock(_mutex);
  return _files.count(relativePathWithExt) > 0;
}

std::optional<std::vector<std::string>> MemoryFileSystem::List(const std::string& folder) {
  std::lock_guard lock(_mutex);
  std::vector<std::string> files;
  // The trailing slash keeps siblings out: folder "ui" matches "ui/a.png" but not "uix/a.png". The
  // search for a further slash after the prefix leaves out "ui/x/b.png", so only direct children
  // are listed.
  const std::string prefix = folder.empty() ? "" : folder + "/";
  for (const auto& [path, bytes] : _files)
    if (path.compare(0, prefix.size(), prefix) == 0 && path.find('/', prefix.size()) == std::string::npos)
      files.push_back(path);
  return files;
}

// ---- Resources -------------------------------------------------------------------------------------------

void Resources::SetRoot(const std::filesystem::path& root) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  // An empty root returns to the automatic search, made again on next use.
  if (root.empty())
    c.root.reset();
  else
    c.root = root;
  c.disk.reset();
  c.entries.clear();
}

std::filesystem::path Resources::Root() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  if (!c.root) c.root = DefaultRoot();
  return *c.root;
}

void Resources::SetFileSystem(std::shared_ptr<FileSystem> fileSystem) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  // Null returns to the disk file system.
  c.custom = std::move(fileSystem);
  c.entries.clear();
}

std::shared_ptr<FileSystem> Resources::GetFileSystem() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  return CurrentFileSystemLocked(c);
}

bool Resources::IsValidPath(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  for (unsigned char ch : path)
    if (ch < 0x20 || ch == 0x7f || ch == '\\') return false;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const auto segment =
        std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Empty segments cover "a//b" and a trailing slash as in "a/"; refusing ".." keeps a path from
    // climbing out of the root by name. "cards/hero" passes.
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

void Resources::RegisterErased(std::type_index type, std::string typeName,
                               std::vector<std::string> extensions, ErasedLoader loader) {
  // Accepts "png" as well as ".png", because lookups append the extension directly to the path.
  for (auto& e : extensions)
    if (!e.empty() && e.front() != '.') e.insert(e.begin(), '.');
  {
    auto& r = loaderRegistry();
    std::lock_guard lock(r.mutex);
    r.loaders[type] = LoaderEntry{std::move(typeName), std::move(extensions), std::move(loader)};
  }
  // Objects decoded by the previous loader of this type are stale now.
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  // Remembered failures of this type go too, so a path that failed for lack of a loader is tried
  // again. A list left empty simply counts as a miss.
  for (auto& [path, list] : c.entries) std::erase_if(list, [type](auto& e) { return e.first == type; });
}

std::shared_ptr<const void> Resources::LoadErased(std::type_index type, const std::string& path) {
  auto& c = cache();
  std::shared_ptr<FileSystem> fs;
  bool valid = false;
  {
    std::lock_guard lock(c.mutex);
    // Only paths that passed the check are ever cached, so a hit (most loads) skips it.
    if (auto* found = FindEntryLocked(c, type, path)) return *found;
    valid = IsValidPath(path);
    // The shared pointer keeps this file system alive for the whole load, even if another one is
    // set meanwhile.
    if (valid) fs = CurrentFileSystemLocked(c);
  }
  if (!valid) {
    Log::Errorf("Resources: refused path '{}' (must be relative, without '..', '\\' or control characters)",
                Printable(path));
    return nullptr;
  }

  // Decoded outside the lock: a loader may load other resources.
  std::shared_ptr<const void> object;
  std::string failure;
  const auto loader = FindLoader(type);
  if (!loader) {
    failure = fmt::format("Resources: no loader registered for type {} (loading '{}')", TypeName(type.name()),
                          path);
  } else {
    std::optional<std::string> file;
    for (const auto& ext : loader->extensions)
      if (fs->Exists(path + ext)) {
        file = path + ext;
        break;
      }
    if (!file) {
      failure = fmt::format("Resources: {} '{}' not found ({})", loader->typeName, path,
                            JoinExtensions(loader->extensions));
    } else if (auto bytes = fs->ReadShared(*file); !bytes) {
      failure = fmt::format("Resources: could not read '{}'", *file);
    } else {
      try {
        // Nested loads (a loader loading others) each see their own file.
        struct Loading {
          // Saves the outer load's bytes and restores them on every exit, including an exception.
          // When A's loader loads B, the pointer goes from A's bytes to B's and back to A's.
          const std::shared_ptr<const std::string>* previous;
          explicit Loading(const std::shared_ptr<const std::string>* now) : previous(tLoadingBytes) {
            tLoadingBytes = now;
          }
          ~Loading() { tLoadingBytes = previous; }
        } loading(&bytes);
        object = loader->load(path, *bytes);
        if (!object)
          failure = fmt::format("Resources: '{}' could not be loaded as {}", *file, loader->typeName);
      } catch (const std::exception& e) {
        failure = fmt::format("Resources: '{}' could not be loaded as {}: {}", *file, loader->typeName,
                              Log::Shown(e.what(), 300));
      }
    }
  }

  bool inserted = false;
  {
    // The lock was released during decoding, so another thread may have stored a result. That
    // result wins even when it is a failure, and this thread's object is discarded.
    std::lock_guard lock(c.mutex);
    if (auto* found = FindEntryLocked(c, type, path)) {
      object = *found;  // another thread won the race: keep one object per (type, path)
    } else {
      // A failure is stored as a null object, so repeated requests neither touch the file system
      // nor repeat the warning.
      c.entries[path].emplace_back(type, object);
      inserted = true;
    }
  }
  // Only the thread that stored the result warns, after releasing the lock, so racing loads log a
  // failure once.
  if (inserted && !failure.empty()) Log::Warning(failure);
  return object;
}

std::vector<std::string> Resources::ListErased(std::type_index type, const std::string& folder) {
  if (!folder.empty() && !IsValidPath(folder)) {
    Log::Errorf("Resources: refused folder '{}'", Printable(folder));
    return {};
  }
  const auto loader = FindLoader(type);
  if (!loader) {
    Log::Warningf("Resources: no loader registered for type {} (listing '{}')", TypeName(type.name()),
                  folder);
    return {};
  }
  const auto listing = GetFileSystem()->List(folder);
  if (!listing) {
    Log::Warningf("Resources: the file system cannot list '{}'", folder);
    return {};
  }
  std::set<std::string> paths;  // sorted; "a.txt" and "a.json" are one logical path
  for (const auto& file : *listing)
    for (const auto& ext : loader->extensions)
      if (file.size() > ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0) {
        // Cuts "cards/hero.json" to "cards/hero", the form a load expects. The set merges it with
        // a "cards/hero.txt".
        paths.insert(file.substr(0, file.size() - ext.size()));
        break;
      }
  return {paths.begin(), paths.end()};
}

bool Resources::ExistsErased(std::type_index type, const std::string& path) {
  if (!IsValidPath(path)) return false;
  std::shared_ptr<FileSystem> fs;
  {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    // Only a loaded object settles the answer. After a remembered failure the file system is asked
    // again. Nothing is decoded here, so true does not promise that a load will succeed.
    if (auto* found = FindEntryLocked(c, type, path); found && *found) return true;
    fs = CurrentFileSystemLocked(c);
  }
  const auto loader = FindLoader(type);
  if (!loader) return false;
  return std::any_of(loader->extensions.begin(), loader->extensions.end(),
                     [&](const std::string& ext) { return fs->Exists(path + ext); });
}

void Resources::Unload(const std::string& path) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  // Forgets the path for all types, failures included. Holders of the object keep it alive, and
  // the next load makes a new one.
  c.entries.erase(path);
}

void Resources::UnloadAll() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.entries.clear();
}

std::string Resources::TypeName(const char* mangled) {
#if defined(__GNUG__)
  int status = 0;
  // The demangled name is allocated with malloc, hence free as the deleter. If demangling fails,
  // the raw name is returned.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                              std::free);
  if (status == 0 && name) return name.get();
#endif
  return mangled;
}

}  // namespace engine
