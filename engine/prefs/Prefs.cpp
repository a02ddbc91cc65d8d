#include "engine/prefs/Prefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"

namespace fs = std::filesystem;

namespace engine {
namespace {
constexpr const char* FILE_NAME = "prefs.sqlite3";
constexpr const char* SCHEMA = "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)";
constexpr const char* KIND_INT = "int";
constexpr const char* KIND_FLOAT = "float";
constexpr const char* KIND_STRING = "string";

// Lets the cache be searched with a string_view key without building a std::string per get.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Cache = std::unordered_map<std::string, PrefsValue, StringHash, std::equal_to<>>;

struct Store {
  std::mutex mutex;
  bool opened = false;  // an open was attempted for `generation` (the result may be memory-only)
  uint64_t generation = 0;
  fs::path file;
  sqlite3* db = nullptr;  // null: memory-only
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* eraseAll = nullptr;
  bool wal = false;
  bool writeFailing = false;  // one warning per run of failed writes, not one per set
  bool exitHookInstalled = false;
  Cache cache;
  std::vector<LogEntry> pendingLogs;  // written once the mutex is released, so an observer may call us
};

// Never destroyed: a call from another static's destructor at exit must still find a live mutex.
Store& store() {
  static Store* s = new Store;
  return *s;
}

void defer(Store& s, LogLevel level, std::string message) {
  s.pendingLogs.push_back({level, std::move(message)});
}

void closeDb(Store& s) {
  for (sqlite3_stmt** st : {&s.upsert, &s.erase, &s.eraseAll}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
  s.wal = false;
}

enum class OpenResult { Ok, Unusable, Failed };

// Faults of the file itself; anything else (busy, full disk, I/O) leaves the file where it is.
OpenResult classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_FORMAT:
      return OpenResult::Unusable;
    default:
      return OpenResult::Failed;
  }
}

std::string errorText(sqlite3* db, int rc) {
  return db ? fmt::format("{} (code {})", sqlite3_errmsg(db), rc)
            : fmt::format("{} (code {})", sqlite3_errstr(rc), rc);
}

// Runs a statement that answers one text column; `out` gets its first row.
int queryText(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      out = text ? text : "";
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  return rc;
}

// "ok", or the first findings of the check on one line.
int quickCheck(sqlite3* db, std::string& out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(5)", -1, &st, nullptr);
  out.clear();
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    rc = SQLITE_OK;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (!out.empty()) out += "; ";
    out += text ? text : "";
  }
  sqlite3_finalize(st);
  std::replace(out.begin(), out.end(), '\n', ' ');
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Result of checking the prefs table: absent (a new file), as expected, or something else.
enum class Schema { Absent, Ok, Wrong };

int checkSchema(sqlite3* db, Schema& schema) {
  struct Column {
    const char* name;
    const char* type;
    int notNull;
    int pk;
  };
  static constexpr Column expected[] = {{"key", "TEXT", 0, 1}, {"kind", "TEXT", 1, 0}, {"value", "", 0, 0}};
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')", -1,
                              &st, nullptr);
  size_t n = 0;
  bool same = true;
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    rc = SQLITE_OK;
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    if (n >= std::size(expected) || !name || !type || sqlite3_stricmp(name, expected[n].name) != 0 ||
        sqlite3_stricmp(type, expected[n].type) != 0 || sqlite3_column_int(st, 2) != expected[n].notNull ||
        sqlite3_column_int(st, 3) != expected[n].pk) {
      same = false;
    }
    ++n;
  }
  sqlite3_finalize(st);
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  schema = n == 0 ? Schema::Absent : (same && n == std::size(expected) ? Schema::Ok : Schema::Wrong);
  return rc;
}

