#include "sandbox/record/Record.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/core/Threads.h"
#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"
#include "engine/time/Time.h"

namespace fs = std::filesystem;

namespace sandbox {
namespace {

constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS sessions(id INTEGER PRIMARY KEY, started TEXT, seed INTEGER, args TEXT);\n"
    "CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, name TEXT, params "
    "TEXT, "
    "note TEXT);\n"
    "CREATE TABLE IF NOT EXISTS user_properties(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, name TEXT, "
    "value TEXT);\n"
    "CREATE TABLE IF NOT EXISTS crash(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, kind TEXT, payload "
    "TEXT);\n"
    "CREATE TABLE IF NOT EXISTS attribution(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, kind TEXT, "
    "name TEXT, payload TEXT);\n"
    "CREATE TABLE IF NOT EXISTS mediation(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, format TEXT, "
    "ad_unit TEXT, call TEXT, detail TEXT);\n"
    "CREATE TABLE IF NOT EXISTS haptics(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, preset TEXT);\n";

enum class Table { Session, Event, UserProperty, Crash, Attribution, Mediation, Haptics };

struct Row {
  Table table;
  std::shared_ptr<const fs::path> file;
  double t = 0;
  int64_t seed = 0;  // sessions: the seed; other rows: the run's seed, for an implicit session
  std::vector<std::string> texts;
  int keepSessions = 200;  // sessions: how many latest sessions the file keeps
};

const char* InsertSql(Table t) {
  switch (t) {
    case Table::Session:
      return "INSERT INTO sessions(started, seed, args) VALUES(?1, ?2, ?3)";
    case Table::Event:
      return "INSERT INTO events(session, t, name, params, note) VALUES(?1, ?2, ?3, ?4, ?5)";
    case Table::UserProperty:
      return "INSERT INTO user_properties(session, t, name, value) VALUES(?1, ?2, ?3, ?4)";
    case Table::Crash:
      return "INSERT INTO crash(session, t, kind, payload) VALUES(?1, ?2, ?3, ?4)";
    case Table::Attribution:
      return "INSERT INTO attribution(session, t, kind, name, payload) VALUES(?1, ?2, ?3, ?4, ?5)";
    case Table::Mediation:
      return "INSERT INTO mediation(session, t, format, ad_unit, call, detail) VALUES(?1, ?2, ?3, ?4, ?5, "
             "?6)";
    case Table::Haptics:
      return "INSERT INTO haptics(session, t, preset) VALUES(?1, ?2, ?3)";
  }
  return "";
}
constexpr int TABLES = 7;

std::string LocalTimeText(engine::WallTime when) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// The writer's connection; touched by the writer thread only (and by Close once the writer has stopped).
struct Db {
  sqlite3* db = nullptr;
  fs::path file;
  fs::path unusable;  // the last file that could not be opened: said once, not for every event
  sqlite3_stmt* insert[TABLES] = {};
  int64_t session = 0;       // id of the current session in this file, 0 = none yet
  bool failing = false;      // in a run of failed writes or commits
  bool batchFailed = false;  // a row of the current batch failed

  void CloseDb() {
    for (auto*& st : insert) {
      sqlite3_finalize(st);
      st = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    session = 0;
    file.clear();
  }

  // Opens (creating) the file with the schema; false when the file is unusable.
  bool TryOpen(const fs::path& path, int& rc) {
    engine::DataFolder::CreatePrivateFile(path);  // its journals take its mode
    rc = sqlite3_open_v2(path.c_str(), &db,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db, 2000);
      rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < TABLES; ++i)
      rc = sqlite3_prepare_v2(db, InsertSql(static_cast<Table>(i)), -1, &insert[i], nullptr);
    if (rc != SQLITE_OK) {
      CloseDb();
      return false;
    }
    file = path;
    return true;
  }

  bool Open(const fs::path& path) {
    if (db && file == path) return true;
    CloseDb();
    std::error_code ec;
    engine::DataFolder::Create(path.parent_path(), &ec);
    int rc = SQLITE_OK;
    if (TryOpen(path, rc)) {
      unusable.clear();
      return true;
    }
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
      fs::path aside = path;
      aside += ".broken-" + std::to_string(std::time(nullptr));
      fs::rename(path, aside, ec);
      engine::Log::Errorf(
          "sandbox record: '{}' is not a usable database ({}); moved it to '{}' and started a new one",
          path.string(), sqlite3_errstr(rc), aside.string());
      for (const char* suffix : {"-wal", "-shm"}) fs::remove(fs::path(path.string() + suffix), ec);
      if (TryOpen(path, rc)) return true;
    }
    if (unusable != path)
      engine::Log::Errorf("sandbox record: cannot open '{}': {}; events are not recorded", path.string(),
                          sqlite3_errstr(rc));
    unusable = path;
    failing = true;  // the open that works again says so, like a commit that works again
    return false;
  }

