// The real game on a machine's bad days: a store it may not write, no file handles left, a disk full from
// the start that frees later, a file-size limit under a shell's default signals, two copies on one folder,
// damaged progress. Each time the player's earlier wins survive and the game says once what happened.
#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/reliability/ReliabilityTesting.h"

using namespace reliability;

namespace {

Launch Play(const fs::path& dir, const fs::path& script, const fs::path& output) {
  Launch l;
  l.args = {"--headless", "--data-dir", dir.string(), "--script", script.string()};
  l.output = output;
  return l;
}

// A folder where the real game has won s_1 and s_2 at Easy; the store's rows then.
std::map<std::string, std::string> TwoFacesWon(const fs::path& dir, const fs::path& output) {
  EXPECT_EQ(RunToEnd(Play(dir, kScenarios / "first_session.script", output)), 0) << ReadText(output);
  return PeekPrefs(dir / "prefs.sqlite3").value_or(std::map<std::string, std::string>{});
}

// The progress document of a store's rows.
nlohmann::json Progress(const std::map<std::string, std::string>& rows) {
  const auto it = rows.find("UserData");
  if (it == rows.end() || it->second.rfind("string:", 0) != 0) return nlohmann::json::object();
  return nlohmann::json::parse(it->second.substr(7), nullptr, false);
}

int Won(const nlohmann::json& doc, const std::string& face) {
  return doc.is_object() && doc.contains("Own") ? doc["Own"].value("Pass_" + face + "_Easy", 0) : 0;
}

// Files the store moved aside as damaged.
std::vector<std::string> MovedAside(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos)
      names.push_back(e.path().filename().string());
  return names;
}

void Exec(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

}  // namespace

// A store the player may not open (left owned by root, owner-only, by a run with sudo) is not a damaged
// store: it stays as it is, the game plays from memory with one line saying why and what to do, and the next
// start that may open it finds every win.
TEST(BadDays, AStoreThePlayerMayNotOpenIsLeftUntouchedAndFoundAgainLater) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  const auto saved = TwoFacesWon(dir, root.path() / "first.out");
  ASSERT_EQ(Won(Progress(saved), "s_2"), 1);

  // As root, the game runs as nobody in a folder of its own holding root's files; otherwise the store's
  // mode shuts its owner out the same way.
  const bool asRoot = ::geteuid() == 0;
  const fs::path store = dir / "prefs.sqlite3";
  if (asRoot) {
    fs::permissions(root.path(), fs::perms(0755));
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
  } else {
    fs::permissions(store, fs::perms(0));
  }
  Launch l = Play(dir, kHere / "start.script", root.path() / "locked.out");
  l.asNobody = asRoot;
  ASSERT_EQ(RunToEnd(l), 0) << ReadText(l.output);
  const std::string out = ReadText(l.output);
  const auto lines = LinesWith(out, "Prefs: ");
  ASSERT_EQ(lines.size(), 1u) << out;
  EXPECT_NE(lines[0].find("Permission denied"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("chown"), std::string::npos) << "says how to fix it: " << lines[0];
  if (asRoot)
    ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
  else
    fs::permissions(store, fs::perms(0600));
  EXPECT_TRUE(MovedAside(dir).empty());
  EXPECT_EQ(PeekPrefs(store), saved);

  Launch again = Play(dir, kHere / "third_face.script", root.path() / "again.out");
  ASSERT_EQ(RunToEnd(again), 0) << "the next start shows s_1 and s_2 won\n" << ReadText(again.output);
  EXPECT_TRUE(LinesWith(ReadText(again.output), "Prefs: ").empty()) << ReadText(again.output);
  const auto doc = Progress(PeekPrefs(store).value_or(std::map<std::string, std::string>{}));
  for (const char* face : {"s_1", "s_2", "s_3"}) EXPECT_EQ(Won(doc, face), 1) << face << " " << doc.dump();
}

