// A full disk during a save, made with RLIMIT_FSIZE (SIGXFSZ ignored, so writes fail with EFBIG as on a
// full disk; root is bound by it too): one clear error line, the game goes on from its state in memory, and
// the next save once there is space again writes that whole state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"
#include "game/User.h"
#include "tests/reliability/ReliabilityTesting.h"

using game::User;

using namespace reliability;
using Snapshot_ = std::map<std::string, std::string>;

namespace {

constexpr const char* kWriteError = "Prefs: could not write";

// What the child process saw, one line per check; kept in memory while the disk is "full" and written where
// the parent can read it at the end.
class Report {
 public:
  void Line(const std::string& text) { _text += text + '\n'; }
  void WriteTo(const fs::path& file) { std::ofstream(file) << _text; }

 private:
  std::string _text;
};

void SetFileSizeLimit(rlim_t soft) {
  const rlimit limit{soft, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The child's whole session, with the game's own progress code: a first win saved; the disk fills; a second
// win, a volume change, a deleted key and another stage start are saved into a full disk; space returns; a
// third win saved. The child ends without closing the store, as a crash would end it.
[[noreturn]] void PlayIntoAFullDisk(const fs::path& dir) {
  signal(SIGXFSZ, SIG_IGN);
  Report report;
  engine::Statics::ResetAll();
  engine::Log::SetConsoleEnabled(false);
  engine::DataFolder::Set(dir);
  engine::ScopedSubscription logs = engine::Log::AddObserver([&](const engine::LogEntry& e) {
    report.Line(std::string("log ") + std::to_string(static_cast<int>(e.level)) + " " + e.message);
  });

  User::SetValue("Pass_s_1_Easy", 1);
  User::StageSaveInfo()["s_1"].detailSave["eye"] = {0.5f, 1.5f};
  User::Save();
  engine::Prefs::SetInt("REMOVE_AD", 1);
  engine::Prefs::Save();  // the journal is folded in: the next commit must grow a file

  SetFileSizeLimit(0);
  report.Line("full");
  User::SetValue("Pass_s_2_Easy", 1);
  User::StageSaveInfo()["s_2"].detailSave["nose"] = {-2.f, 3.25f};
  User::Save();
  engine::Prefs::SetFloat("BGM_VOLUME", 0.25f);
  engine::Prefs::DeleteKey("REMOVE_AD");
  User::AddValue("Session", 1);
  User::Save();
  report.Line("in memory " + std::to_string(User::GetValue("Pass_s_2_Easy")) + " " +
              std::to_string(User::GetValue("Session")) + " " +
              std::to_string(engine::Prefs::GetFloat("BGM_VOLUME")));

  SetFileSizeLimit(RLIM_INFINITY);
  report.Line("space");
  User::SetValue("Pass_s_3_Easy", 1);
  User::Save();
  report.Line("done");
  report.WriteTo(dir.parent_path() / "report.txt");
  _exit(0);
}

}  // namespace

TEST(DiskFull, ASaveIntoAFullDiskLogsOneErrorKeepsPlayingAndTheNextSaveWritesEverything) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  engine::Statics::ResetAll();
  const pid_t pid = fork();
  if (pid == 0) PlayIntoAFullDisk(dir);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(Finish(pid), 0);

  const std::string report = ReadText(root.path() / "report.txt");
  const auto full = report.find("full\n"), space = report.find("space\n");
  ASSERT_NE(space, std::string::npos) << report;
  const auto errors = LinesWith(report.substr(full, space - full), kWriteError);
  ASSERT_EQ(errors.size(), 1u) << "one error line for the whole time the disk was full\n" << report;
  EXPECT_EQ(errors[0].rfind("log 3 ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("UserData"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("too large"), std::string::npos) << "says why: " << errors[0];
  EXPECT_EQ(LinesWith(report, "log 3").size(), 1u) << report;
  EXPECT_NE(report.find("in memory 1 1 0.25"), std::string::npos) << "the game goes on from memory\n"
                                                                  << report;
  EXPECT_NE(report.find("works again"), std::string::npos) << report;

  // The child ended without closing: what it saved after space returned is in the file, and with it every
  // change the full disk refused.
  engine::DataFolder::Set(dir);
  const auto doc = nlohmann::json::parse(engine::Prefs::GetString("UserData", "{}"));
  for (const char* key : {"Pass_s_1_Easy", "Pass_s_2_Easy", "Pass_s_3_Easy", "Session"})
    EXPECT_EQ(doc["Own"].value(key, 0), 1) << key << "\n" << doc.dump();
  EXPECT_EQ(doc["StageSaveInfo"]["s_2"]["detailSave"]["nose"], (nlohmann::json{{"x", -2.0}, {"y", 3.25}}));
  EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("BGM_VOLUME"), 0.25f)
      << "a refused set is written once space returns";
  EXPECT_FALSE(engine::Prefs::HasKey("REMOVE_AD")) << "and so is a refused delete";
  engine::Statics::ResetAll();
}

// Sets up a folder where the real game has won two faces; the store's snapshot then.
Snapshot_ PlayFirstSession(const fs::path& dir, const fs::path& output) {
  Launch first;
  first.args = {"--headless", "--data-dir", dir.string(), "--script",
                (kScenarios / "first_session.script").string()};
  first.output = output;
  EXPECT_EQ(RunToEnd(first), 0) << ReadText(first.output);
  return PeekPrefs(dir / "prefs.sqlite3").value_or(Snapshot_{});
}

Launch ThirdFace(const fs::path& dir, const fs::path& output) {
  Launch l;
  l.args = {"--headless", "--data-dir", dir.string(), "--script", (kHere / "third_face.script").string()};
  l.output = output;
  return l;
}

// The real game fills the disk during a session: the parent stops it just before its first store write and
// sets its file-size limit to 0, lets it play on, and at a later stop gives the space back. The session plays
// to its end, the store says so in one error line, and the store ends exactly as a session without the full
// disk leaves it: every value set meanwhile, even those set only once, was written when space returned.
TEST(DiskFull, TheRealGameFillsTheDiskDuringASessionPlaysOnAndWritesEverythingOnceThereIsSpace) {
#if !FACEDROP_DEV_BUILD
  GTEST_SKIP() << "the stop-at-write hook exists in development builds only";
#endif
  TempDir root;
  const fs::path reference = root.path() / "reference", faulty = root.path() / "faulty";
  ASSERT_TRUE(PlayFirstSession(reference, root.path() / "first.out").count("UserData"));
  fs::copy(reference, faulty);
  ASSERT_EQ(RunToEnd(ThirdFace(reference, root.path() / "reference.out")), 0)
      << ReadText(root.path() / "reference.out");
  const auto expected = PeekPrefs(reference / "prefs.sqlite3");
  ASSERT_TRUE(expected);

  constexpr int kFull = 1, kSpace = 5;  // the writes before which the disk fills up and frees again
  Launch l = ThirdFace(faulty, root.path() / "faulty.out");
  l.fileSizeLimit = RLIM_INFINITY;  // SIGXFSZ ignored; the limit itself changes at the stops
  l.env = {{"FACEDROP_TEST_STOP_AT_WRITE", std::to_string(kFull) + "," + std::to_string(kSpace)}};
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);  // a pipe is not bound by the limit
  const pid_t pid = Start(l, fds[1]);
  ::close(fds[1]);
  ASSERT_GT(pid, 0);
  std::string out;
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
      if (n > 0)
        out.append(buf, static_cast<size_t>(n));
      else if (errno != EINTR)
        break;
    }
  });
  int stops = 0, status = 0;
  while (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
    const rlim_t limit = ++stops == 1 ? 0 : RLIM_INFINITY;
    const rlimit r{limit, RLIM_INFINITY};
    EXPECT_EQ(prlimit(pid, RLIMIT_FSIZE, &r, nullptr), 0);
    kill(pid, SIGCONT);
  }
  reader.join();
  ::close(fds[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the session plays to its end and its script holds\n" << out;
  EXPECT_EQ(stops, 2) << "the session writes the store fewer than " << kSpace << " times\n" << out;

  const auto errors = LinesWith(out, kWriteError);
  ASSERT_EQ(errors.size(), 1u) << out;
  EXPECT_EQ(errors[0].rfind("[E] ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("too large"), std::string::npos) << errors[0];
  EXPECT_EQ(LinesWith(out, "Prefs: writing to").size(), 1u) << "one line when writing works again\n" << out;
  // The sandbox record fails every batch while the disk is full: one line for the run of failures.
  EXPECT_EQ(LinesWith(out, "sandbox record: cannot").size(), 1u) << out;
  EXPECT_EQ(LinesWith(out, "sandbox record: writing to").size(), 1u) << out;
  EXPECT_EQ(IntegrityOf(faulty / "prefs.sqlite3"), "ok");
  EXPECT_EQ(PeekPrefs(faulty / "prefs.sqlite3"), expected);
}

// The disk is full from the start (not a byte more on any file): the game still shows the faces won before,
// plays, says so in one line, and the store is as it was.
TEST(DiskFull, TheRealGameStartingOnAFullDiskShowsItsWinsPlaysAndKeepsTheStore) {
  TempDir root;
  const fs::path dir = root.path() / "data";
  const auto saved = PlayFirstSession(dir, root.path() / "first.out");
  ASSERT_TRUE(saved.count("UserData"));
  Launch l = ThirdFace(dir, root.path() / "full.out");
  l.fileSizeLimit = 0;
  const int status = RunToEnd(l);
  const std::string out = ReadText(l.output);
  EXPECT_EQ(status, 0) << "the won faces show, the third is played and won\n" << out;
  EXPECT_EQ(LinesWith(out, "Prefs: ").size(), 1u) << out;
  EXPECT_EQ(LinesWith(out, "Prefs: cannot open").size(), 1u) << out;
  EXPECT_EQ(IntegrityOf(dir / "prefs.sqlite3"), "ok");
  EXPECT_EQ(PeekPrefs(dir / "prefs.sqlite3"), saved);
}
