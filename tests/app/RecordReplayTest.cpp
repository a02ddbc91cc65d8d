// `--record FILE` and its replay through the real binary: a recorded run and its replay show the same
// screens at the same times, end with the same settings store (won layouts to the last bit) and the same
// sandbox record; a varying frame time replays exactly; a replay that cannot be what was recorded is
// refused with one clear line.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/platform/sdl/Window.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RecordReplay : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("facedrop-record-" + std::to_string(::getpid()));
  int replays = 0;
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  Outcome Facedrop(const std::string& args) {
    const std::string cmd = std::string("'") + FACEDROP_BINARY + "' " + args + " >'" +
                            (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    Outcome r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Read(dir / "out");
    r.err = Read(dir / "err");
    return r;
  }
  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  std::string Data(const std::string& name) { return "--data-dir '" + (dir / name).string() + "'"; }

  // The screen changes a script run printed, with their times.
  static std::string Screens(const std::string& out) {
    std::istringstream in(out);
    std::string line, screens;
    while (std::getline(in, line))
      if (line.find(" screen ") != std::string::npos) screens += line + "\n";
    return screens;
  }
  std::string Prefs(const std::string& data) { return Facedrop("prefs " + Data(data)).out; }
  // What the stand-ins recorded in the folder's last session, without its number, start stamp and
  // command line.
  nlohmann::json Record(const std::string& data) {
    const Outcome r = Facedrop("events --json " + Data(data));
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    if (j.is_discarded()) return {};
    for (auto& row : j["rows"]) row.erase("session");
    return j["rows"];
  }
  static std::string FirstDifference(const nlohmann::json& a, const nlohmann::json& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      if (a[i] != b[i]) return "row " + std::to_string(i) + ":\n  " + a[i].dump() + "\n  " + b[i].dump();
    return a.size() == b.size() ? "" : "rows " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  }

  // Records `script` (args: how), replays the recording headless in a fresh folder and compares.
  void ExpectSameReplay(const std::string& recordArgs, const std::string& data) {
    SCOPED_TRACE(recordArgs);
    const std::string replay = data + "-replay" + std::to_string(++replays);
    const fs::path recording = dir / (replay + ".recording");
    const Outcome recorded =
        Facedrop(recordArgs + " " + Data(data) + " --record '" + recording.string() + "'");
    ASSERT_EQ(recorded.status, 0) << recorded.out << recorded.err;
    const Outcome replayed = Facedrop("--headless --script '" + recording.string() + "' " + Data(replay));
    ASSERT_EQ(replayed.status, 0) << replayed.out << replayed.err;
    ASSERT_NE(Screens(recorded.out), "");
    EXPECT_EQ(Screens(replayed.out), Screens(recorded.out));
    const std::string prefs = Prefs(data);
    EXPECT_NE(prefs.find("UserData"), std::string::npos) << prefs;
    EXPECT_EQ(Prefs(replay), prefs);
    const nlohmann::json record = Record(data);
    ASSERT_TRUE(record.is_array() && !record.empty());
    EXPECT_EQ(FirstDifference(Record(replay), record), "");
  }
};

const char* kStage =
    "wait-screen SelectFace 15\n"
    "press s_1\n"
    "press Easy 20\n"
    "press TapToPlay 20\n"
    "play perfect\n"
    "press Home 20\n"
    "wait-screen SelectFace 20\n";

TEST_F(RecordReplay, AScriptedHeadlessRunAndAReturningPlayersRunReplayToTheSameRecord) {
  const fs::path script = Write("stage.script", kStage);
  ExpectSameReplay("--headless --script '" + script.string() + "'", "first");
  // The second run starts from the first one's progress: the recording carries that store with it.
  ExpectSameReplay("--headless --script '" + script.string() + "'", "first");
}

TEST_F(RecordReplay, AVaryingFrameTimeReplaysExactly) {
  // A test clock of uneven frames, as a window's are, and a stall beyond the frame-time cap.
  std::string script = "wait-screen SelectFace 15\npress s_1\npress Easy 20\npress TapToPlay 20\n";
  for (int i = 0; i < 400; ++i) script += fmt::format("tick 1 0.{:06}\n", 4000 + (i * 7919) % 40000);
  script += "tick 1 0.75\nplay perfect\npress Home 20\nwait-screen SelectFace 20\n";
  ExpectSameReplay("--headless --script '" + Write("uneven.script", script).string() + "'", "uneven");
}

// The window's own frame times, under the virtual display that scripts/test provides.
TEST_F(RecordReplay, AWindowRecordingReplaysHeadlessToTheSameRecord) {
  std::string why;
  if (!engine::Window::DisplayAvailable(&why)) {
    const char* required = std::getenv("FACEDROP_REQUIRE_DISPLAY");
    if (required && std::string(required) == "1") FAIL() << "no display, and one is required: " << why;
    GTEST_SKIP() << why;
  }
  const fs::path script = Write("window.script", kStage);
  ExpectSameReplay("--script '" + script.string() + "'", "window");
}

TEST_F(RecordReplay, AReplayThatCannotBeWhatWasRecordedIsRefused) {
  const fs::path script = Write("short.script", "wait-screen SelectFace 15\n");
  const fs::path recording = dir / "short.recording";
  ASSERT_EQ(Facedrop("--headless --script '" + script.string() + "' " + Data("a") + " --record '" +
                     recording.string() + "'")
                .status,
            0);
  std::string text = Read(recording);

  // Into the folder it was recorded in: it holds settings now, which a replay must not touch.
  const Outcome again = Facedrop("--headless --script '" + recording.string() + "' " + Data("a"));
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("data folder of its own"), std::string::npos) << again.err;

  // A header naming a profile that is not there.
  const std::string missing = (dir / "gone.json").string();
  text.replace(text.find("sandbox default"), 15, "sandbox " + missing);
  const Outcome gone =
      Facedrop("--headless --script '" + Write("gone.recording", text).string() + "' " + Data("b"));
  EXPECT_EQ(gone.status, 2);
  EXPECT_NE(gone.err.find("sandbox profile " + missing + " cannot be read"), std::string::npos) << gone.err;
  EXPECT_EQ(gone.err.find('\n'), gone.err.size() - 1) << "one line:\n" << gone.err;

  // A header line after the input has begun.
  const Outcome late = Facedrop("--headless --script '" +
                                Write("late.recording", "tick 1\nseed 3\n").string() + "' " + Data("c"));
  EXPECT_EQ(late.status, 2);
  EXPECT_NE(late.out.find("line 2: 'seed' belongs to the header"), std::string::npos) << late.out;
}

}  // namespace
