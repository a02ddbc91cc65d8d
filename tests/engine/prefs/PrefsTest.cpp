/*
 * Exercises the persistent key-value store against real SQLite files in a temporary folder. Values
 * go in through typed setters, and tests then close, reset, kill or redirect the store and read
 * again, so that answers come from disk and not from memory. Others open the same file with their
 * own SQLite connection, to inspect what was committed or to plant damaged data before the store's
 * first use. The store follows the global data folder, so that folder has to be set before any
 * store call and set again after a statics reset.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"

// app/ builds an executable, not a library: the command is compiled into this test directly.
#include "app/PrefsCommand.h"

namespace fs = std::filesystem;
using engine::DataFolder;
using engine::LogEntry;
using engine::LogLevel;
using engine::Prefs;
using engine::PrefsValue;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces any existing content. Binary mode and the explicit length keep the bytes exactly as
// given, including zero bytes.
void writeFile(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A failed ASSERT returns only from the function it stands in, so a failing statement marks the
// test as failed but the caller carries on.
void exec(sqlite3* db, const char* sql) {
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

// Exact equality, so that NaN equals NaN and -0 differs from +0.
bool same(const PrefsValue& a, const PrefsValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&a)) {
    const float g = std::get<float>(b);
    // Comparing bits separates 0.0 from -0.0, which == treats as equal. NaN needs its own branch
    // because it has many bit patterns and never equals itself.
    return std::isnan(*f) ? std::isnan(g) : std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(g);
  }
  return a == b;
}

// Reads a key back through each getter: its own kind answers the value, the other kinds their default.
PrefsValue readBack(const std::string& key, const PrefsValue& like) {
  // None of the stored test values equals one of these defaults, so a getter that answers for the
  // wrong kind shows up at once.
  constexpr int intDefault = -12345;
  constexpr float floatDefault = -0.5f;
  const std::string stringDefault = "<default>";
  const int i = Prefs::GetInt(key, intDefault);
  const float f = Prefs::GetFloat(key, floatDefault);
  const std::string s = Prefs::GetString(key, stringDefault);
  // The index follows the order of the alternatives in the variant: 0 is int, 1 is float and
  // anything else is the string.
  switch (like.index()) {
    case 0:
      EXPECT_TRUE(f == floatDefault && s == stringDefault) << key;
      return i;
    case 1:
      EXPECT_TRUE(i == intDefault && s == stringDefault) << key;
      return f;
    default:
      EXPECT_TRUE(i == intDefault && f == floatDefault) << key;
      return s;
  }
}

// Each test works in its own new folder and records every log entry, because several tests count
// the warnings and errors the store reports.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "facedrop-prefs-XXXXXX").string();
    // mkdtemp writes the generated name over the X characters in place, which is why the pattern
    // is a modifiable string and is read back afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    _dir = pattern;
    engine::Statics::ResetAll();
    engine::Log::SetConsoleEnabled(false);
    // This has to follow the reset, which clears a folder set earlier.
    DataFolder::Set(_dir);
    _logSubscription = engine::Log::AddObserver([this](const LogEntry& e) {
      std::lock_guard lock(_logMutex);
      _logs.push_back(e);
    });
  }
  void TearDown() override {
    // The observer goes first because it writes into this object. The folder goes last, after the
    // reset has dropped the state that refers to it.
    _logSubscription.Remove();
    engine::Statics::ResetAll();
    fs::remove_all(_dir);
  }

  // Returns copies of the messages at exactly this level, in order of arrival, so the caller can
  // look at them without holding the lock.
  std::vector<std::string> logs(LogLevel level) {
    std::lock_guard lock(_logMutex);
    std::vector<std::string> out;
    for (const auto& e : _logs) {
      if (e.level == level) out.push_back(e.message);
    }
    return out;
  }

  fs::path _dir;

 private:
  std::mutex _logMutex;
  std::vector<LogEntry> _logs;
  // Declared after the mutex and the list its callback uses, so it is destroyed before them.
  engine::ScopedSubscription _logSubscription;
};

TEST_F(PrefsTest, ValuesRoundTripThroughTheFileByKind) {
  const std::vector<std::pair<std::string, PrefsValue>> cases = {
      {"", 1},  // the game keeps a flag under the empty key
      {"min", INT_MIN},
      {"max", INT_MAX},
      {"volume", 0.7f},
      {"negative zero", -0.f},
      {"smallest", std::numeric_limits<float>::denorm_min()},
      {"infinite", std::numeric_limits<float>::infinity()},
      {"nan", std::numeric_limits<float>::quiet_NaN()},  // SQLite turns NaN into NULL
      {"empty", std::string()},
      {"nul inside", std::string("a\0b", 3)},
      {"utf-8 ✓", std::string("héllo ✓")},
      {"UserData", std::string(4096, 'j')},
      {"'); DROP TABLE prefs; --", std::string("'\"; --")},
      {"kind changes", 5},
  };
  for (const auto& entry : cases) {
    const std::string& key = entry.first;
    // The type held by the variant selects the setter at compile time, so each value is stored
    // under its own kind with no conversion.
    std::visit(
        [&key](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, int>)
            Prefs::SetInt(key, v);
          else if constexpr (std::is_same_v<T, float>)
            Prefs::SetFloat(key, v);
          else
            Prefs::SetString(key, v);
        },
        entry.second);
  }
  // Overwriting an int with a string must replace the kind along with the value; readBack then
  // expects GetInt to answer its default for this key.
  Prefs::SetString("kind changes", "now a string");
  // A default string_view has a null data pointer, which SQLite would bind as NULL. The key must
  // still exist and read back as an empty string.
  Prefs::SetString("null view", std::string_view());
  auto expected = cases;
  // This relies on "kind changes" being the last case, and has to run before the next line appends
  // another entry.
  expected.back().second = std::string("now a string");
  expected.emplace_back("null view", std::string());

  // The same checks run three times: on the values just set, on a store reopened from its file,
  // and after all static state is gone. The last needs the folder set again, since the reset
  // forgets it.
  for (const char* phase : {"in memory", "after Close", "after a Statics reset"}) {
    SCOPED_TRACE(phase);
    if (std::string_view(phase) == "after Close") Prefs::Close();
    if (std::string_view(phase) == "after a Statics reset") {
      engine::Statics::ResetAll();
      DataFolder::Set(_dir);
    }
    for (const auto& [key, value] : expected) {
      EXPECT_TRUE(Prefs::HasKey(key)) << key;
      EXPECT_TRUE(same(readBack(key, value), value)) << key;
    }
    // 14 cases plus "null view" make 15 entries. The count catches stray rows that the lookups by
    // key would not notice.
    EXPECT_EQ(Prefs::Entries().size(), expected.size());
  }
  EXPECT_TRUE(logs(LogLevel::Warning).empty());
  EXPECT_TRUE(logs(LogLevel::Error).empty());
}

TEST_F(PrefsTest, AbsentKeysAnswerTheDefaultAndDeletesPersist) {
  EXPECT_EQ(Prefs::GetInt("SESSION_COUNT"), 0);
  EXPECT_EQ(Prefs::GetInt("SESSION_COUNT", 7), 7);
  EXPECT_EQ(Prefs::GetFloat("BGM_VOLUME", 1.f), 1.f);
  EXPECT_EQ(Prefs::GetString("UserData", "fresh"), "fresh");
  EXPECT_FALSE(Prefs::HasKey("SESSION_COUNT"));

  Prefs::SetInt("a", 1);
  Prefs::SetInt("b", 2);
  Prefs::SetInt("c", 3);
  Prefs::DeleteKey("a");
  // Deleting a key that was never set is harmless.
  Prefs::DeleteKey("never set");
  EXPECT_FALSE(Prefs::HasKey("a"));
  Prefs::Close();
  // Close does not end the use of the store: the next call opens the file again, so this answer
  // comes from disk.
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_EQ(Prefs::GetInt("a", -1), -1);
  EXPECT_EQ(Prefs::GetInt("b"), 2);

  Prefs::DeleteAll();
  Prefs::Close();
  EXPECT_TRUE(Prefs::Entries().empty());
}

// The child process makes three sets, signals through a pipe and waits to be killed, so no
// destructor, Save or Close can help the data reach the file. The parent then reads it. This test
// makes no store call before the fork, because an SQLite connection must not be carried into a
// child process.
TEST_F(PrefsTest, SetSurvivesTheProcessBeingKilledRightAfterIt) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    Prefs::SetString("UserData", R"({"version":6})");
    Prefs::SetFloat("BGM_VOLUME", 0.25f);
    Prefs::SetInt("SESSION_COUNT", 42);
    const char done = 1;
    // _exit ends the child without running the test framework's cleanup, which belongs to the
    // parent.
    if (write(pipeFds[1], &done, 1) != 1) _exit(1);
    for (;;) pause();  // killed here, before any Save() or Close()
  }
  // The parent must give up its own write end. Otherwise a child that died early would leave the
  // read below waiting forever instead of returning 0.
  close(pipeFds[1]);
  char done = 0;
  const ssize_t got = read(pipeFds[0], &done, 1);
  close(pipeFds[0]);
  // The child is killed and reaped before the result of the read is checked, so a failure does not
  // leave a process behind.
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1) << "the child did not finish its sets";
  // Death by SIGKILL proves that the child was still waiting and had not exited in an orderly way.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  EXPECT_EQ(Prefs::GetInt("SESSION_COUNT"), 42);
  EXPECT_EQ(Prefs::GetFloat("BGM_VOLUME"), 0.25f);
  EXPECT_EQ(Prefs::GetString("UserData"), R"({"version":6})");
}

TEST_F(PrefsTest, SaveFoldsTheJournalIntoTheDatabaseFile) {
  Prefs::SetInt("ACCEPT_POLICY", 1);
  const fs::path file = Prefs::FilePath();
  // In write-ahead mode a commit goes to the -wal file first. A nonzero size shows that there is
  // something for Save to fold in.
  ASSERT_GT(fs::file_size(file.string() + "-wal"), 0u);
  Prefs::Save();
  EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u);

  // The database file alone, without its journal, now holds the value.
  const fs::path copy = _dir / "copy";
  fs::create_directory(copy);
  // The copy has to be made before Close, because SQLite folds the journal in by itself when the
  // last connection closes. A later copy would hold the value even if Save had done nothing.
  fs::copy_file(file, copy / "prefs.sqlite3");
  Prefs::Close();
  DataFolder::Set(copy);
  EXPECT_EQ(Prefs::GetInt("ACCEPT_POLICY"), 1);
}

TEST_F(PrefsTest, FileHasTheDocumentedTableAndEverySetIsCommitted) {
  Prefs::SetInt("REMOVE_AD", 1);
  Prefs::SetFloat("SFX_VOLUME", 0.5f);
  Prefs::SetString("REMOTE_CONFIG_CACHE", "{}");

  // A second connection, while the store is still open, sees every set.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(Prefs::FilePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> rows;
  // Turns each result row into one line with its columns joined by "|". It captures nothing, so
  // that it converts to the plain function pointer SQLite expects, and the list travels through
  // the void pointer. Returning nonzero would abort the query.
  auto collect = [](void* out, int n, char** values, char**) {
    std::string row;
    for (int i = 0; i < n; ++i) row += std::string(i ? "|" : "") + (values[i] ? values[i] : "NULL");
    static_cast<std::vector<std::string>*>(out)->push_back(row);
    return 0;
  };
  ASSERT_EQ(sqlite3_exec(db, "SELECT type, name, sql FROM sqlite_master WHERE type = 'table'", collect, &rows,
                         nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode", collect, &rows, nullptr), SQLITE_OK);
  // typeof shows how SQLite really stored each value, so a number kept as text would be noticed.
  // All three queries append to the same list, which is why the expected rows start with the table
  // definition and the journal mode.
  ASSERT_EQ(sqlite3_exec(db, "SELECT key, kind, typeof(value), value FROM prefs ORDER BY key", collect, &rows,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "table|prefs|CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)",
                      "wal",
                      "REMOTE_CONFIG_CACHE|string|text|{}",
                      "REMOVE_AD|int|integer|1",
                      "SFX_VOLUME|float|real|0.5",
                  }));
}

// Each case plants a different kind of unusable file and then makes an ordinary set. The store
// must rename the old file without altering it, log one error that names both paths, and carry on
// with a new, persistent file.
TEST_F(PrefsTest, UnusableFileIsMovedAsideAndAFreshStoreUsed) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* journal = nullptr;  // the -wal that must move along, if any
  };
  const std::vector<Case> cases = {
      {"garbage bytes with a journal",
       [](const fs::path& file) {
         writeFile(file, std::string(3000, '\x5a') + "not a database");
         writeFile(file.string() + "-wal", "stale journal");
       },
       "stale journal"},
      {"another table layout",
       [](const fs::path& file) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
         // This is a healthy SQLite file with a table of the right name but the wrong columns, so
         // only a check of the layout can reject it.
         exec(db, "CREATE TABLE prefs(name TEXT, value INTEGER)");
         exec(db, "INSERT INTO prefs VALUES('Session', 3)");
         sqlite3_close(db);
       }},
      {"damaged pages",
       [](const fs::path& file) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
         exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
         // 400 rows of 100 characters take more than 40,000 bytes, enough to spread over many
         // pages, so the overwrite below lands inside the data.
         exec(db,
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
              "INSERT INTO prefs SELECT 'k' || i, 'string', printf('%.100c', 'x') FROM n");
         sqlite3_close(db);
         std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
         // With SQLite's default 4096-byte pages, the junk covers pages 4 to 7 and leaves page 1
         // with the header and table definition intact. The file still looks valid when opened and
         // fails only once the rows are read.
         f.seekp(4096 * 3);
         const std::string junk(4096 * 4, '\xa5');
         f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = _dir / c.name;
    fs::create_directory(folder);
    // The previous case's store is closed before the folder changes, and the file is planted
    // before the next store call opens it.
    Prefs::Close();
    DataFolder::Set(folder);
    const fs::path file = folder / "prefs.sqlite3";
    c.make(file);
    const std::string original = readFile(file);
    // Log entries pile up over all the cases, so the check below compares with the count from
    // before this one.
    const size_t errorsBefore = logs(LogLevel::Error).size();

    Prefs::SetInt("Session", 9);  // the game starts anyway

    const auto errors = logs(LogLevel::Error);
    ASSERT_EQ(errors.size(), errorsBefore + 1);
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // The journal and shared-memory files may be moved along under the same prefix. They are
      // left out so that exactly one database file is counted.
      if (name.starts_with("prefs.sqlite3.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
        aside.push_back(entry.path());
      }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(errors.back().find(file.string()), std::string::npos) << errors.back();
    EXPECT_NE(errors.back().find(aside[0].string()), std::string::npos) << errors.back();
    // Comparing inside EXPECT_TRUE keeps a failure from printing kilobytes of binary data.
    EXPECT_TRUE(readFile(aside[0]) == original) << "the moved file must be left as it was";
    if (c.journal) {
      EXPECT_EQ(readFile(aside[0].string() + "-wal"), c.journal);
    }
    EXPECT_TRUE(Prefs::IsPersistent());
    Prefs::Close();
    EXPECT_EQ(Prefs::GetInt("Session"), 9);
    // Only the new key is present, so nothing from the rejected file was carried into the new one.
    EXPECT_EQ(Prefs::Entries().size(), 1u);
  }
}

TEST_F(PrefsTest, RowsThatDoNotFitTheirKindAreSkippedWithAWarning) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Prefs::FilePath().c_str(), &db), SQLITE_OK);
  exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
  // Four of the five rows are unusable: text under an int kind, 5,000,000,000 where an int ends at
  // 2,147,483,647, an unknown kind, and a NULL key, which SQLite permits in a text primary key.
  // They share one warning, and the fifth row must still load.
  exec(db,
       "INSERT INTO prefs VALUES('text as int', 'int', 'zz'), ('too wide', 'int', 5000000000), "
       "('odd kind', 'bool', 1), (NULL, 'int', 1), ('kept', 'int', 7)");
  sqlite3_close(db);

  EXPECT_EQ(Prefs::GetInt("kept"), 7);
  EXPECT_EQ(Prefs::Entries().size(), 1u);
  EXPECT_FALSE(Prefs::HasKey(""));  // the NULL key is not the empty key
  EXPECT_EQ(logs(LogLevel::Warning).size(), 1u);
  EXPECT_TRUE(logs(LogLevel::Error).empty());
  Prefs::SetInt("text as int", 2);  // a set repairs the row
  Prefs::Close();
  EXPECT_EQ(Prefs::GetInt("text as int"), 2);
}

TEST_F(PrefsTest, UnwritableFolderKeepsSetsInMemoryWithOneWarning) {
  writeFile(_dir / "a file", "");
  // The parent of this path is a regular file, so creating the folder fails whatever the user's
  // permissions are.
  DataFolder::Set(_dir / "a file" / "facedrop");  // cannot be created, even by root
  Prefs::SetInt("SESSION_COUNT", 1);
  Prefs::SetInt("SESSION_COUNT", 2);
  Prefs::SetString("UserData", "{}");
  Prefs::Save();
  EXPECT_EQ(Prefs::GetInt("SESSION_COUNT"), 2);
  EXPECT_EQ(Prefs::GetString("UserData"), "{}");
  EXPECT_FALSE(Prefs::IsPersistent());
  // Three sets and a Save all meet the same failure, yet it is reported once, and as a warning
  // because the values still work in memory.
  EXPECT_EQ(logs(LogLevel::Warning).size(), 1u);
  EXPECT_TRUE(logs(LogLevel::Error).empty());
}

// A platform that copies the data folder elsewhere after each change (the browser's) must find the change
// already in the file when it is told, and be told of nothing that was not written.
TEST_F(PrefsTest, WriteHookRunsAfterEachCommittedChangeOnly) {
  std::vector<std::string> seen;  // the value of "Session" in the file each time the hook runs
  DataFolder::SetWriteHook([&] {
    sqlite3* db = nullptr;
    std::string value = "<none>";
    // A separate connection sees only committed data, so the hook would record the old value if it
    // ran before the commit.
    if (sqlite3_open_v2((_dir / "prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'Session'", -1, &st, nullptr) ==
              SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
    // SQLite hands out a connection even when opening fails, so it is closed on both paths;
    // finalizing a null statement does nothing.
    sqlite3_close(db);
    seen.push_back(value);
  });
  Prefs::SetInt("Session", 1);
  Prefs::SetInt("Session", 2);
  Prefs::DeleteKey("Session");
  Prefs::Save();  // nothing left to write
  Prefs::Close();
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "<none>"}));

  writeFile(_dir / "a file", "");
  DataFolder::Set(_dir / "a file" / "facedrop");  // memory only: nothing is written, nobody is told
  Prefs::SetInt("Session", 3);
  EXPECT_EQ(seen.size(), 3u);
  // The hook refers to a local list, so it is removed before that list goes out of scope.
  DataFolder::SetWriteHook(nullptr);
}

TEST_F(PrefsTest, FollowsTheDataFolderWhenItChanges) {
  Prefs::SetInt("Session", 1);
  const fs::path other = _dir / "other";
  // No Close comes before this: the store itself must notice the new folder at the next call, or
  // it would answer from the old file.
  DataFolder::Set(other);
  EXPECT_FALSE(Prefs::HasKey("Session"));
  Prefs::SetInt("Session", 2);
  EXPECT_TRUE(fs::exists(other / "prefs.sqlite3"));
  DataFolder::Set(_dir);
  // Going back finds 1 and not 2, so the two folders kept separate values.
  EXPECT_EQ(Prefs::GetInt("Session"), 1);
}

TEST_F(PrefsTest, CallsFromSeveralThreadsAreSafe) {
  constexpr int THREADS = 4, SETS = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < SETS; ++i) {
        Prefs::SetInt("t" + std::to_string(t) + "_" + std::to_string(i), i);
        // Two threads may read the same number and lose an increment, so the final value of this
        // key is not checked, only that the key exists.
        Prefs::SetInt("shared", Prefs::GetInt("shared") + 1);  // racy by design; only safety matters
        (void)Prefs::Entries();
      }
    });
  }
  for (auto& th : threads) th.join();
  Prefs::Close();
  // Each of the 4 threads writes 50 keys of its own, and "shared" adds one: 201 entries, counted
  // after reopening the file.
  EXPECT_EQ(Prefs::Entries().size(), static_cast<size_t>(THREADS * SETS + 1));
  EXPECT_EQ(Prefs::GetInt("t3_49"), 49);
}

// The folder comes from an explicit override if there is one, then from XDG_DATA_HOME when it is
// an absolute path, and otherwise from HOME. The test changes the process environment, so it saves
// both variables and restores them after the loop.
TEST(DataFolder, OverrideThenXdgDataHomeThenHome) {
  struct Case {
    const char* override;
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/explicit", "/xdg", "/home/p", "/tmp/explicit"},
      {nullptr, "/xdg", "/home/p", "/xdg/facedrop"},
      {nullptr, "", "/home/p", "/home/p/.local/share/facedrop"},
      {nullptr, "relative/xdg", "/home/p", "/home/p/.local/share/facedrop"},  // XDG ignores relative paths
      {nullptr, nullptr, "/home/p", "/home/p/.local/share/facedrop"},
  };
  // The values are copied into strings because a later setenv may invalidate the pointer that
  // getenv returned.
  const std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  // An unset variable and an empty one both save as an empty string, so this flag remembers which
  // it was.
  const bool hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const auto& c : cases) {
    // Without the reset, the override from the first case would win in all the others.
    engine::Statics::ResetAll();
    if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    if (c.override) DataFolder::Set(c.override);
    EXPECT_EQ(DataFolder::Path(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
  if (hadXdg)
    setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  setenv("HOME", savedHome.c_str(), 1);

  // Relative folders are fixed at Set; Ensure creates the missing parents.
  std::string pattern = (fs::temp_directory_path() / "facedrop-folder-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path cwd = fs::current_path();
  // The working directory is changed only around Set. Path is asked after it is restored, so the
  // result is right only if "a/b" was made absolute at the time of the call.
  fs::current_path(pattern);
  DataFolder::Set("a/b");
  fs::current_path(cwd);
  EXPECT_EQ(DataFolder::Path(), fs::path(pattern) / "a" / "b");
  EXPECT_TRUE(DataFolder::Ensure());
  EXPECT_TRUE(fs::is_directory(fs::path(pattern) / "a" / "b"));
  engine::Statics::ResetAll();
  fs::remove_all(pattern);
}

// The listing must stay one line per entry whatever the values hold, so the entries include a long
// text, a line break and an empty key.
TEST_F(PrefsTest, PrintListsEntriesSortedAlignedAndCutsLongStrings) {
  std::string longText;
  // The text is 1234 characters but 2468 bytes. Cutting by bytes would show 100 letters instead of
  // 200, and could split one in half with an odd limit.
  for (int i = 0; i < 1234; ++i) longText += "é";  // two bytes each: the cut counts characters
  Prefs::SetString("UserData", longText);
  Prefs::SetFloat("BGM_VOLUME", 0.1f);
  Prefs::SetInt("ACCEPT_POLICY", 1);
  Prefs::SetString("note", "two\nlines");
  Prefs::SetInt("", 0);
  std::ostringstream out;
  EXPECT_EQ(facedrop_app::PrintPrefs(out), 0);
  std::string shown;
  for (int i = 0; i < 200; ++i) shown += "é";
  // Columns are padded to their widest entry plus two spaces: 13 + 2 for the keys, because of
  // ACCEPT_POLICY, and 6 + 2 for the kinds. The empty key is shown as a pair of quotes and sorts
  // first, "note" comes last because capitals sort before small letters, and the line break is
  // printed as a backslash and n.
  EXPECT_EQ(out.str(),
            "\"\"             int     0\n"
            "ACCEPT_POLICY  int     1\n"
            "BGM_VOLUME     float   0.1\n"
            "UserData       string  " +
                shown +
                "… (1234 characters)\n"
                "note           string  two\\nlines\n");
}

}  // namespace