// A store that may be read but not written (a read-only file) shows its wins while the game plays from
// memory.
TEST(BadDays, AReadOnlyStoreShowsItsWinsAndStaysAsItIs) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  const auto saved = TwoFacesWon(dir, root.path() / "first.out");
  const fs::path store = dir / "prefs.sqlite3";
  const bool asRoot = ::geteuid() == 0;
  fs::permissions(store, fs::perms(0444));
  if (asRoot) {
    fs::permissions(root.path(), fs::perms(0755));
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
  }
  Launch l = Play(dir, kHere / "third_face.script", root.path() / "readonly.out");
  l.asNobody = asRoot;
  ASSERT_EQ(RunToEnd(l), 0) << "the won faces show, the third is played\n" << ReadText(l.output);
  const auto lines = LinesWith(ReadText(l.output), "Prefs: ");
  ASSERT_EQ(lines.size(), 1u) << ReadText(l.output);
  EXPECT_NE(lines[0].find("read-only"), std::string::npos) << lines[0];
  EXPECT_TRUE(MovedAside(dir).empty());
  EXPECT_EQ(PeekPrefs(store), saved);
}

// Out of file handles when the store opens: the limit that leaves the game just short of the store's three
// files is found by trying, since what the process holds at that point depends on the libraries.
TEST(BadDays, NoFileHandlesLeftForTheStoreLeavesItUntouched) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  // The sanitizers' runtime probes memory through a pipe: with no handle left it reports valid objects as
  // invalid and aborts the game, which tells nothing about the store.
  GTEST_SKIP() << "the sanitizer runtime itself needs file handles";
#endif
#endif
  TempDir root;
  const fs::path dir = root.path() / "data";
  const auto saved = TwoFacesWon(dir, root.path() / "first.out");
  std::string hit;
  for (rlim_t limit = 5; limit <= 16 && hit.empty(); ++limit) {
    Launch l = Play(dir, kHere / "start.script", root.path() / "limited.out");
    l.openFilesLimit = limit;
    const int status = RunToEnd(l);
    const std::string out = ReadText(l.output);
    if (LinesWith(out, "Too many open files").empty() || !LinesWith(out, "Prefs: cannot open").size())
      continue;
    hit = out;
    EXPECT_EQ(status, 0) << out;
  }
  ASSERT_FALSE(hit.empty()) << "no limit made the store's open fail for lack of file handles";
  const auto lines = LinesWith(hit, "Prefs: ");
  ASSERT_EQ(lines.size(), 1u) << hit;
  EXPECT_NE(lines[0].find("ulimit -n"), std::string::npos) << "says what to do: " << lines[0];
  EXPECT_TRUE(MovedAside(dir).empty()) << "a store that cannot be opened is not a damaged one";
  const auto after = PeekPrefs(dir / "prefs.sqlite3").value_or(std::map<std::string, std::string>{});
  EXPECT_EQ(Progress(after), Progress(saved));
}

// The disk is full when the game starts and frees during the session: the store opens from memory, tries
// the open again with the next saves, and once it succeeds writes what was refused; the win of this session
// and the launch count are in the store at the end. The space comes back as soon as the game has said
// that the store could not be opened, long before the session's win is saved.
TEST(BadDays, ADiskFullAtTheStartIsRetriedAndTheRefusedChangesWrittenOnceThereIsSpace) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  TwoFacesWon(dir, root.path() / "first.out");
  Launch l = Play(dir, kHere / "third_face.script", root.path() / "full.out");
  l.fileSizeLimit = 0;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  const pid_t pid = Start(l, fds[1]);
  ::close(fds[1]);
  ASSERT_GT(pid, 0);
  std::string out;
  bool space = false;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (!space && out.find("Prefs: cannot open") != std::string::npos) {
      space = true;
      const rlimit r{RLIM_INFINITY, RLIM_INFINITY};
      EXPECT_EQ(prlimit(pid, RLIMIT_FSIZE, &r, nullptr), 0);
    }
  }
  ::close(fds[0]);
  EXPECT_EQ(Finish(pid), 0) << out;
  ASSERT_TRUE(space) << out;
  EXPECT_EQ(LinesWith(out, "Prefs: cannot open").size(), 1u) << out;
  EXPECT_EQ(LinesWith(out, "Prefs: opened").size(), 1u) << "says when the store works again\n" << out;
  EXPECT_EQ(IntegrityOf(dir / "prefs.sqlite3"), "ok");
  const auto rows = PeekPrefs(dir / "prefs.sqlite3").value_or(std::map<std::string, std::string>{});
  const auto doc = Progress(rows);
  for (const char* face : {"s_1", "s_2", "s_3"}) EXPECT_EQ(Won(doc, face), 1) << face << " " << doc.dump();
  EXPECT_EQ(rows.count("SESSION_COUNT") ? rows.at("SESSION_COUNT") : "", "int:2");
}

