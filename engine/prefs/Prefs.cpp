// The settings store: an in-memory cache of every key, written through to a SQLite file. Sections, in order:
//   the store      the cache, the file handle and its statements (Store, CurrentStore), deferred log lines
//   write stopper  development builds only: a VFS that stops the process at a chosen write (crash tests)
//   opening        reading and checking the file (Classify ... LoadRows, TryOpen), moving a damaged one
//                  aside, reading a folder that cannot be written, attaching and reopening (Attach, Reopen)
//   writing        binding and stepping statements, writing one key, bringing the file up to the cache
//                  (Persist), the typed set and get helpers
//   Prefs          the public calls, in the order of the header
#include "engine/prefs/Prefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#if FACEDROP_DEV_BUILD
#include <csignal>
#endif

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"

namespace fs = std::filesystem;

namespace engine {
namespace {
constexpr const char* FILE_NAME = "prefs.sqlite3";
// IF NOT EXISTS: a second copy of the game on the same folder may create it at the same moment.
constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)";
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
  // UpdateString's transaction and read, prepared with the others: parsing them for every save showed in
  // simulator profiles.
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  sqlite3_stmt* select = nullptr;
  bool wal = false;
  bool writeFailing = false;  // one error line per run of failed writes, not one per set
  // Memory-only for a cause that may pass (permissions, file handles, a full disk): the open is tried again
  // with each change and Save(), and the changes kept meanwhile are then written.
  bool retryOpen = false;
  int openCode = 0;   // SQLite's code of the last failed open
  int openErrno = 0;  // the system's reason of the last failed open, for the advice in its log line
  // Changes the file has not taken yet (a full disk): written before the next change, and by Save().
  std::set<std::string, std::less<>> unsaved;
  bool eraseAllUnsaved = false;
  bool exitHookInstalled = false;
  Cache cache;
  std::vector<LogEntry> pendingLogs;  // written once the mutex is released, so an observer may call us
};

// Never destroyed: a call from another static's destructor at exit must still find a live mutex.
Store& CurrentStore() {
  static Store* s = new Store;
  return *s;
}

void Defer(Store& s, LogLevel level, std::string message) {
  s.pendingLogs.push_back({level, std::move(message)});
}

