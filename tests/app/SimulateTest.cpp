// `facedrop simulate` through the real binary: the same seed gives the same
// report, workers merge to the totals of one process, returning players
// continue a data folder, a broken continuation is caught and named by its
// seed, and bad option values are refused with status 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {
struct Outcome {
  int status = -1;
  std::string output;
  nlohmann::json report;
};

Outcome Simulate(const std::string &args) {
  const fs::path json =
      fs::temp_directory_path() / ("facedrop-simtest-" + std::to_string(::getpid()) + ".json");
  fs::remove(json);
  const std::string cmd =
      std::string("'") + FACEDROP_BINARY + "' simulate " + args + " --json '" + json.string() + "' 2>&1";
  Outcome o;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return o;
  std::array<char, 4096> buf{};
  while (fgets(buf.data(), buf.size(), p)) o.output += buf.data();
  const int status = pclose(p);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(json);
  if (in) o.report = nlohmann::json::parse(in, nullptr, false);
  fs::remove(json);
  return o;
}

// The report without what depends on the machine (timings).
nlohmann::json Stable(nlohmann::json r) {
  r.erase("performance");
  return r;
}
}  // namespace

TEST(Simulate, SameSeedSameReportAndWorkersMergeToTheSameTotals) {
  // Seed 4 plans two returning sessions. (Their status is not asserted here: a
  // returning launch can meet the lost interstitial continuation the simulator
  // reports; the report must still be reproducible.)
  const std::string args = "--sessions 4 --stages 2 --returning 0.5 --seed 4";
  const Outcome a = Simulate(args);
  ASSERT_TRUE(a.status == 0 || a.status == 1) << a.output;
  ASSERT_TRUE(a.report.is_object()) << a.output;
  EXPECT_EQ(a.report["sessions"], 4);
  EXPECT_GT(a.report["stagesPerSession"]["played"].get<double>(), 0);
  EXPECT_GT(a.report["analyticsEventsPerSession"].get<double>(), 0);
  EXPECT_NE(a.output.find("ads by format and placement"), std::string::npos) << a.output;

  const Outcome b = Simulate(args);
  EXPECT_EQ(b.status, a.status);
  EXPECT_EQ(Stable(a.report), Stable(b.report)) << "the same seed must give the same report";

  const Outcome j = Simulate(args + " --jobs 2");
  EXPECT_EQ(j.status, a.status) << j.output;
  EXPECT_EQ(Stable(a.report), Stable(j.report)) << "two workers must merge to the totals of one";
  EXPECT_EQ(j.report["performance"]["jobs"], 2);

  // Returning sessions continue an earlier player's folder: its launch counter
  // has moved on.
  int returning = 0;
  for (const auto &s : a.report["perSession"]) {
    if (!s["returning"].get<bool>()) {
      EXPECT_EQ(s["launchCount"], 1) << s;
      continue;
    }
    ++returning;
    EXPECT_GT(s["launchCount"].get<int>(), 1) << s;
  }
  EXPECT_GT(returning, 0) << "the plan for seed 4 has returning sessions";
}

