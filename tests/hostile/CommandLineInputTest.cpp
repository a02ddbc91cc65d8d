// Command-line values of every bad kind, on the real binary started with a fresh working folder and
// HOME: the exit status and the message, no crash or hang (a time limit), and no file written anywhere
// but the data folder and the output files the command line names.
#include <sys/wait.h>

#include <set>
#include <sstream>

#include "tests/hostile/HostileSupport.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct RunResult {
  int status = -1;  // exit status; 124 = killed by the time limit, 128+N = signal N
  std::string output;
};

// Runs the binary in `root`/cwd with HOME = `root`/home and nothing else of our environment but PATH
// (and the sanitizers' options). `{root}` in an argument is replaced by the root folder.
RunResult RunBinary(const fs::path& root, std::vector<std::string> args, const fs::path& logs) {
  fs::create_directories(root / "cwd");
  fs::create_directories(root / "home");
  std::string cmd = "cd " + Quoted((root / "cwd").string()) +
                    " && env -i HOME=" + Quoted((root / "home").string()) + " PATH=/usr/bin:/bin";
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(keep)) cmd += std::string(" ") + keep + "=" + Quoted(v);
  cmd += " timeout -s KILL 90 " + Quoted(FACEDROP_BINARY);
  for (auto& a : args) {
    for (size_t at; (at = a.find("{root}")) != std::string::npos;) a.replace(at, 6, root.string());
    cmd += " " + Quoted(a);
  }
  cmd += " > " + Quoted((logs / "out.txt").string()) + " 2>&1";
  RunResult r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.output = ReadAll(logs / "out.txt");
  return r;
}

// Every file below root, relative, except those below the given folders.
std::set<std::string> FilesOutside(const fs::path& root, const std::vector<fs::path>& allowed) {
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    const fs::path rel = fs::relative(it->path(), root);
    bool inside = false;
    for (const auto& a : allowed) {
      const auto r = fs::relative(it->path(), root / a);
      inside |= !r.empty() && *r.begin() != "..";
    }
    if (!inside) files.insert(rel.string());
  }
  return files;
}

struct Row {
  const char* input;
  std::vector<std::string> args;
  int status;
  const char* says;                      // part of the output ("" = anything)
  std::vector<std::string> outputs;      // files the command line names, relative to the root
  std::vector<std::string> before = {};  // a run in the same folders first
};

