// The crash loop: the real game plays a two-face session headless and is killed (SIGKILL) just before its
// Nth write to the settings store, for every N of the session. After each kill the stores open, "UserData"
// parses, and the store holds the state before the interrupted write or the state after it, with every
// earlier win still there.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"
#include "game/User.h"
#include "game/UserData.h"
#include "tests/reliability/ReliabilityTesting.h"

using game::ReadUserData;
using game::User;

using namespace reliability;
using Snapshot = std::map<std::string, std::string>;

namespace {

struct KillPoint {
  int n = 0;
  std::optional<Snapshot> before;  // committed state seen while the child was stopped
  Snapshot after;                  // what the store holds once reopened after the kill
  std::vector<std::string> problems;
};

// Wins in a snapshot: pass flags set and faces with a saved layout.
std::set<std::string> Wins(const Snapshot& s) {
  std::set<std::string> wins;
  const auto it = s.find("UserData");
  if (it == s.end()) return wins;
  const auto doc = nlohmann::json::parse(it->second.substr(it->second.find(':') + 1), nullptr, false);
  if (doc.is_discarded()) return wins;
  const auto own = doc.value("Own", nlohmann::json::object());
  const auto layouts = doc.value("StageSaveInfo", nlohmann::json::object());
  for (const auto& [k, v] : own.items())
    if (k.rfind("Pass_", 0) == 0 && v.is_number_integer() && v.get<int>() > 0) wins.insert(k);
  for (const auto& [k, v] : layouts.items()) wins.insert("layout " + k);
  return wins;
}

// The keys whose rows differ between two snapshots.
std::vector<std::string> Changed(const Snapshot& a, const Snapshot& b) {
  std::set<std::string> keys;
  for (const auto& [k, v] : a) keys.insert(k);
  for (const auto& [k, v] : b) keys.insert(k);
  std::vector<std::string> changed;
  for (const auto& k : keys) {
    const auto x = a.find(k), y = b.find(k);
    if ((x == a.end()) != (y == b.end()) || (x != a.end() && x->second != y->second)) changed.push_back(k);
  }
  return changed;
}

// Opens a killed child's stores with the game's own code and reads them back; problems are appended.
Snapshot Reopen(const fs::path& dir, std::vector<std::string>& problems) {
  std::vector<std::string> errors;
  engine::Statics::ResetAll();
  engine::DataFolder::Set(dir);
  {
    engine::ScopedSubscription sub = engine::Log::AddObserver([&](const engine::LogEntry& e) {
      if (e.level >= engine::LogLevel::Warning) errors.push_back(e.message);
    });
    if (!engine::Prefs::IsPersistent()) problems.push_back("the store did not open as a file");
    if (engine::Prefs::HasKey(User::Key)) {
      try {
        ReadUserData(engine::Prefs::GetString(User::Key));
      } catch (const std::exception& e) {
        problems.push_back(std::string("UserData does not parse: ") + e.what());
      }
    }
    User::GetValue("Sound");  // the game's own load of the progress
    engine::Prefs::Close();
  }
  engine::Statics::ResetAll();
  for (const auto& e : errors) problems.push_back("log: " + e);
  for (const char* store : {"prefs.sqlite3", "sandbox.sqlite3"}) {
    if (fs::exists(dir / store) && IntegrityOf(dir / store) != "ok")
      problems.push_back(std::string(store) + ": " + IntegrityOf(dir / store));
  }
  const auto rows = PeekPrefs(dir / "prefs.sqlite3");
  if (!rows) problems.push_back("cannot read the store back");
  return rows.value_or(Snapshot{});
}

}  // namespace