TEST(Simulate, ABrokenContinuationFailsTheRunAndNamesTheSeed) {
  for (const char *mode : {"twice", "never"}) {
    const Outcome o = Simulate(std::string("--sessions 1 --stages 2 --skill 1 "
                                           "--seed 11 --break-continuation ") +
                               mode);
    EXPECT_EQ(o.status, 1) << mode << "\n" << o.output;
    EXPECT_NE(o.output.find("FAILED session 0 (seed 11)"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find(std::string("continuation #1")), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("replay: facedrop simulate --sessions 1 --seed 11"), std::string::npos)
        << o.output;
    ASSERT_TRUE(o.report.is_object());
    EXPECT_EQ(o.report["invariants"]["failedSessions"], 1);
  }
}

TEST(Simulate, BadOptionValuesAreRefusedWithStatus2) {
  struct Case {
    const char *args;
    const char *says;
  } cases[] = {
      {"--sessions 0", "--sessions"},
      {"--sessions 2 --skill 1.5", "--skill"},
      {"--sessions 2 --returning -0.1", "--returning"},
      {"--sessions 2 --skill nan", "--skill"},
      {"--sessions 2 --returning nan", "--returning"},
      {"--sessions 2 --minutes nan", "--minutes"},
      {"--sessions 2 --minutes inf", "--minutes"},
      {"--sessions 2 --jobs 0", "--jobs"},
      {"--sessions 2 --stages 3 --minutes 2", "--minutes"},
      {"--sessions x", "--sessions"},
      {"--stages 2", "--sessions"},
      {"--sessions 1 --sandbox /nonexistent/profile.json", "cannot read"},
  };
  for (const auto &c : cases) {
    const Outcome o = Simulate(c.args);
    EXPECT_EQ(o.status, 2) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
  }
}

// The simulator's speed work must not change what it measures: small runs (the default profile with
// returning players, and the fault profile) are pinned. A change that is meant to alter the game or the
// report re-pins them with FACEDROP_REPIN=1 and shows the difference in review.
TEST(Simulate, PinnedRunsGiveThePinnedReport) {
  struct Case {
    const char *file;
    std::string args;
  } cases[] = {
      {"simulate_default.json", "--sessions 6 --stages 3 --returning 0.5 --seed 9"},
      {"simulate_soak.json", std::string("--sessions 3 --stages 3 --seed 5 --sandbox '") +
                                 FACEDROP_TESTS_DIR + "/../assets/config/sandbox_soak.json'"},
  };
  const bool repin = std::getenv("FACEDROP_REPIN") != nullptr;
  for (const auto &c : cases) {
    const fs::path pinned = fs::path(FACEDROP_TESTS_DIR) / "app" / "data" / c.file;
    const Outcome o = Simulate(c.args);
    ASSERT_EQ(o.status, 0) << c.args << "\n" << o.output;
    const nlohmann::json got = Stable(o.report);
    if (repin) {
      fs::create_directories(pinned.parent_path());
      std::ofstream(pinned) << got.dump(1) << "\n";
      continue;
    }
    std::ifstream in(pinned);
    ASSERT_TRUE(in) << "no pinned report " << pinned << " (FACEDROP_REPIN=1 writes it)";
    const nlohmann::json want = nlohmann::json::parse(in, nullptr, false);
    EXPECT_TRUE(want == got) << c.args << "\ndiffers from " << pinned << ":\n"
                             << nlohmann::json::diff(want, got).dump(1);
  }
}

namespace {
// Runs the binary with standard output and standard error kept apart.
struct Streams {
  int status = -1;
  std::string out, err;
};
Streams RunApart(const std::string &args) {
  const fs::path dir = fs::temp_directory_path() / ("facedrop-simstreams-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string cmd = std::string("'") + FACEDROP_BINARY + "' " + args + " >'" + (dir / "out").string() +
                          "' 2>'" + (dir / "err").string() + "'";
  Streams s;
  const int raw = std::system(cmd.c_str());
  s.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  auto read = [](const fs::path &p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  s.out = read(dir / "out");
  s.err = read(dir / "err");
  fs::remove_all(dir);
  return s;
}
}  // namespace

TEST(Simulate, ProgressGoesToStandardErrorAndTheReportAloneToStandardOutput) {
  for (const char *jobs : {"1", "2"}) {
    const Streams s =
        RunApart(std::string("simulate --sessions 2 --stages 1 --progress-every 0 --jobs ") + jobs);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.err.find("simulate: 2/2 sessions"), std::string::npos) << s.err;
    EXPECT_NE(s.err.find("sessions/s"), std::string::npos) << s.err;
    EXPECT_EQ(s.out.find("simulate:"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("ads by format and placement"), std::string::npos) << s.out;
  }
}

TEST(Simulate, HelpListsEveryOptionWithItsDefault) {
  const Streams s = RunApart("simulate --help");
  EXPECT_EQ(s.status, 0) << s.err;
  for (const char *option : {"--sessions", "--jobs", "--stages", "--minutes", "--skill", "--returning",
                             "--seed", "--sandbox", "--remote-config", "--json", "--history"})
    EXPECT_NE(s.out.find(option), std::string::npos) << option << "\n" << s.out;
  for (const char *fallback : {"=1\n", "=5 ", "=0.7\n", "=0.3\n", "=20240531 "})
    EXPECT_NE(s.out.find(fallback), std::string::npos) << fallback << "\n" << s.out;
  EXPECT_EQ(s.out.find("10000000]="), std::string::npos) << "--sessions has no default\n" << s.out;
}

TEST(Simulate, BannerShowRequestsAreCountedAsRequests) {
  const Outcome o = Simulate("--sessions 1 --stages 2 --seed 3");
  ASSERT_EQ(o.status, 0) << o.output;
  int shown = 0, requested = 0;
  for (const auto &a : o.report["ads"])
    if (a["format"] == "banner") {
      shown += a["shown"].get<int>();
      requested += a["requested"].get<int>();
    }
  EXPECT_GT(shown, 0) << o.report.dump(2);
  EXPECT_GT(requested, 0) << o.report.dump(2);
}

// The bot's cap on face-list choices follows the session asked for: 600 stages take more choices than a
// fixed cap allowed. (A player who never tires, so the session lasts.)
TEST(Simulate, ALongSessionPlaysEveryStageAskedFor) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  // Six hundred stages are minutes under the sanitizers; what this pins is the bot's choice cap, which
  // the ordinary build checks.
  GTEST_SKIP() << "too long for a sanitizer build";
#endif
#endif
  const Outcome o = Simulate(
      "--sessions 1 --stages 600 --seed 3 --leave-after-ad 0 --leave-growth-per-ad 0 --leave-after-loss 0 "
      "--leave-per-minute 0");
  EXPECT_EQ(o.status, 0) << o.output;
  ASSERT_TRUE(o.report.is_object()) << o.output;
  EXPECT_EQ(o.report["stagesPerSession"]["played"], 600) << o.output;
}

// Players who leave: the patience options end sessions for their reasons, a player who comes back plays
// the next day in the same folder, and the per-player figures add up from the sessions.
TEST(Simulate, PatientPlayersComeBackOverTheDaysAndImpatientOnesLeave) {
  const std::string loyal =
      "--sessions 2 --stages 1 --seed 3 --days 3 --leave-after-ad 0 --leave-growth-per-ad 0 "
      "--leave-after-loss 0 --leave-per-minute 0 --return-next-day 1 --return-drop-per-ad 0";
  const Outcome a = Simulate(loyal);
  ASSERT_EQ(a.status, 0) << a.output;
  EXPECT_EQ(a.report["sessions"], 6);
  EXPECT_EQ(a.report["players"]["count"], 2);
  EXPECT_EQ(a.report["players"]["day1ReturnShare"], 1.0);
  std::map<int, double> revenue;
  for (const auto &s : a.report["perSession"]) {
    revenue[s["player"].get<int>()] += s["revenue"].get<double>();
    EXPECT_EQ(s["ended"], "played out") << s;
    // Day d of a player continues the folder of the days before.
    EXPECT_EQ(s["launchCount"].get<int>(), s["day"].get<int>()) << s;
  }
  double mean = 0;
  for (const auto &[p, usd] : revenue) mean += usd / 2;
  EXPECT_NEAR(a.report["players"]["revenuePerPlayer"]["mean"].get<double>(), mean, 1e-12);
  const Outcome j = Simulate(loyal + " --jobs 2");
  EXPECT_EQ(Stable(a.report), Stable(j.report)) << "workers must follow each player's days alike";

  // Nobody comes back; everybody leaves at the first full-screen ad (the start-up's app-open ad or the
  // first interstitial), so nobody plays out five stages.
  const Outcome b = Simulate(
      "--sessions 3 --stages 5 --seed 3 --days 3 --leave-after-ad 1 --return-next-day 0 --return-drop-per-ad "
      "0");
  ASSERT_EQ(b.status, 0) << b.output;
  EXPECT_EQ(b.report["sessions"], 3);
  EXPECT_EQ(b.report["players"]["day1ReturnShare"], 0.0);
  for (const auto &s : b.report["perSession"]) {
    EXPECT_EQ(s["ended"], "after an ad") << s;
    EXPECT_LT(s["stagesPlayed"].get<int>(), 5) << s;
  }
  EXPECT_NE(b.output.find("day-1 return 0.0 %"), std::string::npos) << b.output;
}

TEST(Simulate, ABadPlayersProfileIsRefusedWithStatus2) {
  const fs::path bad =
      fs::temp_directory_path() / ("facedrop-players-" + std::to_string(::getpid()) + ".json");
  for (const char *text : {"[1]", R"({"leaveAfterLoss": 1.5})", R"({"returnNextDay": "often"})"}) {
    std::ofstream(bad) << text;
    const Outcome o = Simulate("--sessions 1 --players '" + bad.string() + "'");
    EXPECT_EQ(o.status, 2) << text << "\n" << o.output;
    EXPECT_NE(o.output.find("players profile"), std::string::npos) << o.output;
  }
  fs::remove(bad);
  const Outcome missing = Simulate("--sessions 1 --players /nonexistent/players.json");
  EXPECT_EQ(missing.status, 2) << missing.output;
}

// An experiment of two pacing values: every player is in one arm of each experiment for all their
// sessions, the report gives each arm's metrics with intervals and the difference against the control, and
// the longer pacing shows fewer interstitials per ten minutes, significantly.
TEST(Simulate, ExperimentArmsAreReportedWithIntervalsAndDifferencesAgainstTheControl) {
  const std::string config =
      std::string(FACEDROP_TESTS_DIR) + "/../assets/config/remote_config_experiments.json";
  const Outcome o = Simulate("--sessions 24 --stages 3 --seed 5 --jobs 4 --remote-config '" + config + "'");
  ASSERT_EQ(o.status, 0) << o.output;
  const auto &x = o.report["experiments"];
  ASSERT_EQ(x.size(), 2u) << o.report.dump(1);
  EXPECT_EQ(x[0]["name"], "inter_pacing");
  EXPECT_EQ(x[0]["control"], "pacing_20");
  std::map<int, std::string> armOf;
  int inArms = 0;
  for (const auto &s : o.report["perSession"]) {
    const std::string arm = s["arms"]["inter_pacing"];
    auto [it, fresh] = armOf.try_emplace(s["player"].get<int>(), arm);
    EXPECT_EQ(it->second, arm) << "a player keeps their arm: " << s;
  }
  for (const auto &arm : x[0]["arms"]) {
    EXPECT_GT(arm["sessions"].get<int>(), 0) << arm;
    inArms += arm["sessions"].get<int>();
    const auto &m = arm["metrics"]["revenuePerSession"];
    EXPECT_LE(m["low"].get<double>(), m["mean"].get<double>());
    EXPECT_GE(m["high"].get<double>(), m["mean"].get<double>());
  }
  EXPECT_EQ(inArms, o.report["sessions"].get<int>());
  bool found = false;
  for (const auto &d : x[0]["differences"])
    if (d["metric"] == "interstitialsPer10Minutes") {
      found = true;
      EXPECT_EQ(d["arm"], "pacing_40");
      EXPECT_LT(d["high"].get<double>(), 0) << d;
      EXPECT_TRUE(d["significant"].get<bool>()) << d;
    }
  EXPECT_TRUE(found);
  EXPECT_NE(o.output.find("experiment inter_pacing (control pacing_20"), std::string::npos) << o.output;

  // The record tags the player with the arm.
  const fs::path dir = fs::temp_directory_path() / ("facedrop-simexp-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string bin = std::string("'") + FACEDROP_BINARY + "'";
  ASSERT_EQ(std::system((bin + " --headless --frames 240 --data-dir '" + dir.string() +
                         "' --remote-config '" + config + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  FILE *p = popen((bin + " events --data-dir '" + dir.string() + "' 2>&1").c_str(), "r");
  std::string events;
  std::array<char, 4096> buf{};
  while (p && fgets(buf.data(), buf.size(), p)) events += buf.data();
  if (p) pclose(p);
  EXPECT_NE(events.find("user_property:exp_inter_pacing"), std::string::npos) << events;
  EXPECT_NE(events.find("user_property:exp_reward_faces"), std::string::npos) << events;
  fs::remove_all(dir);
}

// Four shards of a run, merged, give the report of the run played at once (returning players and the days
// of each player stay in one shard); incomplete or foreign sets of files are refused.
TEST(Simulate, FourShardsMergeToTheReportOfOneRun) {
  const std::string run = "--sessions 8 --stages 2 --seed 21 --returning 0.4 --days 2";
  const Outcome whole = Simulate(run);
  ASSERT_EQ(whole.status, 0) << whole.output;
  const fs::path dir = fs::temp_directory_path() / ("facedrop-shards-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string bin = std::string("'") + FACEDROP_BINARY + "'";
  std::string files;
  int sessions = 0;
  for (int k = 1; k <= 4; ++k) {
    const fs::path f = dir / ("shard" + std::to_string(k) + ".json");
    ASSERT_EQ(std::system((bin + " simulate " + run + " --shard " + std::to_string(k) + "/4 --json '" +
                           f.string() + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    std::ifstream shard(f);
    sessions += nlohmann::json::parse(shard, nullptr, false).value("sessions", 0);
    if (k < 4) files += " '" + f.string() + "'";
  }
  EXPECT_EQ(sessions, whole.report["sessions"].get<int>()) << "the shards are disjoint and complete";
  const fs::path merged = dir / "merged.json";
  const auto merge = [&](const std::string &args) {
    return std::system((bin + " simulate merge" + args + " >/dev/null 2>&1").c_str());
  };
  EXPECT_NE(merge(files), 0) << "shard 4 of 4 is missing";
  EXPECT_NE(merge(files + " '" + (dir / "shard1.json").string() + "'"), 0) << "shard 1 twice";
  ASSERT_EQ(merge(files + " '" + (dir / "shard4.json").string() + "' --json '" + merged.string() + "'"), 0);
  std::ifstream in(merged);
  const auto got = nlohmann::json::parse(in, nullptr, false);
  EXPECT_TRUE(Stable(got) == Stable(whole.report))
      << nlohmann::json::diff(Stable(whole.report), Stable(got)).dump(1);
  fs::remove_all(dir);
}

// The HTML report opens in headless Chromium without a script error, draws its charts, and every figure it
// shows is the JSON report's value at the place its data-key names.
TEST(Simulate, TheHtmlReportRendersInChromiumWithTheJsonFigures) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
  const fs::path dir = fs::temp_directory_path() / ("facedrop-simhtml-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path html = dir / "report.html";
  const std::string config =
      std::string(FACEDROP_TESTS_DIR) + "/../assets/config/remote_config_experiments.json";
  const Outcome o = Simulate("--sessions 8 --stages 2 --seed 5 --jobs 4 --days 2 --remote-config '" + config +
                             "' --html '" + html.string() + "'");
  ASSERT_EQ(o.status, 0) << o.output;
  std::ifstream page(html);
  const std::string source(std::istreambuf_iterator<char>(page), {});
  EXPECT_EQ(source.find("src="), std::string::npos) << "nothing is fetched";
  EXPECT_EQ(source.find("http"), std::string::npos) << "no network";
  // Chromium refuses its sandbox to root; as root it runs without.
  const std::string cmd = std::string("chromium --headless=new --disable-gpu ") +
                          (::geteuid() == 0 ? "--no-sandbox " : "") +
                          "--virtual-time-budget=2000 --dump-dom 'file://" + html.string() + "' 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  std::string dom;
  std::array<char, 4096> buf{};
  while (fgets(buf.data(), buf.size(), p)) dom += buf.data();
  pclose(p);
  fs::remove_all(dir);
  ASSERT_NE(dom.find("data-rendered=\""), std::string::npos) << "the page's script did not run:\n"
                                                             << dom.substr(0, 2000);
  const int svgs = std::atoi(dom.c_str() + dom.find("data-rendered=\"") + 15);
  EXPECT_GE(svgs, 7) << "three charts per experiment and the timeline";
  const size_t errors = dom.find("<pre id=\"errors\">");
  ASSERT_NE(errors, std::string::npos);
  EXPECT_EQ(dom.compare(errors, 23, "<pre id=\"errors\"></pre>"), 0) << dom.substr(errors, 300);

  const std::regex figure("data-key=\"([^\"]+)\" data-value=\"([^\"]+)\"");
  int checked = 0;
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), figure); it != std::sregex_iterator(); ++it) {
    std::string pointer = "/" + (*it)[1].str();
    std::replace(pointer.begin(), pointer.end(), '.', '/');
    const nlohmann::json::json_pointer at(pointer);
    ASSERT_TRUE(o.report.contains(at)) << pointer;
    EXPECT_DOUBLE_EQ(std::stod((*it)[2].str()), o.report[at].get<double>()) << pointer;
    ++checked;
  }
  EXPECT_GE(checked, 30) << "the headline figures and each arm's";
}
