// The persistent key-value settings store the game code reads and writes (progress, volumes, flags).
//
// Backed by `prefs.sqlite3` in the data folder, table prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL,
// value) with kinds "int", "float" and "string". Every set is committed at once in WAL mode, so a crash
// of the process right after a set loses nothing; Save() checkpoints the journal into the database and
// syncs it, so the values also survive a power loss. Gets are served from an in-memory copy of the table.
//
// The store opens on first use at the current data folder and reopens by itself when that folder
// changes; Close() (or a Statics reset) drops it. A file SQLite reads and finds corrupt is moved aside with
// one error line and a fresh store is used. A file that cannot be opened for writing (permissions, no file
// handles left, a full disk) or a folder that cannot be written is left untouched: the store reads the file
// if it can, keeps changes in memory (one warning saying why and what to do) and tries the open again with
// each change and Save(), writing the changes kept meanwhile once it succeeds. A write the file refuses (a
// full disk) gives one error line per run of failures; the value stays in memory and is written with the
// next change, Save() or Close(). Meant for the main thread; every call is mutex-guarded, so a stray call
// from another thread is safe. Do not fork with the store open.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// A stored value; its alternative is its kind: int, float, string.
using PrefsValue = std::variant<int, float, std::string>;

struct PrefsEntry {
  std::string key;
  PrefsValue value;
};

class Prefs {
 public:
  // Each getter answers `defaultValue` unless `key` holds a value of its own kind (GetInt of a float key
  // answers the default). A set replaces whatever the key held, of any kind.
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float defaultValue = 0.f);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetString(std::string_view key, std::string_view value);
  // True when `key` holds a value of any kind.
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Durable checkpoint: writes changes a failed write left pending, then moves committed sets from the
  // journal into the database file and syncs it.
  static void Save();
  // Closes the file and forgets the in-memory copy; the next call opens the current data folder again.
  static void Close();

  // Sets `key` to update(stored) in one transaction of the file, `stored` being the string the file holds
  // under `key` at that moment (nullopt: none), which another copy of the game on the same folder may have
  // written since this one read it; a memory-only store passes its own value. For documents that merge.
  static void UpdateString(
      std::string_view key,
      const std::function<std::string(const std::optional<std::string>& stored)>& update);

  // How a look at the store without opening it for writing went.
  enum class Inspection { Read, Absent, Damaged, Unreadable };
  // Every entry of the current folder's file, sorted by key, read without writing or moving anything and
  // without the store's own open; `why` says what is wrong when the answer is Damaged or Unreadable.
  static Inspection Inspect(std::vector<PrefsEntry>& entries, std::string& why);

  // Every entry, sorted by key (for `facedrop prefs` and tools).
  static std::vector<PrefsEntry> Entries();
  // False while the store works from memory only (folder unwritable, file unusable).
  static bool IsPersistent();
  // The store's file in the current data folder.
  static std::filesystem::path FilePath();
  // "int", "float" or "string": the kind column of `value`.
  static std::string_view KindName(const PrefsValue& value);
};

}  // namespace engine