TEST(CrashLoop, KilledAtEveryStoreWriteOfASessionTheStoresHoldTheStateBeforeOrAfterIt) {
#if !FACEDROP_DEV_BUILD
  GTEST_SKIP() << "the stop-at-write hook exists in development builds only";
#endif
  engine::Log::SetConsoleEnabled(false);
  TempDir root;
  const std::string script = (kScenarios / "first_session.script").string();
  std::vector<KillPoint> points;
  std::optional<Snapshot> final;
  int finalStatus = -1;
  std::string finalOutput;

  // Children run in small batches side by side; each stops itself at its own N.
  constexpr int kBatch = 6;
  for (int first = 1; !final && first < 400; first += kBatch) {
    std::vector<std::pair<int, pid_t>> batch;
    for (int n = first; n < first + kBatch; ++n) {
      const fs::path dir = root.path() / std::to_string(n);
      Launch l;
      l.args = {"--headless", "--data-dir", dir.string(), "--script", script};
      l.env = {{"FACEDROP_TEST_STOP_AT_WRITE", std::to_string(n)}};
      l.output = root.path() / (std::to_string(n) + ".out");
      batch.emplace_back(n, Start(l));
      ASSERT_GT(batch.back().second, 0);
    }
    for (const auto& [n, pid] : batch) {
      const fs::path dir = root.path() / std::to_string(n);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
      if (!WIFSTOPPED(status)) {
        // The session ended before its Nth write: every write point has been covered.
        if (!final) {
          finalStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          finalOutput = ReadText(root.path() / (std::to_string(n) + ".out"));
          std::vector<std::string> problems;
          final = Reopen(dir, problems);
          EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
        }
        continue;
      }
      KillPoint p;
      p.n = n;
      p.before = PeekPrefs(dir / "prefs.sqlite3");
      kill(pid, SIGKILL);
      EXPECT_EQ(Finish(pid), 128 + SIGKILL);
      p.after = Reopen(dir, p.problems);
      if (!final) points.push_back(std::move(p));
    }
  }
  ASSERT_TRUE(final) << "the session never ended";
  ASSERT_EQ(finalStatus, 0) << "the uninterrupted session must pass its script\n" << finalOutput;
  ASSERT_GT(points.size(), 20u) << "a session writes the store more often than that";
  EXPECT_EQ(Wins(*final).count("Pass_s_2_Easy"), 1u) << "the whole session ends with both faces won\n"
                                                     << final->at("UserData");

  // The committed states in order, as seen before each write; the session's end closes the list.
  std::vector<Snapshot> states;
  for (const auto& p : points)
    if (p.before && (states.empty() || states.back() != *p.before)) states.push_back(*p.before);
  if (states.empty() || states.back() != *final) states.push_back(*final);

  size_t at = 0;
  int peeked = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const KillPoint& p = points[i];
    SCOPED_TRACE("killed before store write " + std::to_string(p.n));
    EXPECT_TRUE(p.problems.empty()) << ::testing::PrintToString(p.problems);
    if (p.before) {
      ++peeked;
      while (at < states.size() && states[at] != *p.before) ++at;
      ASSERT_LT(at, states.size());
      const bool same = p.after == states[at];
      const bool next = at + 1 < states.size() && p.after == states[at + 1];
      EXPECT_TRUE(same || next) << "neither the state before the write nor the one after it; changed: "
                                << ::testing::PrintToString(Changed(*p.before, p.after));
      const auto before = Wins(*p.before), after = Wins(p.after);
      EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()))
          << "a win was lost";
    }
    if (i > 0) {
      // One write changes one key at most, and never takes a win away.
      const Snapshot& previous = points[i - 1].after;
      EXPECT_LE(Changed(previous, p.after).size(), 1u)
          << ::testing::PrintToString(Changed(previous, p.after));
      const auto was = Wins(previous), now = Wins(p.after);
      EXPECT_TRUE(std::includes(now.begin(), now.end(), was.begin(), was.end())) << "a win was lost";
    }
  }
  EXPECT_GT(peeked, static_cast<int>(points.size()) / 2) << "most stops should let the store be read";
  std::cout << "[          ] " << points.size() << " kill points (" << peeked
            << " with the committed state read at the stop), " << states.size() << " committed states\n";
}