// `ulimit -f` as a shell leaves it (SIGXFSZ at its default, which kills): the game plays on as on a full
// disk and the store stays sound.
TEST(BadDays, AFileSizeLimitWithTheSignalAtItsDefaultIsAFullDisk) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  const auto saved = TwoFacesWon(dir, root.path() / "first.out");
  Launch l = Play(dir, kHere / "third_face.script", root.path() / "limited.out");
  l.fileSizeLimit = 0;
  l.ignoreFileSizeSignal = false;
  EXPECT_EQ(RunToEnd(l), 0) << ReadText(l.output);
  EXPECT_EQ(IntegrityOf(dir / "prefs.sqlite3"), "ok");
  EXPECT_EQ(PeekPrefs(dir / "prefs.sqlite3"), saved);
}

// Two copies of the game on one folder at the same time, from a fresh folder and from one with progress:
// neither loses the other's win, and creating the store at the same moment is no error.
TEST(BadDays, TwoCopiesOnOneFolderKeepEachOthersWins) {
  for (const bool fresh : {true, false}) {
    SCOPED_TRACE(fresh ? "fresh folder" : "two faces won before");
    TempDir root;
    const fs::path dir = root.path() / "data";
    if (!fresh) TwoFacesWon(dir, root.path() / "first.out");
    // From a fresh folder each copy plays its own first session (s_1 then s_2, or a win panel's next);
    // both end with s_1 and s_2 won, and later the third and fourth face.
    const fs::path a = fresh ? kScenarios / "first_session.script" : kHere / "third_face.script";
    const fs::path b = fresh ? kHere / "start.script" : kHere / "fourth_face.script";
    Launch la = Play(dir, a, root.path() / "a.out"), lb = Play(dir, b, root.path() / "b.out");
    int sa = -1, sb = -1;
    std::thread ta([&] { sa = RunToEnd(la); });
    std::thread tb([&] { sb = RunToEnd(lb); });
    ta.join();
    tb.join();
    const std::string outs = ReadText(la.output) + ReadText(lb.output);
    EXPECT_EQ(sa, 0) << ReadText(la.output);
    EXPECT_EQ(sb, 0) << ReadText(lb.output);
    EXPECT_TRUE(LinesWith(outs, "Prefs: ").empty()) << outs;
    const auto doc =
        Progress(PeekPrefs(dir / "prefs.sqlite3").value_or(std::map<std::string, std::string>{}));
    for (const char* face : fresh ? std::vector<const char*>{"s_1", "s_2"}
                                  : std::vector<const char*>{"s_1", "s_2", "s_3", "s_4"})
      EXPECT_EQ(Won(doc, face), 1) << face << " " << doc.dump();
    if (!fresh) {
      EXPECT_TRUE(doc["StageSaveInfo"].contains("s_3")) << doc.dump();
      EXPECT_TRUE(doc["StageSaveInfo"].contains("s_4")) << doc.dump();
    }
  }
}

// One bad token in the stored progress (a number beyond the double range, invalid UTF-8, an unused member
// nested 10,000 deep) costs only that member: the won faces still show, and the text is kept aside.
TEST(BadDays, OneBadTokenInTheProgressKeepsEveryWin) {
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  for (const std::string& bad :
       {std::string(R"("Big":1e400)"), std::string("\"B\xff\":1"), "\"Deep\":" + deep}) {
    SCOPED_TRACE(bad.substr(0, 20));
    TempDir root;
    const fs::path dir = root.path() / "data";
    const auto saved = TwoFacesWon(dir, root.path() / "first.out");
    std::string text = saved.at("UserData").substr(7);
    text.insert(text.find("\"Own\":{") + 7, bad + ",");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE prefs SET value = ?1 WHERE key = 'UserData'", -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);

    Launch l = Play(dir, kHere / "third_face.script", root.path() / "bad.out");
    ASSERT_EQ(RunToEnd(l), 0) << "s_1 and s_2 still show won\n" << ReadText(l.output);
    const auto rows = PeekPrefs(dir / "prefs.sqlite3").value_or(std::map<std::string, std::string>{});
    const auto doc = Progress(rows);
    for (const char* face : {"s_1", "s_2", "s_3"}) EXPECT_EQ(Won(doc, face), 1) << face << " " << doc.dump();
    int copies = 0;
    for (const auto& [key, value] : rows)
      if (key.rfind("UserData.corrupt-", 0) == 0 && ++copies) EXPECT_EQ(value, "string:" + text);
    EXPECT_EQ(copies, 1);
  }
}