TEST(HostileCommandLine, BadValuesAreRefusedOrAbsorbedAndNothingIsWrittenOutsideTheDataFolder) {
  const std::string dataFolder = "home/.local/share/facedrop";
  const std::vector<Row> rows = {
      {"a plain run", {"--headless", "--frames", "5"}, 0, "headless run ended after 5 frames (0.083 s)", {}},
      {"negative frames", {"--headless", "--frames", "-1"}, 2, "--frames", {}},
      {"frames that are not a number", {"--headless", "--frames", "ten"}, 2, "--frames", {}},
      {"frames beyond 64 bits", {"--headless", "--frames", "99999999999999999999999"}, 2, "--frames", {}},
      {"a zero frame time", {"--headless", "--fixed-dt", "0", "--frames", "5"}, 2, "--fixed-dt", {}},
      {"a NaN frame time", {"--headless", "--fixed-dt", "nan", "--frames", "5"}, 2, "--fixed-dt", {}},
      {"a huge frame time", {"--headless", "--fixed-dt", "1e300", "--frames", "5"}, 2, "--fixed-dt", {}},
      {"a negative seed", {"--headless", "--seed", "-1", "--frames", "5"}, 2, "--seed", {}},
      {"a seed beyond 64 bits",
       {"--headless", "--seed", "99999999999999999999999", "--frames", "5"},
       2,
       "--seed",
       {}},
      {"a frame count written as a float", {"--headless", "--frames", "1e3"}, 2, "--frames", {}},
      {"a window of no size", {"--window", "0x0"}, 2, "expected WxH", {}},
      {"a huge window", {"--window", "99999999999x99999999999"}, 2, "expected WxH", {}},
      {"a window size that is not one", {"--window", "big"}, 2, "expected WxH", {}},
      {"a data folder that does not exist yet",
       {"--headless", "--frames", "5", "--data-dir", "{root}/new/a/b"},
       0,
       "",
       {"new/a/b"}},
      {"a script that does not exist",
       {"--headless", "--script", "{root}/no-such.script"},
       2,
       "cannot read the script",
       {}},
      {"a script that is a folder", {"--headless", "--script", "{root}"}, 2, "cannot read the script", {}},
      {"a script that is a folder, in the window", {"--script", "{root}"}, 2, "cannot read the script", {}},
      {"a sandbox profile that does not exist",
       {"--headless", "--frames", "5", "--sandbox", "{root}/no.json"},
       0,
       "sandbox profile: cannot read",
       {}},
      {"a remote-config file that does not exist",
       {"--headless", "--frames", "5", "--remote-config", "{root}/no.json"},
       0,
       "sandbox remote config: cannot read",
       {}},
      {"a start screen that does not exist", {"--headless", "--start", "Nowhere"}, 2, "Nowhere", {}},
      {"a start face that is a path", {"--headless", "--start", "Gameplay:s_../../x"}, 2, "s_../../x", {}},
      {"a screenshot into a folder that does not exist",
       {"--headless", "--frames", "2", "--screenshot", "{root}/no/such/dir/x.png"},
       1,
       "cannot save the screenshot",
       {}},
      {"a screenshot the user names",
       {"--headless", "--frames", "2", "--screenshot", "{root}/shot.png"},
       0,
       "",
       {"shot.png"}},
      {"the demo without a screenshot name", {"--headless", "--demo"}, 0, "demonstration picture is in", {}},
      {"an unknown option", {"--headless", "--frobnicate"}, 2, "frobnicate", {}},
      {"events of a session that is not a number",
       {"events", "--session", "abc"},
       2,
       "--session must be",
       {}},
      // The filter is a glob matched in the program, never SQL text: nothing matches, and the table is still
      // there for the next command.
      {"events with SQL in the name filter",
       {"events", "--name", "x' OR 1=1; DROP TABLE events; --"},
       0,
       "time  event  parameters  note",
       {},
       {"--headless", "--frames", "300"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    hostile::TempDir root, logs;
    if (!row.before.empty()) ASSERT_EQ(RunBinary(root.path, row.before, logs.path).status, 0);
    const RunResult r = RunBinary(root.path, row.args, logs.path);
    EXPECT_EQ(r.status, row.status) << r.output.substr(0, 2000);
    if (*row.says) EXPECT_NE(r.output.find(row.says), std::string::npos) << r.output.substr(0, 2000);
    std::vector<fs::path> allowed = {dataFolder};
    for (const auto& o : row.outputs) {
      allowed.emplace_back(o);
      EXPECT_TRUE(fs::exists(root.path / o)) << o;
    }
    EXPECT_EQ(FilesOutside(root.path, allowed), std::set<std::string>{});
    if (!row.before.empty()) {
      const RunResult all = RunBinary(root.path, {"events"}, logs.path);
      EXPECT_EQ(all.status, 0);
      EXPECT_NE(all.output.find("screen_view"), std::string::npos) << all.output.substr(0, 2000);
    }
  }
}

// Looking at a folder that holds nothing says so and leaves no trace: a mistyped --data-dir must not get a
// store made in it.
TEST(HostileCommandLine, ToolsOnAMissingDataFolderSaySoAndCreateNothing) {
  const struct {
    const char* command;
    const char* says;
  } cases[] = {{"prefs", "no settings store at"}, {"events", "no sandbox record at"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    hostile::TempDir root, logs;
    const RunResult r = RunBinary(root.path, {c.command, "--data-dir", "{root}/missing"}, logs.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("missing"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(root.path / "missing"));
  }
}

}  // namespace
