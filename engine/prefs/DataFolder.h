// The process's data folder: where the settings store, the sandbox records and the diagnostics' error
// log live. Resolved once (explicit folder from `--data-dir`, else $XDG_DATA_HOME/facedrop, else
// $HOME/.local/share/facedrop) and held until Set() or a Statics reset. Thread-safe.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace engine {

class DataFolder {
 public:
  // The folder in use (absolute unless the environment gives nothing better). Does not create it.
  static std::filesystem::path Path();
  // Uses `path` from now on (made absolute now, so a later chdir does not move it); empty = the default.
  static void Set(const std::filesystem::path& path);
  // Creates the folder (and its parents) when missing, owner-only (0700); false, with the reason in `error`,
  // when it cannot. An existing folder that other users may enter gets one warning per process.
  static bool Ensure(std::error_code* error = nullptr);
  // Creates `folder` and its missing parents with mode 0700: the data folder holds the player's progress and
  // service tokens, which other users of the machine have no business reading. Existing folders keep their
  // mode.
  static bool Create(const std::filesystem::path& folder, std::error_code* error = nullptr);
  // Creates `file` empty and owner-only (0600) when it does not exist, so that a library that would create
  // it with its own mode (SQLite: 0644) finds it made; an existing file keeps its mode. False when it could
  // not be created (the caller's own open then reports why).
  static bool CreatePrivateFile(const std::filesystem::path& file);
  // False, with a line saying why in `why`, when the folder's path is too long for the stores' file names
  // (SQLite refuses paths beyond its limit, and nothing would ever be saved).
  static bool PathFits(std::string* why = nullptr);
  // Changes whenever the folder may have changed (Set, reset), so holders of open files can reopen.
  static uint64_t Generation();
};

}  // namespace engine