// `facedrop prefs` only looks: a damaged store stays as it is, the command says so and exits 1.
TEST(BadDays, PrefsCommandOnADamagedStoreChangesNothing) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  fs::create_directories(dir);
  const std::string garbage(8192, 'x');
  std::ofstream(dir / "prefs.sqlite3", std::ios::binary) << garbage;
  Launch l;
  l.args = {"prefs", "--data-dir", dir.string()};
  l.output = root.path() / "prefs.out";
  EXPECT_EQ(RunToEnd(l), 1);
  const std::string out = ReadText(l.output);
  EXPECT_NE(out.find("is damaged"), std::string::npos) << out;
  EXPECT_NE(out.find("nothing was changed"), std::string::npos) << out;
  EXPECT_EQ(ReadText(dir / "prefs.sqlite3"), garbage);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"prefs.sqlite3"});
}

// The launch counter at its limit stays there instead of wrapping to a negative count.
TEST(BadDays, TheLaunchCounterSaturates) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  TwoFacesWon(dir, root.path() / "first.out");
  Exec(dir / "prefs.sqlite3",
       "UPDATE prefs SET value = " + std::to_string(INT_MAX) + " WHERE key = 'SESSION_COUNT'");
  Launch l = Play(dir, kHere / "start.script", root.path() / "max.out");
  EXPECT_EQ(RunToEnd(l), 0) << ReadText(l.output);
  EXPECT_EQ(PeekPrefs(dir / "prefs.sqlite3").value_or(std::map<std::string, std::string>{})["SESSION_COUNT"],
            "int:" + std::to_string(INT_MAX));
}

// Every file the game creates in its data folder is the owner's alone, whatever the umask; a folder that is
// open to others gets one warning (and is left as its owner made it).
TEST(BadDays, DataFolderFilesAreOwnerOnlyAndAnOpenFolderIsWarnedAbout) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms(0777));
  Launch l = Play(dir, kScenarios / "first_session.script", root.path() / "open.out");
  l.umask = 0;
  l.args.push_back("--dev");  // the error log of development builds too
  ASSERT_EQ(RunToEnd(l), 0) << ReadText(l.output);
  const std::string out = ReadText(l.output);
  EXPECT_EQ(LinesWith(out, "is open to other users").size(), 1u) << out;
  EXPECT_NE(out.find("chmod 700"), std::string::npos) << out;
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st {};
    ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << e.path();
    ++files;
  }
  EXPECT_GE(files, 3u) << "the store, the record and the device state at least";
}

// A data folder whose path is too long for SQLite would save nothing: a clear error at the start.
TEST(BadDays, ADataFolderPathBeyondTheLimitIsRefusedAtTheStart) {
  TempDir root;
  const fs::path dir = root.path() / std::string(200, 'd') / std::string(200, 'e') / std::string(200, 'f');
  Launch l = Play(dir, kHere / "start.script", root.path() / "long.out");
  EXPECT_EQ(RunToEnd(l), 2);
  const std::string out = ReadText(l.output);
  EXPECT_NE(out.find("--data-dir"), std::string::npos) << out;
  EXPECT_NE(out.find("characters"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir)) << "nothing is created";
}

// The sandbox record keeps the latest sessions only (the profile's record.keepSessions), with their rows.
TEST(BadDays, TheSandboxRecordKeepsTheLatestSessions) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  const fs::path profile = root.path() / "keep2.json";
  std::ofstream(profile) << R"({"record":{"keepSessions":2}})";
  for (int run = 0; run < 3; ++run) {
    Launch l = Play(dir, kHere / "start.script", root.path() / "run.out");
    l.args.insert(l.args.end(), {"--sandbox", profile.string(), "--seed", std::to_string(100 + run)});
    ASSERT_EQ(RunToEnd(l), 0) << ReadText(l.output);
    EXPECT_TRUE(LinesWith(ReadText(l.output), "sandbox profile").empty()) << ReadText(l.output);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir / "sandbox.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  auto one = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
  };
  EXPECT_EQ(one("SELECT count(*) FROM sessions"), 2);
  EXPECT_EQ(one("SELECT min(seed) FROM sessions"), 101);
  EXPECT_EQ(one("SELECT count(*) FROM events WHERE session NOT IN (SELECT id FROM sessions)"), 0);
  EXPECT_GT(one("SELECT count(*) FROM events"), 0);
  sqlite3_close(db);
}