  bool Insert(const Row& row) {
    sqlite3_stmt* st = insert[static_cast<int>(row.table)];
    sqlite3_reset(st);
    // The row outlives the step, so SQLite may read its texts in place instead of copying each one; the
    // bindings are dropped right after the step for the same reason.
    int col = 1;
    if (row.table == Table::Session) {
      sqlite3_bind_text(st, col++, row.texts[0].c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int64(st, col++, row.seed);
      sqlite3_bind_text(st, col++, row.texts[1].c_str(), -1, SQLITE_STATIC);
    } else {
      sqlite3_bind_int64(st, col++, session);
      sqlite3_bind_double(st, col++, row.t);
      for (auto& s : row.texts) sqlite3_bind_text(st, col++, s.c_str(), -1, SQLITE_STATIC);
    }
    const int rc = sqlite3_step(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE) {
      Failed("write to");
      batchFailed = true;
      return false;
    }
    if (row.table == Table::Session) {
      session = sqlite3_last_insert_rowid(db);
      Prune(session - row.keepSessions);
    }
    return true;
  }

  // One error line per run of failures (a full disk fails every batch), not one per batch.
  void Failed(const char* what) {
    if (!failing)
      engine::Log::Errorf("sandbox record: cannot {} '{}': {}; events are dropped until it works again", what,
                          file.string(), sqlite3_errmsg(db));
    failing = true;
  }

  // Removes the sessions up to `last` with their rows, so the record stays bounded.
  void Prune(int64_t last) {
    if (last <= 0) return;
    static constexpr const char* tables[] = {"events",      "user_properties", "crash",
                                             "attribution", "mediation",       "haptics"};
    for (const char* table : tables) {
      const std::string sql = fmt::format("DELETE FROM {} WHERE session <= {}", table, last);
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    const std::string sql = fmt::format("DELETE FROM sessions WHERE id <= {}", last);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }

  void Write(std::vector<Row>& rows) {
    size_t i = 0;
    while (i < rows.size()) {
      // One transaction per run of rows for the same file.
      const auto& file = *rows[i].file;
      if (!Open(file)) {
        while (i < rows.size() && *rows[i].file == file) ++i;
        continue;
      }
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      batchFailed = false;
      for (; i < rows.size() && *rows[i].file == file; ++i) {
        const Row& row = rows[i];
        if (row.table != Table::Session && session == 0) {
          Row implicit{Table::Session,
                       row.file,
                       0,
                       row.seed,
                       {LocalTimeText(std::chrono::system_clock::now()), "(no session)"}};
          Insert(implicit);
        }
        Insert(row);
      }
      if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Failed("commit to");
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      } else if (!batchFailed && failing) {
        failing = false;
        engine::Log::Infof("sandbox record: writing to '{}' works again", file.string());
      }
    }
  }
};

struct State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable flushed;
  std::deque<Row> queue;
  uint64_t queued = 0;   // rows queued since start
  uint64_t written = 0;  // rows handled by the writer
  bool stop = false;
  std::thread writer;
  // Where new rows go: resolved from the data folder, refreshed when the folder changes.
  std::shared_ptr<const fs::path> file;
  uint64_t folderGeneration = ~0ull;
  Db db;  // the writer's
};

// Rows queued before the writer is woken in deferred mode: large batches, few commits and wake-ups.
constexpr size_t DEFERRED_BATCH = 4096;
std::atomic<bool> deferred{false};

State& state() {
  static State* s = new State;  // never destroyed: rows may come from other statics' destructors
  return *s;
}

void WriterLoop() {
  State& s = state();
  for (;;) {
    std::vector<Row> rows;
    {
      std::unique_lock lock(s.mutex);
      s.wake.wait(lock, [&] { return s.stop || !s.queue.empty(); });
      if (s.queue.empty() && s.stop) return;
      rows.assign(std::make_move_iterator(s.queue.begin()), std::make_move_iterator(s.queue.end()));
      s.queue.clear();
    }
    s.db.Write(rows);
    {
      std::lock_guard lock(s.mutex);
      s.written += rows.size();
    }
    s.flushed.notify_all();
  }
}

// Without threads the rows are written at once, on the caller's thread. A row queued while a write runs
// (an error line of the write that is itself recorded) is written by that same round.
[[maybe_unused]] void WriteQueuedHere() {
  State& s = state();
  static bool writing = false;
  if (writing) return;
  writing = true;
  for (;;) {
    std::vector<Row> rows;
    {
      std::lock_guard lock(s.mutex);
      if (s.queue.empty()) break;
      rows.assign(std::make_move_iterator(s.queue.begin()), std::make_move_iterator(s.queue.end()));
      s.queue.clear();
    }
    s.db.Write(rows);
    std::lock_guard lock(s.mutex);
    s.written += rows.size();
  }
  writing = false;
  engine::DataFolder::NotifyWritten();
}

// Flushes the record when the process ends normally.
struct ExitFlush {
  ~ExitFlush() { Record::Close(); }
};

void Enqueue(Row row) {
  State& s = state();
  static ExitFlush exitFlush;
  const uint64_t generation = engine::DataFolder::Generation();
  std::shared_ptr<const fs::path> file;
  {
    std::lock_guard lock(s.mutex);
    if (generation != s.folderGeneration || !s.file)
      file = nullptr;
    else
      file = s.file;
  }
  if (!file) file = std::make_shared<const fs::path>(engine::DataFolder::Path() / Record::FILE_NAME);
  row.file = file;
  if (row.table != Table::Session) row.seed = static_cast<int64_t>(engine::Random::Seed());
  {
    std::lock_guard lock(s.mutex);
    s.file = file;
    s.folderGeneration = generation;
    if (engine::kThreadsAvailable && !s.writer.joinable()) {
      s.stop = false;
      s.writer = std::thread(WriterLoop);
    }
    s.queue.push_back(std::move(row));
    ++s.queued;
    if (deferred.load(std::memory_order_relaxed) && s.queue.size() < DEFERRED_BATCH) return;
  }
  if constexpr (!engine::kThreadsAvailable) {
    WriteQueuedHere();
    return;
  }
  s.wake.notify_one();
}

}  // namespace

