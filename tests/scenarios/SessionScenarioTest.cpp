// Two whole sessions of the real game, headless, on one data folder: the binary runs the scripts beside
// this file (first_session.script, second_session.script) as a player would play them, and the progress
// store and the sandbox record are read back afterwards.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"
#include "engine/testing/TestWorld.h"
#include "sandbox/record/Record.h"
#include "tests/support/SandboxTesting.h"

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

namespace {
const fs::path kScripts = fs::path(FACEDROP_TESTS_DIR) / "scenarios";

// Runs the game headless on `dataDir` with a script; returns the exit status and the output.
int Play(const fs::path& dataDir, const std::string& script, std::string& output) {
  const std::string cmd = std::string("'") + FACEDROP_BINARY + "' --headless --data-dir '" +
                          dataDir.string() + "' --script '" + (kScripts / script).string() + "' 2>&1";
  output.clear();
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf{};
  while (fgets(buf.data(), buf.size(), p)) output += buf.data();
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The names of the recorded events of one session, in order.
std::vector<std::string> EventNames(int session) {
  std::vector<std::string> names;
  for (auto& row : sandbox_testing::Query("SELECT name FROM events WHERE session=" + std::to_string(session) +
                                          " ORDER BY seq"))
    names.push_back(row[0]);
  return names;
}

// Whether `wanted` appears in `names` in that order (other names may come between).
bool InOrder(const std::vector<std::string>& names, const std::vector<std::string>& wanted) {
  size_t i = 0;
  for (const auto& n : names)
    if (i < wanted.size() && n == wanted[i]) ++i;
  return i == wanted.size();
}
}  // namespace

TEST(SessionScenario, AFreshStartPlaysTwoFacesAndTheSecondRunShowsThemWon) {
  engine::testing::TestWorld w;  // a private data folder, and the record read from it
  const fs::path dir = w.dataDir() / "game";
  std::string out;
  ASSERT_EQ(Play(dir, "first_session.script", out), 0) << out;
  EXPECT_NE(out.find("screen SelectFace"), std::string::npos) << out;

  engine::Prefs::Close();
  engine::DataFolder::Set(dir.string());
  const auto doc = nlohmann::json::parse(engine::Prefs::GetString("UserData", "{}"));
  const auto& own = doc["Own"];
  EXPECT_EQ(own["Pass_s_1_Easy"], 1);
  EXPECT_EQ(own["Pass_s_2_Easy"], 1);
  EXPECT_EQ(own["TryAttemp_s_1_Easy"], 1);
  EXPECT_EQ(own["TryAttemp_s_2_Easy"], 1);
  EXPECT_EQ(own["Session"], 2);
  EXPECT_EQ(own["SelectFaceTutorial"], 1) << "set on the list, written by the first win's save";
  EXPECT_FALSE(own.contains("Pass_s_1_Medium"));
  EXPECT_TRUE(doc["StageSaveInfo"].contains("s_1"));
  EXPECT_TRUE(doc["StageSaveInfo"].contains("s_2"));
  EXPECT_FALSE(engine::Prefs::HasKey("ACCEPT_POLICY")) << "the policy gate is off by default";

  const auto names = EventNames(1);
  EXPECT_TRUE(InOrder(names, {"Main_Show", "screen_view", "Gameplay_Start", "Gameplay_Win",
                              "Gameplay_Win_s_1", "Gameplay_Start", "Gameplay_Win", "Gameplay_Win_s_2"}))
      << ::testing::PrintToString(names);
  EXPECT_EQ(
      sandbox_testing::Query("SELECT params FROM events WHERE session=1 AND name='screen_view' LIMIT 1"),
      (Rows{{R"({"screen_name":"Main","screen_class":"Main"})"}}));
  EXPECT_EQ(
      sandbox_testing::Query(
          "SELECT params FROM events WHERE session=1 AND name='Gameplay_Start' ORDER BY seq"),
      (Rows{{R"({"stage_id":"s_1","session_number":1})"}, {R"({"stage_id":"s_2","session_number":2})"}}));

  engine::Prefs::Close();
  ASSERT_EQ(Play(dir, "second_session.script", out), 0) << out;
  EXPECT_TRUE(InOrder(EventNames(2), {"Main_Show", "screen_view"}));
  EXPECT_FALSE(InOrder(EventNames(2), {"Gameplay_Start"})) << "nothing played in the second session";
}

// The record of a scripted first session, frame for frame: when each screen came and each step ran on the
// virtual clock, and everything the sandbox received, in order. Speed work must not move any of it; the
// expected record is first_session.record beside the script.
TEST(SessionScenario, AFirstSessionKeepsItsRecordToTheFrame) {
  engine::testing::TestWorld w;
  const fs::path dir = w.dataDir() / "game";
  const std::string run = std::string("'") + FACEDROP_BINARY + "' --headless --data-dir '" + dir.string() +
                          "' --script '" + (kScripts / "first_session.script").string() + "' 2>/dev/null";
  const std::string events = std::string("'") + FACEDROP_BINARY + "' events --session all --data-dir '" +
                             dir.string() + "' 2>/dev/null";
  auto capture = [](const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    pclose(p);
    return out;
  };
  std::string got = capture(run) + "---- sandbox record\n";
  std::string rec = capture(events);
  rec.erase(0, rec.find('\n') + 1);  // the session line: start time and folder
  got += std::regex_replace(rec, std::regex(R"x("install_time":"[^"]*")x"),
                            R"x("install_time":"(wall clock)")x");

  std::ifstream in(kScripts / "first_session.record");
  std::string expected, line;
  while (std::getline(in, line))
    if (line.empty() || line[0] != '#') expected += line + "\n";
  ASSERT_FALSE(expected.empty());
  if (got == expected) return;
  std::istringstream a(expected), b(got);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
    if (ea && eb) break;
    if (ea || eb || la != lb) {
      ADD_FAILURE() << "the record differs at line " << n << "\n expected: " << (ea ? "(end)" : la)
                    << "\n      got: " << (eb ? "(end)" : lb);
      break;
    }
  }
}
