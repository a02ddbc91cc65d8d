/*
 * Exercises Application's static interface: which addresses OpenURL passes on and how, where
 * network reachability comes from, and which notifications raise events. That state is shared by
 * the whole process, so the fixture installs a recording opener, resets the statics around each
 * test and puts back by hand the settings a reset keeps. Log entries are captured so that warnings
 * can be counted. Two tests work on real files: a script in place of the system's opener, and
 * directory trees that describe network interfaces.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"

using engine::Application;
using engine::LogEntry;
using engine::LogLevel;
using engine::NetworkReachability;

namespace {

// Collects log entries for as long as it lives. sub must stay the last member: it is built after
// the mutex and list its callback uses, and destroyed before them. The lock covers entries logged
// from other threads.
struct LogCapture {
  std::mutex mutex;
  std::vector<LogEntry> entries;
  engine::ScopedSubscription sub = engine::Log::AddObserver([this](const LogEntry& e) {
    std::lock_guard lock(mutex);
    entries.push_back(e);
  });
  size_t Count(LogLevel level) {
    std::lock_guard lock(mutex);
    size_t n = 0;
    for (auto& e : entries) n += e.level == level;
    return n;
  }
};

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "facedrop-app-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer.
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  void Write(const std::string& rel, const std::string& text) const {
    // rel may name subdirectories, so they are created first. The temporary stream closes at the
    // end of its statement, so the file is complete on return.
    std::filesystem::create_directories((path / rel).parent_path());
    std::ofstream(path / rel) << text;
  }
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetConsoleEnabled(false);
    // log has subscribed before this runs and must still count warnings afterwards, so a reset may
    // not drop log observers.
    engine::Statics::ResetAll();
    Application::SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // The recording opener captures this fixture, so it has to go before the fixture is destroyed.
    Application::SetUrlOpener(nullptr);
    // ResetAll leaves the override and the debug flag alone, so both are put back here.
    Application::SetReachabilityOverride(std::nullopt);
    Application::SetDebugBuild(FACEDROP_DEV_BUILD != 0);
    unsetenv("FACEDROP_URL_OPENER");
    engine::Statics::ResetAll();
  }
  std::vector<std::string> opened;
  LogCapture log;
};

TEST_F(ApplicationTest, OpenUrlAcceptsOnlyAbsoluteHttpAddressesWithAHost) {
  const std::vector<std::string> accepted = {"https://ok.example/x",       "HTTPS://ok.example/x",
                                             "http://example.com",         "Http://example.com:8080/p?q=1#f",
                                             "https://user@example.com/",  "https://[::1]:8443/",
                                             "https://example.com?q=a%20b"};
  // The reasons vary: another scheme or none, missing slashes, no host (a port or user alone is
  // not one), whitespace anywhere, a port that is not a number, an unclosed bracket.
  const std::vector<std::string> refused = {"",
                                            "file:///etc/passwd",
                                            "javascript:alert(1)",
                                            "data:text/html,<b>hi</b>",
                                            "ftp://example.com/f",
                                            "http://",
                                            "https:///path",
                                            "https://?q",
                                            "https://:443/",
                                            "https://user@/",
                                            "//example.com",
                                            "example.com",
                                            "mailto:a@example.com",
                                            "https:example.com",
                                            "-https://example.com",
                                            "--help",
                                            "https://exa mple.com",
                                            " https://example.com",
                                            "https://example.com/\nInjected: 1",
                                            "https://example.com\t",
                                            "https://example.com:80a/",
                                            "https://[::1/",
                                            "httpx://example.com"};
  for (const auto& url : refused) {
    SCOPED_TRACE(url);
    const size_t before = log.Count(LogLevel::Warning);
    EXPECT_FALSE(Application::IsOpenableUrl(url));
    EXPECT_FALSE(Application::OpenURL(url));
    // Exactly one warning for the two calls together: asking and opening must not both log.
    EXPECT_EQ(log.Count(LogLevel::Warning), before + 1);
  }
  EXPECT_TRUE(opened.empty());  // the opener never sees a refused address
  EXPECT_EQ(Application::LastOpenedUrl(), "");
  for (const auto& url : accepted) {
    SCOPED_TRACE(url);
    EXPECT_TRUE(Application::OpenURL(url));
  }
  EXPECT_EQ(opened, accepted);
  EXPECT_EQ(Application::LastOpenedUrl(), accepted.back());

  Application::SetUrlOpener([](const std::string&) { return false; });
  EXPECT_FALSE(Application::OpenURL("https://ok.example/"));  // the opener's failure is reported
}

TEST_F(ApplicationTest, RealOpenerGetsTheAddressAsOneArgumentWithNoShell) {
  TempDir dir;
  const auto out = dir.path / "argv.txt";
  // The script prints its argument count, then each argument on its own line. It writes a .part
  // file and renames it when done, so the wait below never finds a half-written result.
  dir.Write("opener.sh", "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                             out.string() + ".part'\nmv '" + out.string() + ".part' '" + out.string() +
                             "'\n");
  std::filesystem::permissions(dir.path / "opener.sh", std::filesystem::perms::owner_all);
  setenv("FACEDROP_URL_OPENER", (dir.path / "opener.sh").c_str(), 1);
  // Returns to the built-in opener, which runs the program named by the environment variable.
  Application::SetUrlOpener(nullptr);

  // Whitespace is refused anyway, so the payloads use ${IFS} as a shell injection would.
  const auto pwned = (dir.path / "pwned").string();
  // If a shell read this address, the $(...) and backtick parts would run touch and create the two
  // pwned files; the other characters would split the command.
  const std::string url = "https://x.example/$(touch${IFS}" + pwned + ");a`touch${IFS}" + pwned + "2`&b|c";
  ASSERT_TRUE(Application::OpenURL(url));

  // Waits for the child process (real time: it is a separate process), not a speed check.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // If the wait ran out after about 10 s (500 * 20 ms), the file is missing, got stays empty and
  // the comparison fails.
  std::ifstream in(out);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(pwned));
  EXPECT_FALSE(std::filesystem::exists(pwned + "2"));

  setenv("FACEDROP_URL_OPENER", (dir.path / "no-such-opener").c_str(), 1);
  const size_t before = log.Count(LogLevel::Warning);
  // A program that cannot be started must make the call itself return false, not fail unnoticed in
  // the child.
  EXPECT_FALSE(Application::OpenURL("https://ok.example/"));
  EXPECT_EQ(log.Count(LogLevel::Warning), before + 1);
}

TEST_F(ApplicationTest, ReachabilityFollowsTheOverrideElseTheInterfaces) {
  for (auto r : {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
                 NetworkReachability::ReachableViaLocalAreaNetwork}) {
    Application::SetReachabilityOverride(r);
    EXPECT_EQ(Application::internetReachability(), r);
  }
  engine::Statics::ResetAll();  // configuration, not state: the override stays
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);

  struct Iface {
    std::string name, operstate, carrier, type = "1";
  };
  struct Case {
    std::vector<Iface> ifaces;
    NetworkReachability expected;
  };
  // Dormant is refused even with a carrier, while unknown is accepted for tun0. loop1 is refused
  // through the type it shares with lo, whatever its name. The rmnet names count as carrier data,
  // and a local network wins when both are up.
  const std::vector<Case> cases = {
      {{{"lo", "unknown", "1", "772"}}, NetworkReachability::NotReachable},
      {{{"lo", "unknown", "1", "772"}, {"eth0", "down", ""}}, NetworkReachability::NotReachable},
      {{{"eth0", "dormant", "1"}}, NetworkReachability::NotReachable},
      {{{"loop1", "up", "1", "772"}}, NetworkReachability::NotReachable},
      {{{"eth0", "up", "1"}}, NetworkReachability::ReachableViaLocalAreaNetwork},
      {{{"tun0", "unknown", "1", "65534"}}, NetworkReachability::ReachableViaLocalAreaNetwork},
      {{{"rmnet_data0", "up", "1", "519"}}, NetworkReachability::ReachableViaCarrierDataNetwork},
      {{{"rmnet0", "up", "1"}, {"wlan0", "up", "1"}}, NetworkReachability::ReachableViaLocalAreaNetwork},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    TempDir dir;
    for (auto& f : cases[i].ifaces) {
      dir.Write(f.name + "/operstate", f.operstate + "\n");
      dir.Write(f.name + "/type", f.type + "\n");
      // An empty carrier leaves the file out altogether, so the reader also meets an interface
      // without one.
      if (!f.carrier.empty()) dir.Write(f.name + "/carrier", f.carrier + "\n");
    }
    EXPECT_EQ(Application::ReadInterfaceState(dir.path), cases[i].expected);
  }
  // With no directory to read, the answer is a local network rather than NotReachable: a failed
  // lookup must not count as being offline.
  EXPECT_EQ(Application::ReadInterfaceState("/nonexistent/net"),
            NetworkReachability::ReachableViaLocalAreaNetwork);

  Application::SetReachabilityOverride(std::nullopt);
  const auto fromOs = Application::internetReachability();  // the machine's own state, whatever it is
  EXPECT_EQ(Application::internetReachability(), fromOs);
}

TEST_F(ApplicationTest, NotificationsRaiseOnChangeAndResetClearsState) {
  std::vector<std::string> seen;
  Application::onPause.Add([&](bool p) { seen.push_back(p ? "pause" : "resume"); });
  Application::onFocus.Add([&](bool f) { seen.push_back(f ? "focus" : "blur"); });
  Application::onQuit.Add([&] { seen.push_back("quit"); });

  Application::NotifyFocus(true);  // already focused
  Application::NotifyFocus(false);
  Application::NotifyPause(true);
  Application::NotifyPause(true);
  EXPECT_TRUE(Application::isPaused());
  EXPECT_FALSE(Application::isFocused());
  Application::NotifyPause(false);
  Application::NotifyFocus(true);
  EXPECT_FALSE(Application::quitRequested());
  Application::NotifyQuit();
  Application::NotifyQuit();
  // Repeating the current state leaves no entry: the first focus call, the second pause and the
  // second quit are absent.
  EXPECT_EQ(seen, (std::vector<std::string>{"blur", "pause", "resume", "focus", "quit"}));
  EXPECT_TRUE(Application::quitRequested());

  // Flipped away from its current value, so a reset that put the old one back would show.
  Application::SetDebugBuild(!Application::isDebugBuild());
  const bool debug = Application::isDebugBuild();
  Application::NotifyPause(true);
  engine::Statics::ResetAll();
  EXPECT_FALSE(Application::isPaused());
  EXPECT_FALSE(Application::quitRequested());
  EXPECT_EQ(Application::isDebugBuild(), debug);  // --dev/--release survive a reset
  seen.clear();
  // The reset left the application unpaused, so this is a real change and would reach any
  // subscriber still attached.
  Application::NotifyPause(true);
  EXPECT_TRUE(seen.empty());  // subscribers of the previous run are gone
  Application::Quit();
  EXPECT_TRUE(Application::quitRequested());
}

}  // namespace