// Reads every row into the cache. Rows of an unknown kind or a value that does not fit their kind (a hand
// edit, another tool) are skipped and stay in the file until the key is set again.
int loadRows(Store& s, int& skipped) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(s.db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    rc = SQLITE_OK;
    const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (!keyText) {  // SQLite lets a NULL into a TEXT primary key; it must not pass for the empty key
      ++skipped;
      continue;
    }
    std::string key(keyText, static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    const auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const std::string_view kind = kindText ? kindText : "";
    const int type = sqlite3_column_type(st, 2);
    if (kind == KIND_INT && type == SQLITE_INTEGER) {
      const sqlite3_int64 v = sqlite3_column_int64(st, 2);
      if (v >= INT_MIN && v <= INT_MAX) {
        s.cache.insert_or_assign(std::move(key), static_cast<int>(v));
        continue;
      }
    } else if (kind == KIND_FLOAT &&
               (type == SQLITE_FLOAT || type == SQLITE_INTEGER || type == SQLITE_NULL)) {
      // SQLite stores a NaN as NULL.
      const float v = type == SQLITE_NULL ? NAN : static_cast<float>(sqlite3_column_double(st, 2));
      s.cache.insert_or_assign(std::move(key), v);
      continue;
    } else if (kind == KIND_STRING && type == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      s.cache.insert_or_assign(std::move(key),
                               std::string(text, static_cast<size_t>(sqlite3_column_bytes(st, 2))));
      continue;
    }
    ++skipped;
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void keepJournalOnClose(sqlite3* db, bool keep) {
  int persist = keep ? 1 : 0;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
}

OpenResult tryOpen(Store& s, std::string& why) {
  s.cache.clear();
  int rc = sqlite3_open_v2(s.file.c_str(), &s.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](int code) {
    why = errorText(s.db, code);
    return classify(code);
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(s.db, 1);
  sqlite3_busy_timeout(s.db, 2000);  // another instance of the game may hold a lock for a moment
  // Until the file proves sound, closing must neither checkpoint its journal into it nor delete the journal:
  // a file that gets moved aside keeps both as they were.
  keepJournalOnClose(s.db, true);

  std::string check;
  if ((rc = quickCheck(s.db, check)) != SQLITE_OK) return fail(rc);
  if (check != "ok") {
    why = "failed its integrity check: " + check;
    return OpenResult::Unusable;
  }

  Schema schema;
  if ((rc = checkSchema(s.db, schema)) != SQLITE_OK) return fail(rc);
  if (schema == Schema::Wrong) {
    why = "its prefs table has an unexpected layout";
    return OpenResult::Unusable;
  }
  keepJournalOnClose(s.db, false);
  // Only now that the file is known to be ours: switching the journal rewrites its header.
  std::string mode;
  if ((rc = queryText(s.db, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK) return fail(rc);
  s.wal = mode == "wal";
  // WAL + NORMAL: a commit survives a crash of the process; Save()'s checkpoint makes it durable on disk.
  // Without WAL (a file system without shared memory) every commit is synced instead.
  if ((rc = sqlite3_exec(s.db, s.wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr,
                         nullptr, nullptr)) != SQLITE_OK) {
    return fail(rc);
  }

  if (schema == Schema::Absent && (rc = sqlite3_exec(s.db, SCHEMA, nullptr, nullptr, nullptr)) != SQLITE_OK) {
    return fail(rc);
  }

  const struct {
    sqlite3_stmt** st;
    const char* sql;
  } statements[] = {
      {&s.upsert,
       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&s.erase, "DELETE FROM prefs WHERE key = ?1"},
      {&s.eraseAll, "DELETE FROM prefs"},
  };
  for (const auto& [st, sql] : statements) {
    if ((rc = sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr)) != SQLITE_OK)
      return fail(rc);
  }

  int skipped = 0;
  if ((rc = loadRows(s, skipped)) != SQLITE_OK) return fail(rc);
  if (skipped > 0) {
    defer(s, LogLevel::Warning,
          fmt::format("Prefs: skipped {} unreadable entr{} in {} (unknown kind or mismatched value)", skipped,
                      skipped == 1 ? "y" : "ies", s.file.string()));
  }
  return OpenResult::Ok;
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Renames the file and its -wal/-shm companions to <file>.corrupt-<timestamp>[-n] (the companions keep their
// suffix, so the moved copy still opens with its journal). The journal must go too: a stale one would be
// replayed into the fresh store.
fs::path moveAside(const fs::path& file, std::error_code& ec) {
  const std::string base = file.string() + ".corrupt-" + timestamp();
  std::string aside = base;
  for (int n = 1; present(aside) || present(aside + "-wal") || present(aside + "-shm"); ++n) {
    aside = base + "-" + std::to_string(n);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path from = file.string() + suffix;
    if (!present(from)) continue;
    fs::rename(from, aside + suffix, ec);
    if (ec) break;
  }
  return aside;
}

void openLocked(Store& s) {
  const uint64_t generation = DataFolder::Generation();
  if (s.opened && s.generation == generation) return;
  closeDb(s);
  s.cache.clear();
  s.writeFailing = false;
  s.opened = true;
  s.generation = generation;

  const fs::path folder = DataFolder::Path();
  s.file = folder / FILE_NAME;
  std::error_code ec;
  if (!DataFolder::Ensure(&ec) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
    const std::string reason = ec ? ec.message() : std::generic_category().message(errno);
    defer(s, LogLevel::Warning,
          fmt::format(
              "Prefs: data folder {} is not writable ({}); settings are kept in memory for this session",
              folder.string(), reason));
    return;
  }

  std::string why;
  OpenResult result = tryOpen(s, why);
  if (result != OpenResult::Ok) closeDb(s);
  if (result == OpenResult::Unusable) {
    const fs::path aside = moveAside(s.file, ec);
    if (ec) {
      defer(s, LogLevel::Error,
            fmt::format(
                "Prefs: settings store {} is unusable ({}) and could not be moved aside to {} ({}); settings "
                "are kept in memory for this session",
                s.file.string(), why, aside.string(), ec.message()));
      s.cache.clear();
      return;
    }
    defer(s, LogLevel::Error,
          fmt::format(
              "Prefs: settings store {} is unusable ({}); moved it aside to {} and started a fresh store",
              s.file.string(), why, aside.string()));
    result = tryOpen(s, why);
    if (result != OpenResult::Ok) closeDb(s);
  }
  if (result != OpenResult::Ok) {
    s.cache.clear();
    defer(s, LogLevel::Warning,
          fmt::format("Prefs: cannot open {} ({}); settings are kept in memory for this session",
                      s.file.string(), why));
    return;
  }
  if (!s.exitHookInstalled) {
    // Closing at exit folds the journal back into the database file.
    s.exitHookInstalled = true;
    std::atexit([] { Prefs::Close(); });
  }
}

// Holds the store's mutex with the store open; log lines raised meanwhile are written after unlocking.
class Locked {
 public:
  Locked() : _s(store()), _lock(_s.mutex) { openLocked(_s); }
  ~Locked() {
    std::vector<LogEntry> logs;
    logs.swap(_s.pendingLogs);
    _lock.unlock();
    for (const auto& entry : logs) Log::Write(entry.level, entry.message);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  Store* operator->() { return &_s; }
  Store& operator*() { return _s; }

 private:
  Store& _s;
  std::unique_lock<std::mutex> _lock;
};

// Steps a write statement whose parameters are bound; the value is already in the cache either way.
void commit(Store& s, sqlite3_stmt* st, int bindRc, std::string_view key) {
  const int rc = bindRc == SQLITE_OK ? sqlite3_step(st) : bindRc;
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc == SQLITE_DONE) {
    if (s.writeFailing)
      defer(s, LogLevel::Info, fmt::format("Prefs: writing to {} works again", s.file.string()));
    s.writeFailing = false;
    return;
  }
  if (!s.writeFailing) {
    defer(s, LogLevel::Warning,
          fmt::format("Prefs: could not write \"{}\" to {} ({}); it is kept in memory", key, s.file.string(),
                      errorText(s.db, rc)));
  }
  s.writeFailing = true;
}

// Binds text; an empty view may carry a null pointer, which SQLite would store as NULL instead of "".
int bindText(sqlite3_stmt* st, int index, std::string_view text) {
  return sqlite3_bind_text64(st, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

int bindKey(sqlite3_stmt* st, std::string_view key) { return bindText(st, 1, key); }

template <typename T>
void setValue(std::string_view key, T value) {
  Locked s;
  if (s->db) {
    int rc = bindKey(s->upsert, key);
    if constexpr (std::is_same_v<T, int>) {
      if (rc == SQLITE_OK) rc = sqlite3_bind_text(s->upsert, 2, KIND_INT, -1, SQLITE_STATIC);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int(s->upsert, 3, value);
    } else if constexpr (std::is_same_v<T, float>) {
      if (rc == SQLITE_OK) rc = sqlite3_bind_text(s->upsert, 2, KIND_FLOAT, -1, SQLITE_STATIC);
      if (rc == SQLITE_OK) rc = sqlite3_bind_double(s->upsert, 3, value);
    } else {
      if (rc == SQLITE_OK) rc = sqlite3_bind_text(s->upsert, 2, KIND_STRING, -1, SQLITE_STATIC);
      if (rc == SQLITE_OK) rc = bindText(s->upsert, 3, value);
    }
    commit(*s, s->upsert, rc, key);
  }
  using Stored = std::conditional_t<std::is_same_v<T, std::string_view>, std::string, T>;
  if (auto it = s->cache.find(key); it != s->cache.end()) {
    if constexpr (std::is_same_v<Stored, std::string>) {
      // Reuses the buffer: the progress document is rewritten under one key again and again.
      if (auto* text = std::get_if<std::string>(&it->second)) {
        text->assign(value);
        return;
      }
    }
    it->second = Stored(value);
  } else {
    s->cache.emplace(std::string(key), Stored(value));
  }
}

template <typename T>
const T* find(Store& s, std::string_view key) {
  const auto it = s.cache.find(key);
  return it == s.cache.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

FACEDROP_ON_RESET(Prefs) { Prefs::Close(); }

int Prefs::GetInt(std::string_view key, int defaultValue) {
  Locked s;
  const int* v = find<int>(*s, key);
  return v ? *v : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
  Locked s;
  const float* v = find<float>(*s, key);
  return v ? *v : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
  Locked s;
  const std::string* v = find<std::string>(*s, key);
  return v ? *v : std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) { setValue(key, value); }
void Prefs::SetFloat(std::string_view key, float value) { setValue(key, value); }
void Prefs::SetString(std::string_view key, std::string_view value) { setValue(key, value); }

bool Prefs::HasKey(std::string_view key) {
  Locked s;
  return s->cache.find(key) != s->cache.end();
}

void Prefs::DeleteKey(std::string_view key) {
  Locked s;
  if (const auto it = s->cache.find(key); it != s->cache.end()) s->cache.erase(it);
  // Also when not cached: clears a row that was skipped as unreadable.
  if (s->db) commit(*s, s->erase, bindKey(s->erase, key), key);
}

void Prefs::DeleteAll() {
  Locked s;
  s->cache.clear();
  if (s->db) commit(*s, s->eraseAll, SQLITE_OK, "*");
}

void Prefs::Save() {
  Locked s;
  if (!s->db || !s->wal) return;  // without WAL every commit was already synced
  const int rc = sqlite3_wal_checkpoint_v2(s->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // Busy means another reader holds the journal; the sets are committed and safe from a crash regardless.
    defer(*s, LogLevel::Warning,
          fmt::format("Prefs: checkpoint of {} incomplete ({})", s->file.string(), errorText(s->db, rc)));
  }
}

void Prefs::Close() {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  closeDb(s);
  s.cache.clear();
  s.opened = false;
  s.writeFailing = false;
}

std::vector<PrefsEntry> Prefs::Entries() {
  Locked s;
  std::vector<PrefsEntry> entries;
  entries.reserve(s->cache.size());
  for (const auto& [key, value] : s->cache) entries.push_back({key, value});
  std::sort(entries.begin(), entries.end(),
            [](const PrefsEntry& a, const PrefsEntry& b) { return a.key < b.key; });
  return entries;
}

bool Prefs::IsPersistent() {
  Locked s;
  return s->db != nullptr;
}

fs::path Prefs::FilePath() { return DataFolder::Path() / FILE_NAME; }

std::string_view Prefs::KindName(const PrefsValue& value) {
  switch (value.index()) {
    case 0:
      return KIND_INT;
    case 1:
      return KIND_FLOAT;
    default:
      return KIND_STRING;
  }
}

}  // namespace engine