FACEDROP_ON_RESET(SandboxRecord) { Record::Close(); }

void Record::BeginSession(uint64_t seed, std::string args, int keepSessions) {
  Row r{Table::Session,
        nullptr,
        0,
        static_cast<int64_t>(seed),
        {LocalTimeText(engine::Time::Now()), std::move(args)},
        std::max(keepSessions, 1)};
  Enqueue(std::move(r));
}

void Record::Event(double t, std::string name, std::string paramsJson, std::string note) {
  Enqueue({Table::Event, nullptr, t, 0, {std::move(name), std::move(paramsJson), std::move(note)}});
}

void Record::UserProperty(double t, std::string name, std::string value) {
  Enqueue({Table::UserProperty, nullptr, t, 0, {std::move(name), std::move(value)}});
}

void Record::Crash(double t, std::string kind, std::string payload) {
  Enqueue({Table::Crash, nullptr, t, 0, {std::move(kind), std::move(payload)}});
}

void Record::Attribution(double t, std::string kind, std::string name, std::string payload) {
  Enqueue({Table::Attribution, nullptr, t, 0, {std::move(kind), std::move(name), std::move(payload)}});
}

void Record::Mediation(double t, std::string format, std::string adUnit, std::string call,
                       std::string detail) {
  Enqueue({Table::Mediation,
           nullptr,
           t,
           0,
           {std::move(format), std::move(adUnit), std::move(call), std::move(detail)}});
}

void Record::Haptics(double t, std::string preset) {
  Enqueue({Table::Haptics, nullptr, t, 0, {std::move(preset)}});
}

void Record::Flush() {
  State& s = state();
  if constexpr (!engine::kThreadsAvailable) {
    if (deferred.load(std::memory_order_relaxed)) WriteQueuedHere();
    return;
  }
  std::unique_lock lock(s.mutex);
  if (!s.writer.joinable()) return;
  const uint64_t target = s.queued;
  s.wake.notify_one();  // deferred rows may be waiting for it
  s.flushed.wait(lock, [&] { return s.written >= target; });
}

void Record::SetDeferredWrites(bool on) {
  deferred.store(on, std::memory_order_relaxed);
  if (!on) {
    State& s = state();
    s.wake.notify_one();
  }
}

namespace {
// Events of the latest session that has any, asked on the writer's own connection when it is open on
// `file` (the writer has stopped): a fresh connection would first have to read the schema again.
std::optional<int> LatestSessionEvents(Db& db, const fs::path& file) {
  if (!db.db || db.file != file) return std::nullopt;
  sqlite3_stmt* st = nullptr;
  std::optional<int> n;
  if (sqlite3_prepare_v2(db.db, Record::LATEST_SESSION_EVENTS_SQL, -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return n;
}

std::optional<int> CloseCounting(const fs::path* countFile) {
  State& s = state();
  std::optional<int> count;
  std::thread writer;
  if constexpr (!engine::kThreadsAvailable) {
    WriteQueuedHere();
    std::lock_guard lock(s.mutex);
    if (countFile) count = LatestSessionEvents(s.db, *countFile);
    s.db.CloseDb();
    s.file = nullptr;
    return count;
  }
  {
    std::lock_guard lock(s.mutex);
    if (!s.writer.joinable()) return std::nullopt;
    s.stop = true;
    writer = std::move(s.writer);
  }
  s.wake.notify_one();
  writer.join();  // the writer drains the queue before it stops
  std::lock_guard lock(s.mutex);
  if (countFile) count = LatestSessionEvents(s.db, *countFile);
  s.db.CloseDb();
  s.written = s.queued;
  s.file = nullptr;
  return count;
}
}  // namespace

void Record::Close() { CloseCounting(nullptr); }

std::optional<int> Record::CloseCountingEvents(const fs::path& file) { return CloseCounting(&file); }

fs::path Record::FilePath() { return engine::DataFolder::Path() / FILE_NAME; }

std::string Record::Mask(std::string_view secret) {
  if (secret.empty()) return "";
  if (secret.size() <= 6) return "***";
  return std::string(secret.substr(0, 3)) + "***" + std::string(secret.substr(secret.size() - 3));
}

const char* Record::Schema() { return SCHEMA; }

}  // namespace sandbox