void CloseDb(Store& s) {
  for (sqlite3_stmt** st : {&s.upsert, &s.erase, &s.eraseAll, &s.begin, &s.commit, &s.rollback, &s.select}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
  s.wal = false;
}

#if FACEDROP_DEV_BUILD
// Crash-test hook of development builds: with FACEDROP_TEST_STOP_AT_WRITE=N[,M...] set, the store's files go
// through a VFS that stops the process (SIGSTOP) just before its Nth (and Mth ...) write or truncation of
// them, so that a test can kill it, or change its limits, at exactly that point of a save. Inert unless the
// variable is set; release builds do not have it.
namespace stopper {
constexpr const char* VFS_NAME = "facedrop-stop-at-write";
sqlite3_vfs* base = nullptr;
sqlite3_vfs vfs{};
sqlite3_io_methods methods{};
std::vector<long> targets;
long writes = 0;  // under the store's mutex

struct File {
  sqlite3_file self;
  sqlite3_file* real;  // lives right after this header, in the space SQLite allocated for us
};
sqlite3_file* RealFile(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
void CountWrite() {
  ++writes;
  if (std::find(targets.begin(), targets.end(), writes) != targets.end()) std::raise(SIGSTOP);
}

int xClose(sqlite3_file* f) { return RealFile(f)->pMethods->xClose(RealFile(f)); }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  return RealFile(f)->pMethods->xRead(RealFile(f), b, n, o);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  CountWrite();
  return RealFile(f)->pMethods->xWrite(RealFile(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  CountWrite();
  return RealFile(f)->pMethods->xTruncate(RealFile(f), size);
}
int xSync(sqlite3_file* f, int flags) { return RealFile(f)->pMethods->xSync(RealFile(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return RealFile(f)->pMethods->xFileSize(RealFile(f), size);
}
int xLock(sqlite3_file* f, int l) { return RealFile(f)->pMethods->xLock(RealFile(f), l); }
int xUnlock(sqlite3_file* f, int l) { return RealFile(f)->pMethods->xUnlock(RealFile(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
  return RealFile(f)->pMethods->xCheckReservedLock(RealFile(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
  return RealFile(f)->pMethods->xFileControl(RealFile(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return RealFile(f)->pMethods->xSectorSize(RealFile(f)); }
int xDeviceCharacteristics(sqlite3_file* f) {
  return RealFile(f)->pMethods->xDeviceCharacteristics(RealFile(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
  return RealFile(f)->pMethods->xShmMap(RealFile(f), region, size, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return RealFile(f)->pMethods->xShmLock(RealFile(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { RealFile(f)->pMethods->xShmBarrier(RealFile(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
  return RealFile(f)->pMethods->xShmUnmap(RealFile(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  return RealFile(f)->pMethods->xFetch(RealFile(f), o, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return RealFile(f)->pMethods->xUnfetch(RealFile(f), o, p);
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int rc = base->xOpen(base, name, file->real, flags, outFlags);
  file->self.pMethods = file->real->pMethods ? &methods : nullptr;
  return rc;
}

// The VFS name to open the store with: null (the default VFS) unless the hook is asked for.
const char* VfsName() {
  static const char* name = []() -> const char* {
    const char* value = std::getenv("FACEDROP_TEST_STOP_AT_WRITE");
    for (char* end = nullptr; value && *value; value = *end ? end + 1 : end) {
      const long n = std::strtol(value, &end, 10);
      if (end == value) break;
      if (n > 0) targets.push_back(n);
    }
    if (targets.empty() || !(base = sqlite3_vfs_find(nullptr)) || base->iVersion < 1) return nullptr;
    vfs = *base;  // the base's methods expect its own app data
    vfs.zName = VFS_NAME;
    vfs.pNext = nullptr;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    vfs.xOpen = xOpen;
    methods = {3,
               xClose,
               xRead,
               xWrite,
               xTruncate,
               xSync,
               xFileSize,
               xLock,
               xUnlock,
               xCheckReservedLock,
               xFileControl,
               xSectorSize,
               xDeviceCharacteristics,
               xShmMap,
               xShmLock,
               xShmBarrier,
               xShmUnmap,
               xFetch,
               xUnfetch};
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? VFS_NAME : nullptr;
  }();
  return name;
}
}  // namespace stopper
const char* StoreVfs() { return stopper::VfsName(); }
#else
const char* StoreVfs() { return nullptr; }
#endif

enum class OpenResult { Ok, Unusable, Failed };

// Faults of the file itself, found by reading it; anything else (cannot open: permissions or file handles;
// busy, full disk, I/O) leaves the file where it is, for the next start to find every win in it.
OpenResult Classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return OpenResult::Unusable;
    default:
      return OpenResult::Failed;
  }
}

// SQLite's text and code, and for a failure of the file system the system's reason when known (EFBIG or
// ENOSPC say more than "disk I/O error").
std::string ErrorText(sqlite3* db, int rc, int sysErrno = 0) {
  const int primary = rc & 0xff;
  const bool fromSystem = primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN;
  const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return fromSystem && sysErrno ? fmt::format("{} (code {}: {})", text, rc, std::strerror(sysErrno))
                                : fmt::format("{} (code {})", text, rc);
}

// Runs a statement that answers one text column; `out` gets its first row.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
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
int QuickCheck(sqlite3* db, std::string& out) {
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

int CheckSchema(sqlite3* db, Schema& schema) {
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
int LoadRows(Store& s, int& skipped) {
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

void KeepJournalOnClose(sqlite3* db, bool keep) {
  int persist = keep ? 1 : 0;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
}

OpenResult TryOpen(Store& s, std::string& why) {
  s.cache.clear();
  s.openErrno = 0;
  DataFolder::CreatePrivateFile(s.file);  // SQLite would create it 0644; its journals take its mode
  int rc = sqlite3_open_v2(s.file.c_str(), &s.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, StoreVfs());
  s.openCode = 0;
  auto fail = [&](int code) {
    s.openCode = code;
    s.openErrno = s.db ? sqlite3_system_errno(s.db) : 0;
    why = ErrorText(s.db, code, s.openErrno);
    return Classify(code);
  };
  if (rc != SQLITE_OK) return fail(rc);
  if (sqlite3_db_readonly(s.db, "main") == 1) {
    // SQLite falls back to reading a file it may not write (one left owned by root by a run with sudo).
    s.openErrno = EACCES;
    why = "the file is read-only for this user";
    return OpenResult::Failed;
  }
  sqlite3_extended_result_codes(s.db, 1);
  sqlite3_busy_timeout(s.db, 2000);  // another instance of the game may hold a lock for a moment
  // Until the file proves sound, closing must neither checkpoint its journal into it nor delete the journal:
  // a file that gets moved aside keeps both as they were.
  KeepJournalOnClose(s.db, true);

  std::string check;
  if ((rc = QuickCheck(s.db, check)) != SQLITE_OK) return fail(rc);
  if (check != "ok") {
    why = "failed its integrity check: " + check;
    return OpenResult::Unusable;
  }

  Schema schema;
  if ((rc = CheckSchema(s.db, schema)) != SQLITE_OK) return fail(rc);
  if (schema == Schema::Wrong) {
    why = "its prefs table has an unexpected layout";
    return OpenResult::Unusable;
  }
  KeepJournalOnClose(s.db, false);
  // Only now that the file is known to be ours: switching the journal rewrites its header.
  std::string mode;
  if ((rc = QueryText(s.db, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK) return fail(rc);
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
      {&s.begin, "BEGIN IMMEDIATE"},
      {&s.commit, "COMMIT"},
      {&s.rollback, "ROLLBACK"},
      {&s.select, "SELECT kind, value FROM prefs WHERE key = ?1"},
  };
  for (const auto& [st, sql] : statements) {
    if ((rc = sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr)) != SQLITE_OK)
      return fail(rc);
  }

  int skipped = 0;
  if ((rc = LoadRows(s, skipped)) != SQLITE_OK) return fail(rc);
  if (skipped > 0) {
    Defer(s, LogLevel::Warning,
          fmt::format("Prefs: skipped {} unreadable entr{} in {} (unknown kind or mismatched value)", skipped,
                      skipped == 1 ? "y" : "ies", s.file.string()));
  }
  return OpenResult::Ok;
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

bool Present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Renames the file and its -wal/-shm companions to <file>.corrupt-<timestamp>[-n] (the companions keep their
// suffix, so the moved copy still opens with its journal). The journal must go too: a stale one would be
// replayed into the fresh store.
fs::path MoveAside(const fs::path& file, std::error_code& ec) {
  const std::string base = file.string() + ".corrupt-" + Timestamp();
  std::string aside = base;
  for (int n = 1; Present(aside) || Present(aside + "-wal") || Present(aside + "-shm"); ++n) {
    aside = base + "-" + std::to_string(n);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path from = file.string() + suffix;
    if (!Present(from)) continue;
    fs::rename(from, aside + suffix, ec);
    if (ec) break;
  }
  return aside;
}

// Fills the cache from the file without writing anything (a folder that cannot be written); the store stays
// memory-only. False, with the reason in `why`, when the file cannot be read as ours.
// Opens `file` for reading and runs `first` on it (SQLITE_OK when it could read). Reading a WAL database
// needs its index file, which a full disk or a read-only folder may not let SQLite create: with no journal
// content pending, the database file alone holds every committed value, and is then read as immutable.
template <typename F>
int OpenForReading(const fs::path& file, sqlite3*& db, F&& first) {
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) rc = first(db);
  std::error_code ec;
  const fs::path wal = file.string() + "-wal";
  if (rc != SQLITE_OK && Classify(rc) != OpenResult::Unusable &&
      (!Present(wal) || fs::file_size(wal, ec) == 0)) {
    sqlite3_close_v2(db);
    db = nullptr;
    std::string uri = "file:";
    for (const char c : file.string()) {
      if (c == '%' || c == '?' || c == '#')
        uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
      else
        uri += c;
    }
    uri += "?immutable=1";
    rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                         nullptr);
    if (rc == SQLITE_OK) rc = first(db);
  }
  return rc;
}

bool LoadReadOnly(Store& s, std::string& why) {
  s.cache.clear();
  sqlite3* db = nullptr;
  Schema schema = Schema::Absent;
  int rc = OpenForReading(s.file, db, [&](sqlite3* d) { return CheckSchema(d, schema); });
  if (rc == SQLITE_OK && schema == Schema::Ok) {
    int skipped = 0;
    std::swap(s.db, db);
    rc = LoadRows(s, skipped);
    std::swap(s.db, db);
  }
  if (rc != SQLITE_OK || schema != Schema::Ok) {
    why = rc != SQLITE_OK ? ErrorText(db, rc) : "no prefs table";
    s.cache.clear();
  }
  sqlite3_close_v2(db);
  return rc == SQLITE_OK && schema == Schema::Ok;
}

// What the player can do about a store that cannot be opened, from the system's reason.
std::string Advice(int err, const fs::path& folder) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return fmt::format(
          "; to fix it, give the folder and its files back to the user who plays (a run with sudo leaves "
          "them "
          "owned by root): chown -R \"$USER\" {}",
          folder.string());
    case EMFILE:
    case ENFILE:
      return "; the process has run out of file handles: close other programs or raise the limit (ulimit -n)";
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return "; the disk is full: free some space";
    default:
      return "";
  }
}

// Opens the file of the current folder: moves a damaged one aside and starts a fresh one, and otherwise
// (unwritable folder, a file that cannot be opened for writing) leaves it as it is. On a first open the
// store then reads what it can and says once why it works from memory; a retry (`retry`) stays silent while
// the cause lasts and leaves the cache alone. True when the file is open for writing.
bool Attach(Store& s, bool retry) {
  const fs::path folder = DataFolder::Path();
  std::error_code ec;
  if (!DataFolder::Ensure(&ec) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
    const int err = ec ? ec.value() : errno;
    s.retryOpen = true;
    if (retry) return false;
    const std::string reason = ec ? ec.message() : std::generic_category().message(errno);
    // The player's progress is still shown when the file can be read; nothing is written to it.
    std::string why;
    if (Present(s.file) && LoadReadOnly(s, why)) {
      Defer(s, LogLevel::Warning,
            fmt::format("Prefs: data folder {} is not writable ({}); read the settings from {}, changes are "
                        "kept in memory for this session{}",
                        folder.string(), reason, s.file.string(), Advice(err, folder)));
    } else {
      s.cache.clear();
      Defer(s, LogLevel::Warning,
            fmt::format(
                "Prefs: data folder {} is not writable ({}); settings are kept in memory for this session{}",
                folder.string(), reason, Advice(err, folder)));
    }
    return false;
  }

  std::string why;
  OpenResult result = TryOpen(s, why);
  if (result != OpenResult::Ok) CloseDb(s);
  // Another copy of the game opening the same fresh store at once: switching its journal can refuse at
  // once without waiting on the busy handler, so the open is tried again for a moment.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (result == OpenResult::Failed && (s.openCode & 0xff) == SQLITE_BUSY &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    result = TryOpen(s, why);
    if (result != OpenResult::Ok) CloseDb(s);
  }
  if (result == OpenResult::Unusable) {
    const fs::path aside = MoveAside(s.file, ec);
    if (ec) {
      Defer(s, LogLevel::Error,
            fmt::format(
                "Prefs: settings store {} is unusable ({}) and could not be moved aside to {} ({}); settings "
                "are kept in memory for this session",
                s.file.string(), why, aside.string(), ec.message()));
      s.retryOpen = false;
      return false;
    }
    Defer(s, LogLevel::Error,
          fmt::format(
              "Prefs: settings store {} is unusable ({}); moved it aside to {} and started a fresh store",
              s.file.string(), why, aside.string()));
    result = TryOpen(s, why);
    if (result != OpenResult::Ok) CloseDb(s);
  }
  if (result != OpenResult::Ok) {
    s.retryOpen = result == OpenResult::Failed;
    if (retry) return false;
    // The file is left as it is, so the next start that can open it finds every win; meanwhile the
    // player's progress is shown from it when it can be read.
    std::string readWhy;
    const bool read = result == OpenResult::Failed && LoadReadOnly(s, readWhy);
    Defer(s, LogLevel::Warning,
          fmt::format(
              "Prefs: cannot open {} for writing ({}); left it untouched, {}settings are kept in memory "
              "and the store is tried again with the next save{}",
              s.file.string(), why, read ? "read the settings from it, changed " : "",
              Advice(s.openErrno, folder)));
    return false;
  }
  s.retryOpen = false;
  if (!s.exitHookInstalled) {
    // Closing at exit folds the journal back into the database file.
    s.exitHookInstalled = true;
    std::atexit([] { Prefs::Close(); });
  }
  return true;
}

void OpenLocked(Store& s) {
  const uint64_t generation = DataFolder::Generation();
  if (s.opened && s.generation == generation) return;
  CloseDb(s);
  s.cache.clear();
  s.unsaved.clear();
  s.eraseAllUnsaved = false;
  s.writeFailing = false;
  s.retryOpen = false;
  s.opened = true;
  s.generation = generation;
  s.file = DataFolder::Path() / FILE_NAME;
  Attach(s, false);
}

// A memory-only store tries its file again; once open, the file's values are overlaid with the changes made
// meanwhile, which the caller's Persist() then writes.
void Reopen(Store& s) {
  if (s.db || !s.retryOpen) return;
  Cache memory = s.cache;
  if (!Attach(s, true)) {
    s.cache = std::move(memory);
    return;
  }
  if (s.eraseAllUnsaved) {
    s.cache = std::move(memory);  // after DeleteAll() it holds only later changes, all pending
  } else {
    for (const std::string& key : s.unsaved) {
      if (const auto it = memory.find(key); it != memory.end())
        s.cache.insert_or_assign(key, it->second);
      else
        s.cache.erase(key);
    }
  }
  Defer(s, LogLevel::Info,
        fmt::format("Prefs: opened {} now; the settings changed meanwhile are written", s.file.string()));
}

// Holds the store's mutex with the store open; log lines raised meanwhile are written after unlocking.
class Locked {
 public:
  Locked() : _s(CurrentStore()), _lock(_s.mutex) { OpenLocked(_s); }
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

// Binds text; an empty view may carry a null pointer, which SQLite would store as NULL instead of "".
int BindText(sqlite3_stmt* st, int index, std::string_view text) {
  return sqlite3_bind_text64(st, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

int BindKey(sqlite3_stmt* st, std::string_view key) { return BindText(st, 1, key); }

int lastStepErrno = 0;  // under the store's mutex

// Runs a write statement whose parameters are bound (bindRc: how binding went); SQLITE_OK when committed.
int Step(sqlite3_stmt* st, int bindRc) {
  errno = 0;
  const int rc = bindRc == SQLITE_OK ? sqlite3_step(st) : bindRc;
  // SQLite keeps no system error for a failed write to the journal; errno still holds it here.
  lastStepErrno = errno;
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Writes the cached value of `key` to the file, or deletes its row when it is no longer cached.
int WriteKey(Store& s, std::string_view key) {
  const auto it = s.cache.find(key);
  if (it == s.cache.end()) return Step(s.erase, BindKey(s.erase, key));
  sqlite3_stmt* st = s.upsert;
  int rc = BindKey(st, key);
  if (rc == SQLITE_OK) rc = BindText(st, 2, Prefs::KindName(it->second));
  if (rc == SQLITE_OK) {
    if (const int* i = std::get_if<int>(&it->second))
      rc = sqlite3_bind_int(st, 3, *i);
    else if (const float* f = std::get_if<float>(&it->second))
      rc = sqlite3_bind_double(st, 3, *f);
    else
      rc = BindText(st, 3, std::get<std::string>(it->second));
  }
  return Step(st, rc);
}

// Brings the file up to the in-memory copy: first the changes an earlier write failed on (a full disk), then
// `key` (the one just changed; none for a plain retry). Each change is its own transaction. The first failure
// stops the round and writes one error line for the whole run of failures; whatever is left stays pending,
// so the file catches up with the next change or Save() once writing works again.
void Persist(Store& s, const std::string_view* key) {
  if (!s.db) {
    if (key) s.unsaved.emplace(*key);
    Reopen(s);
    if (!s.db) return;
    key = nullptr;  // now among the pending changes
  }
  const bool writes = key || s.eraseAllUnsaved || !s.unsaved.empty();
  int rc = SQLITE_OK;
  std::string failed;
  if (s.eraseAllUnsaved) {
    if ((rc = Step(s.eraseAll, SQLITE_OK)) == SQLITE_OK)
      s.eraseAllUnsaved = false;
    else
      failed = "*";
  }
  for (auto it = s.unsaved.begin(); rc == SQLITE_OK && it != s.unsaved.end();) {
    if ((rc = WriteKey(s, *it)) == SQLITE_OK)
      it = s.unsaved.erase(it);
    else
      failed = *it;
  }
  if (rc == SQLITE_OK && key) {
    if ((rc = WriteKey(s, *key)) != SQLITE_OK) failed = *key;
  }
  if (rc == SQLITE_OK) {
    if (s.writeFailing)
      Defer(s, LogLevel::Info,
            fmt::format("Prefs: writing to {} works again; the settings kept in memory "
                        "meanwhile are written",
                        s.file.string()));
    s.writeFailing = false;
    if (writes) DataFolder::NotifyWritten();
    return;
  }
  if (key) s.unsaved.emplace(*key);
  if (!s.writeFailing) {
    Defer(s, LogLevel::Error,
          fmt::format("Prefs: could not write \"{}\" to {} ({}); settings are kept in memory and written "
                      "again with the next change",
                      failed, s.file.string(), ErrorText(s.db, rc, lastStepErrno)));
  }
  s.writeFailing = true;
}

template <typename T>
void SetValue(std::string_view key, T value) {
  Locked s;
  using Stored = std::conditional_t<std::is_same_v<T, std::string_view>, std::string, T>;
  if (auto it = s->cache.find(key); it != s->cache.end()) {
    bool reused = false;
    if constexpr (std::is_same_v<Stored, std::string>) {
      // Reuses the buffer: the progress document is rewritten under one key again and again.
      if (auto* text = std::get_if<std::string>(&it->second)) {
        text->assign(value);
        reused = true;
      }
    }
    if (!reused) it->second = Stored(value);
  } else {
    s->cache.emplace(std::string(key), Stored(value));
  }
  Persist(*s, &key);
}

template <typename T>
const T* Find(Store& s, std::string_view key) {
  const auto it = s.cache.find(key);
  return it == s.cache.end() ? nullptr : std::get_if<T>(&it->second);
}

// Runs one of the store's prepared statements without parameters; SQLITE_OK when it is done.
int Run(sqlite3_stmt* st) {
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The string the file holds under `key` (nullopt: none, or of another kind).
int StoredString(Store& s, std::string_view key, std::optional<std::string>& out) {
  out.reset();
  sqlite3_stmt* st = s.select;
  int rc = BindKey(st, key);
  if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (kind && std::string_view(kind) == KIND_STRING && sqlite3_column_type(st, 1) == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      out.emplace(text, static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    }
    rc = SQLITE_DONE;
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}
}  // namespace

FACEDROP_ON_RESET(Prefs) { Prefs::Close(); }

void Prefs::UpdateString(std::string_view key,
                         const std::function<std::string(const std::optional<std::string>& stored)>& update) {
  Locked s;
  Reopen(*s);
  std::optional<std::string> stored;
  // A pending change of this copy is newer than the file's value; then the file is not read.
  const bool readFile = s->db && !s->eraseAllUnsaved && s->unsaved.find(key) == s->unsaved.end();
  bool inTransaction = readFile && Run(s->begin) == SQLITE_OK;
  if (inTransaction && StoredString(*s, key, stored) != SQLITE_OK) {
    Run(s->rollback);
    inTransaction = false;
  }
  if (!inTransaction) {
    const std::string* cached = Find<std::string>(*s, key);
    stored = cached ? std::optional<std::string>(*cached) : std::nullopt;
  }
  std::string text = update(stored);
  if (auto it = s->cache.find(key); it != s->cache.end())
    it->second = std::move(text);
  else
    s->cache.emplace(std::string(key), std::move(text));
  if (inTransaction) {
    int rc = WriteKey(*s, key);
    if (rc == SQLITE_OK) rc = Run(s->commit);
    if (rc == SQLITE_OK) {
      Persist(*s, nullptr);  // changes a full disk refused earlier, and the all-clear line
      return;
    }
    Run(s->rollback);
  }
  Persist(*s, &key);  // the ordinary path, with its error line and retry once writing works again
}

Prefs::Inspection Prefs::Inspect(std::vector<PrefsEntry>& entries, std::string& why) {
  entries.clear();
  Store file;
  file.file = FilePath();
  if (!Present(file.file)) return Inspection::Absent;
  std::string check;
  Schema schema = Schema::Absent;
  int rc = OpenForReading(file.file, file.db, [&](sqlite3* db) {
    const int r = QuickCheck(db, check);
    return r == SQLITE_OK && check == "ok" ? CheckSchema(db, schema) : r;
  });
  Inspection result = Inspection::Read;
  int skipped = 0;
  if (rc != SQLITE_OK) {
    why = ErrorText(file.db, rc, file.db ? sqlite3_system_errno(file.db) : 0);
    result = Classify(rc) == OpenResult::Unusable ? Inspection::Damaged : Inspection::Unreadable;
  } else if (check != "ok") {
    why = "failed its integrity check: " + check;
    result = Inspection::Damaged;
  } else if (schema == Schema::Wrong) {
    why = "its prefs table has an unexpected layout";
    result = Inspection::Damaged;
  } else if (schema == Schema::Ok && (rc = LoadRows(file, skipped)) != SQLITE_OK) {
    why = ErrorText(file.db, rc);
    result = Classify(rc) == OpenResult::Unusable ? Inspection::Damaged : Inspection::Unreadable;
  }
  sqlite3_close_v2(file.db);
  file.db = nullptr;
  if (result != Inspection::Read) return result;
  for (auto& [key, value] : file.cache) entries.push_back({key, std::move(value)});
  std::sort(entries.begin(), entries.end(),
            [](const PrefsEntry& a, const PrefsEntry& b) { return a.key < b.key; });
  return result;
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
  Locked s;
  const int* v = Find<int>(*s, key);
  return v ? *v : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
  Locked s;
  const float* v = Find<float>(*s, key);
  return v ? *v : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
  Locked s;
  const std::string* v = Find<std::string>(*s, key);
  return v ? *v : std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) { SetValue(key, value); }
void Prefs::SetFloat(std::string_view key, float value) { SetValue(key, value); }
void Prefs::SetString(std::string_view key, std::string_view value) { SetValue(key, value); }

bool Prefs::HasKey(std::string_view key) {
  Locked s;
  return s->cache.find(key) != s->cache.end();
}

void Prefs::DeleteKey(std::string_view key) {
  Locked s;
  if (const auto it = s->cache.find(key); it != s->cache.end()) s->cache.erase(it);
  // Also when not cached: clears a row that was skipped as unreadable.
  Persist(*s, &key);
}

void Prefs::DeleteAll() {
  Locked s;
  s->cache.clear();
  s->unsaved.clear();
  s->eraseAllUnsaved = true;
  Persist(*s, nullptr);
}

void Prefs::Save() {
  Locked s;
  Persist(*s, nullptr);
  if (!s->db || !s->wal) return;  // without WAL every commit was already synced
  const int rc = sqlite3_wal_checkpoint_v2(s->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // Busy means another reader holds the journal; the sets are committed and safe from a crash regardless.
    Defer(*s, LogLevel::Warning,
          fmt::format("Prefs: checkpoint of {} incomplete ({})", s->file.string(), ErrorText(s->db, rc)));
  }
}

void Prefs::Close() {
  Store& s = CurrentStore();
  std::vector<LogEntry> logs;
  {
    std::lock_guard lock(s.mutex);
    Persist(s, nullptr);  // a last chance for changes a full disk refused
    CloseDb(s);
    s.cache.clear();
    s.unsaved.clear();
    s.eraseAllUnsaved = false;
    s.opened = false;
    s.writeFailing = false;
    logs.swap(s.pendingLogs);
  }
  for (const auto& entry : logs) Log::Write(entry.level, entry.message);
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
