/*
 * Decides which directory holds the process's data and creates it with owner-only permissions. An
 * explicit override wins over a default, which is worked out from the environment on first use and
 * then cached. Both sit in one mutex-guarded state, and Set and a reset raise a counter that
 * holders of open files can compare. Ensure takes the folder from Path, passes it to Create, and
 * logs when it already stood open to others.
 */
#include "engine/prefs/DataFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {
struct State {
  std::mutex mutex;
  std::optional<fs::path> override;
  std::optional<fs::path> resolved;
  // Atomic, so Generation() can read it without taking the mutex.
  std::atomic<uint64_t> generation{1};
  std::optional<fs::path> warnedOpen;  // the folder already warned about as open to others
};
State& state() {
  static State s;
  return s;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path resolveDefault() {
  // The XDG rules ignore a relative $XDG_DATA_HOME.
  if (const fs::path xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.is_absolute()) return xdg / "facedrop";
  std::string home = env("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home.empty()) {
    std::error_code ec;
    const fs::path local = fs::absolute("facedrop-data", ec);
    return ec ? fs::path("facedrop-data") : local;
  }
  return fs::path(home) / ".local" / "share" / "facedrop";
}
}  // namespace

// warnedOpen survives the reset, so reopening the same folder does not repeat its warning.
FACEDROP_ON_RESET(DataFolder) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.override.reset();
  s.resolved.reset();
  ++s.generation;
}

fs::path DataFolder::Path() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.override) return *s.override;
  if (!s.resolved) s.resolved = resolveDefault();
  return *s.resolved;
}

void DataFolder::Set(const fs::path& path) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (path.empty()) {
    s.override.reset();
  } else {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // fs::absolute can fail, for example when the working directory is gone; the path is then kept
    // as given.
    s.override = ec ? path : absolute;
  }
  ++s.generation;
}

bool DataFolder::Ensure(std::error_code* error) {
  const fs::path folder = Path();
  struct stat before {};
  // Looked at before Create, so a folder made by this call draws no warning.
  const bool existed = ::stat(folder.c_str(), &before) == 0;
  const bool ok = Create(folder, error);
  // Only the bits for others count: 0755 warns, 0750 does not.
  if (ok && existed && (before.st_mode & S_IRWXO) != 0) {
    auto& s = state();
    bool warn = false;
    {
      std::lock_guard lock(s.mutex);
      if (s.warnedOpen != folder) {
        s.warnedOpen = folder;
        warn = true;
      }
    }
    // Left as it is (the owner may want it so), but the progress and service tokens in it are readable.
    if (warn)
      Log::Warningf(
          "Data folder {} is open to other users (mode {:04o}); to keep them out of it: chmod 700 {}",
          folder.string(), before.st_mode & 07777, folder.string());
  }
  return ok;
}

bool DataFolder::CreatePrivateFile(const fs::path& file) {
  // Without O_TRUNC an existing file keeps its content; O_NONBLOCK keeps the open from hanging on
  // a FIFO that has no reader.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return errno == EEXIST;
  ::close(fd);
  return true;
}

bool DataFolder::Create(const fs::path& folder, std::error_code* error) {
  std::error_code ec;
  fs::path prefix;
  // For /a/b this tries /, /a and /a/b in turn; EEXIST lets those already there pass.
  for (const fs::path& part : folder) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      ec.assign(errno, std::generic_category());
      break;
    }
  }
  // mkdir reports EEXIST for a plain file too, so the end result is checked; an error from
  // is_directory itself is kept.
  if (!ec && !fs::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
  if (error) *error = ec;
  return !ec;
}

bool DataFolder::PathFits(std::string* why) {
  const fs::path folder = Path();
  // The longest name the game keeps there, with SQLite's journal suffix.
  constexpr std::string_view longest = "/sandbox.sqlite3-wal";
  const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  const size_t limit = vfs ? static_cast<size_t>(vfs->mxPathname) : 512;
  // The suffix is 20 bytes, so a limit of 512 leaves 492 for the folder.
  if (folder.native().size() + longest.size() <= limit) return true;
  if (why)
    *why = fmt::format(
        "the data folder's path is {} characters long, and its files' paths would pass the limit of {}; "
        "choose a shorter one with --data-dir (at most {} characters)",
        folder.native().size(), limit, limit - longest.size());
  return false;
}

uint64_t DataFolder::Generation() { return state().generation.load(); }

}  // namespace engine
