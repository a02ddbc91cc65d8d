// facedrop_benchrun: runs every benchmark of the game and prints one table, each figure next to its goal.
// scripts/bench builds it and runs it under Xvfb; run by hand:
//   facedrop_benchrun --facedrop F --bare B --bench FB --script S [--window-script S] [--runs N]
//                     [--no-window] [--json FILE] [--only frame|cold|memory|frames|sim]...
//                     [--profile SANDBOX.json] [--falling-script S] [--fling-script S]
//                     [--min-loading-time S] [--poll-seconds S] [--final-fill-seconds S] (the start-up's)
// Figures: the gameplay frame (facedrop_bench), cold start and peak memory (the game started as a
// process, timed by the marks FACEDROP_TIMING makes it print, measured against the bare SDL2 program
// in the same run), the face list's wait against the floor the services' latencies and the start-up's
// own waits make, frame times in the window (FACEDROP_FRAME_TIMES) while a part falls and during a
// fling of the face list, and the simulator's sessions per second per core (when `facedrop simulate`
// exists).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct RunResult {
  int status = -1;                      // exit status; -1 when killed or not started
  double seconds = 0;                   // wall time of the whole run
  double peakMB = 0;                    // peak resident size (ru_maxrss)
  std::map<std::string, double> marks;  // "first-frame", "face-list": ms after the process was started
  std::string out, err;                 // what it printed
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Starts argv with extra environment variables, waits (killing it after timeoutSeconds), and collects
// its marks, peak memory and output.
RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              double timeoutSeconds, const fs::path& scratch) {
  RunResult r;
  const fs::path outFile = scratch / "out.txt", errFile = scratch / "err.txt";
  const int64_t started = MonotonicNs();
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    const int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    for (const std::string& kv : env) putenv(const_cast<char*>(kv.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::perror("exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (double(MonotonicNs() - started) / 1e9 > timeoutSeconds) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  r.seconds = double(MonotonicNs() - started) / 1e9;
  r.status = status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.peakMB = double(usage.ru_maxrss) / 1024.0;
  r.out = ReadAll(outFile);
  r.err = ReadAll(errFile);
  std::istringstream lines(r.err);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, what;
    long long ns = 0;
    if (words >> tag >> what >> ns && tag == "facedrop-timing") r.marks[what] = double(ns - started) / 1e6;
  }
  return r;
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The nearest-rank percentile (0 < q <= 1) of v.
double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(q * double(v.size())));
  return v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
}

struct Row {
  std::string figure, measured, goal, verdict;
};

std::string Fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

std::string Verdict(bool ok) { return ok ? "met" : "MISSED"; }

// The first number under a key containing `needle` (case-insensitive), searched depth first.
std::optional<double> FindNumber(const json& j, const std::string& needle) {
  if (j.is_object()) {
    for (auto& [k, v] : j.items()) {
      std::string lower = k;
      std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
      if (lower.find(needle) != std::string::npos && v.is_number()) return v.get<double>();
    }
    for (auto& [k, v] : j.items())
      if (auto n = FindNumber(v, needle)) return n;
  } else if (j.is_array()) {
    for (auto& v : j)
      if (auto n = FindNumber(v, needle)) return n;
  }
  return std::nullopt;
}

struct Args {
  std::string facedrop, bare, bench, script, windowScript, profile, fallingScript, flingScript;
  int runs = 5;
  bool window = true;
  std::string jsonOut;
  float minLoadingTime = 1.2f;    // the start-up's minimum loading time
  float pollSeconds = 0.1f;       // the start-up's polling step
  float finalFillSeconds = 0.5f;  // the loading bar's last fill
};

// When the face list could be up at the soonest, in seconds after the start-up began (the first frame),
// with every service answering on its profile latency and no cost for the code: the readiness wait
// (polled), the remote configuration (the installations token, the fetch and its activation) that the
// ads manager waits for, the mediation's initialisation, the start-up's poll that sees it, the minimum
// loading time and the bar's last fill, then the frames of the hand-over at 60 frames a second (the wait
// for the minimum time and the routine after the fill each resume on a later frame, the face list is
// built on the frame after the loading screen's and shown on the next).
struct Floor {
  double readiness = 0, fetched = 0, mediation = 0, adsSeen = 0, total = 0;
};

Floor ComputeFloor(const json& profile, const Args& a) {
  auto num = [&](const char* section, const char* key, double fallback) {
    if (!profile.contains(section) || !profile[section].is_object()) return fallback;
    const json& s = profile[section];
    return s.contains(key) && s[key].is_number() ? s[key].get<double>() : fallback;
  };
  const double poll = a.pollSeconds;
  auto beat = [poll](double t) { return std::ceil(t / poll - 1e-6) * poll; };  // the next poll at or after t
  Floor f;
  const double ready = num("analytics", "readyLatency", 0.3);
  f.readiness = std::min(beat(ready), 31 * poll);  // the wait's own time-out
  // The activation is asked for on the main thread once the fetch's answer has reached it there, so its
  // answer comes a frame after the fetch's at the soonest, whatever its latency.
  f.fetched = ready + num("installations", "latency", 0.1) + num("remoteConfig", "fetchLatency", 0.8) +
              std::max(num("remoteConfig", "activateLatency", 0), 1 / 60.0);
  f.mediation = std::max(f.readiness, f.fetched) + num("mediation", "initLatency", 1.5);
  f.adsSeen = f.readiness + beat(f.mediation - f.readiness);
  f.total = std::max(f.adsSeen, double(a.minLoadingTime) - 0.5) + a.finalFillSeconds + 4 / 60.0;
  return f;
}

class Bench {
 public:
  explicit Bench(Args a) : _a(std::move(a)) {
    std::string tmpl = (fs::temp_directory_path() / "facedrop-benchrun-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a scratch folder");
    _scratch = tmpl;
  }
  ~Bench() {
    std::error_code ec;
    fs::remove_all(_scratch, ec);
  }

  void FrameCost() {
    Note("gameplay frame (facedrop_bench)");
    const fs::path out = _scratch / "bench.json";
    RunResult r = Run({_a.bench, "--benchmark_filter=BM_Gameplay", "--benchmark_out=" + out.string(),
                       "--benchmark_out_format=json", "--benchmark_repetitions=3",
                       "--benchmark_report_aggregates_only=true"},
                      {}, 600, _scratch);
    std::map<std::string, double> us;
    try {
      const json doc = json::parse(ReadAll(out));
      for (const json& b : doc.at("benchmarks")) {
        if (b.value("aggregate_name", "") != "median") continue;
        const std::string name = b.value("run_name", "");
        us[name.substr(0, name.find('/'))] = b.at("cpu_time");
      }
    } catch (const std::exception& e) {
      Fail("gameplay frame", "facedrop_bench gave no results (" + std::string(e.what()) + ")\n" + r.err);
      return;
    }
    const double update = us["BM_GameplayUpdate"], draw = us["BM_GameplayDraw"],
                 bare = us["BM_GameplayBareSdl"];
    _results["gameplay_update_us"] = update;
    _results["gameplay_draw_us"] = draw;
    _results["gameplay_bare_sdl_us"] = bare;
    _rows.push_back({"gameplay frame, update only (null renderer)", Fmt("%.1f µs", update), "≤ 50 µs",
                     Verdict(update <= 50)});
    _rows.push_back({"gameplay frame, update + software drawing", Fmt("%.1f µs", draw), "", ""});
    _rows.push_back({"same frame's quads drawn by bare SDL2", Fmt("%.1f µs", bare), "", ""});
    const double ratio = draw / bare, drawOnly = (draw - update) / bare;
    _results["gameplay_draw_ratio"] = ratio;
    _results["gameplay_draw_only_ratio"] = drawOnly;
    _rows.push_back({"drawn frame / bare SDL2", Fmt("%.2f ×", ratio), "≤ 1.3 ×", Verdict(ratio <= 1.3)});
    _rows.push_back({"  (drawing alone, frame − update, / bare SDL2)", Fmt("%.2f ×", drawOnly), "", ""});
  }

  void ColdStart(bool window) {
    const std::string mode = window ? "window (Xvfb)" : "headless";
    Note("cold start, " + mode);
    std::vector<double> bareFirst, first, list, waits;
    for (int i = 0; i < _a.runs; ++i) {
      RunResult b =
          Run(window ? std::vector<std::string>{_a.bare} : std::vector<std::string>{_a.bare, "--headless"},
              {"FACEDROP_TIMING=1"}, 30, _scratch);
      if (b.marks.count("first-frame")) bareFirst.push_back(b.marks["first-frame"]);
      const fs::path data = _scratch / ("cold-" + std::to_string(_runId++));
      std::vector<std::string> argv{_a.facedrop, "--data-dir", data.string()};
      std::vector<std::string> env{"FACEDROP_TIMING=exit"};
      if (!window) {
        argv.push_back("--headless");
        env.push_back("FACEDROP_REAL_CLOCK=1");
      }
      RunResult g = Run(argv, env, 60, _scratch);
      if (!g.marks.count("first-frame") || !g.marks.count("face-list")) {
        Fail("cold start " + mode, "the game gave no timing marks (status " + std::to_string(g.status) +
                                       ")\n" + g.err.substr(0, 2000));
        return;
      }
      first.push_back(g.marks["first-frame"]);
      list.push_back(g.marks["face-list"]);
      // The start-up's waits begin with the first frame; what came before is the first-frame figure's.
      waits.push_back(g.marks["face-list"] - g.marks["first-frame"]);
    }
    const std::string key = window ? "window" : "headless";
    const double b = Median(bareFirst), f = Median(first), l = Median(list), wait = Median(waits);
    _results["cold_" + key + "_bare_first_frame_ms"] = b;
    _results["cold_" + key + "_first_frame_ms"] = f;
    _results["cold_" + key + "_face_list_ms"] = l;
    _results["cold_" + key + "_face_list_after_first_frame_ms"] = wait;
    _rows.push_back({"cold start " + mode + ": bare SDL2 first frame", Fmt("%.0f ms", b), "", ""});
    _rows.push_back({"cold start " + mode + ": first frame presented",
                     Fmt("%.0f ms", f) + Fmt(" (%+.0f)", f - b), "≤ bare + 30 ms", Verdict(f <= b + 30)});
    _rows.push_back({"cold start " + mode + ": face list interactive", Fmt("%.0f ms", l), "", ""});
    if (_floor) {
      const double floorMs = _floor->total * 1000, above = wait - floorMs;
      _results["cold_" + key + "_face_list_above_floor_ms"] = above;
      _rows.push_back({"  face list after the first frame, above the floor",
                       Fmt("%.0f ms", wait) + Fmt(" (%+.0f)", above),
                       Fmt("≤ floor %.0f", floorMs) + " + 50 ms", Verdict(above <= 50)});
    }
  }

  void Memory(bool window) {
    const std::string mode = window ? "window (Xvfb)" : "headless, no drawing";
    Note("peak memory, three stages, " + mode);
    RunResult b =
        Run(window ? std::vector<std::string>{_a.bare} : std::vector<std::string>{_a.bare, "--headless"}, {},
            30, _scratch);
    const fs::path data = _scratch / ("mem-" + std::to_string(_runId++));
    const std::string& script = window && !_a.windowScript.empty() ? _a.windowScript : _a.script;
    std::vector<std::string> argv{_a.facedrop, "--data-dir", data.string(), "--script", script};
    if (!window) argv.push_back("--headless");
    RunResult g = Run(argv, {}, 600, _scratch);
    if (g.status != 0) {
      Fail("memory " + mode, "the three-stage script failed (status " + std::to_string(g.status) + ")\n" +
                                 g.out.substr(g.out.size() > 3000 ? g.out.size() - 3000 : 0));
      return;
    }
    const std::string key = window ? "window" : "headless";
    _results["memory_" + key + "_bare_mb"] = b.peakMB;
    _results["memory_" + key + "_peak_mb"] = g.peakMB;
    _rows.push_back({"peak memory " + mode + ": bare SDL2", Fmt("%.1f MB", b.peakMB), "", ""});
    if (window)
      _rows.push_back({"peak memory " + mode + ": three stages played",
                       Fmt("%.1f MB", g.peakMB) + Fmt(" (%+.1f)", g.peakMB - b.peakMB), "≤ bare + 40 MB",
                       Verdict(g.peakMB <= b.peakMB + 40)});
    else
      _rows.push_back({"peak memory " + mode + ": three stages played", Fmt("%.1f MB", g.peakMB), "≤ 20 MB",
                       Verdict(g.peakMB <= 20)});
  }

  // Reads the sandbox profile and prints the floor the face list's wait is measured against.
  void LoadFloor() {
    if (_a.profile.empty()) return;
    try {
      _floor = ComputeFloor(json::parse(ReadAll(_a.profile)), _a);
    } catch (const std::exception& e) {
      Fail("start-up floor", "cannot read the sandbox profile " + _a.profile + ": " + e.what());
      return;
    }
    const Floor& f = *_floor;
    _results["startup_floor_ms"] = f.total * 1000;
    _rows.push_back({"start-up floor: services' latencies and the start-up's waits",
                     Fmt("%.0f ms", f.total * 1000), "", ""});
    NoteLine(Fmt("floor: readiness seen at %.2f s", f.readiness) +
             Fmt(", remote configuration at %.2f s", f.fetched) +
             Fmt(", mediation ready at %.2f s", f.mediation) +
             Fmt(", seen by the start-up at %.2f s", f.adsSeen) +
             Fmt(", then the minimum time and the bar's last fill: %.2f s after the first frame", f.total));
  }

  // Frame times in the window: a stage played (frames in which a part falls) and flings of the face list
  // (frames while it is dragged or glides), each from a fresh data folder, pooled over up to three runs.
  void FrameTimes() {
    struct Case {
      std::string label, key, tag, script;
      std::vector<std::string> extra;
      double p99Goal, maxGoal;  // maxGoal < 0: none
    } cases[] = {
        {"frame time while a part falls (window)",
         "falling",
         "falling",
         _a.fallingScript,
         {"--start", "Gameplay:s_7:Medium"},
         8,
         20},
        {"frame time during a face-list fling (window)", "fling", "scrolling", _a.flingScript, {}, 10, -1},
    };
    for (const Case& c : cases) {
      if (c.script.empty()) continue;
      Note(c.label);
      std::vector<double> all, late;
      for (int i = 0; i < std::min(_a.runs, 3); ++i) {
        const fs::path data = _scratch / ("frames-" + std::to_string(_runId++));
        const fs::path times = _scratch / "frame-times.txt";
        std::vector<std::string> argv{_a.facedrop, "--data-dir", data.string(), "--script", c.script};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        RunResult g = Run(argv, {"FACEDROP_FRAME_TIMES=" + times.string()}, 300, _scratch);
        if (g.status != 0) {
          Fail(c.label, "the script failed (status " + std::to_string(g.status) + ")\n" +
                            g.out.substr(g.out.size() > 3000 ? g.out.size() - 3000 : 0));
          return;
        }
        std::istringstream in(ReadAll(times));
        double at = 0, ms = 0, first = -1;
        std::string tag;
        while (in >> at >> ms >> tag) {
          if (tag != c.tag) continue;
          if (first < 0) first = at;
          all.push_back(ms);
          if (at > first + 1.0) late.push_back(ms);
        }
      }
      if (all.empty()) {
        Fail(c.label, "no frame was tagged '" + c.tag + "'");
        continue;
      }
      const double p50 = Percentile(all, 0.5), p99 = Percentile(all, 0.99), max = Percentile(all, 1.0);
      const double lateMax = late.empty() ? 0 : Percentile(late, 1.0);
      _results["frames_" + c.key + "_count"] = all.size();
      _results["frames_" + c.key + "_p50_ms"] = p50;
      _results["frames_" + c.key + "_p99_ms"] = p99;
      _results["frames_" + c.key + "_max_ms"] = max;
      _results["frames_" + c.key + "_max_after_first_second_ms"] = lateMax;
      std::string goal = Fmt("p99 ≤ %.0f ms", c.p99Goal);
      bool ok = p99 <= c.p99Goal;
      std::string measured = Fmt("p50 %.1f", p50) + Fmt(", p99 %.1f", p99) + Fmt(", max %.1f ms", max);
      if (c.maxGoal > 0) {
        goal += Fmt(", none > %.0f ms after 1 s", c.maxGoal);
        measured += Fmt(" (%.1f after 1 s)", lateMax);
        ok = ok && lateMax <= c.maxGoal;
      }
      _rows.push_back({c.label + Fmt(", %.0f frames", double(all.size())), measured, goal, Verdict(ok)});
    }
  }

  void Simulator() {
    Note("simulator");
    // The command line answers --help whatever comes before it; only the subcommand's own help names
    // --sessions.
    RunResult help = Run({_a.facedrop, "simulate", "--help"}, {}, 30, _scratch);
    if (help.status != 0 || help.out.find("--sessions") == std::string::npos) {
      _rows.push_back(
          {"simulator sessions / s / core", "skipped", "≥ 30", "`facedrop simulate` not built yet"});
      return;
    }
    // One run's rate swings by half on a shared host, so the figure is the median of several runs.
    std::vector<double> rates;
    int exited = 0;  // a failed invariant still gives a rate; the verdict says so
    for (int i = 0; i < _a.runs; ++i) {
      const fs::path out = _scratch / ("sim-" + std::to_string(i) + ".json");
      // Players who never leave, so that every session plays its five stages.
      RunResult r =
          Run({_a.facedrop, "simulate", "--sessions", "50", "--json", out.string(), "--leave-after-ad", "0",
               "--leave-growth-per-ad", "0", "--leave-after-loss", "0", "--leave-per-minute", "0"},
              {}, 900, _scratch);
      std::optional<double> rate;
      try {
        const json doc = json::parse(ReadAll(out));
        rate = FindNumber(doc, "per_core");
        if (!rate) rate = FindNumber(doc, "percore");
      } catch (const std::exception&) {
      }
      if (!rate) {
        Fail("simulator", "no sessions-per-second-per-core figure in its JSON (status " +
                              std::to_string(r.status) + ")\n" + r.err.substr(0, 2000));
        return;
      }
      if (r.status != 0) exited = r.status;
      rates.push_back(*rate);
    }
    const double median = Median(rates);
    const auto [lo, hi] = std::minmax_element(rates.begin(), rates.end());
    _results["simulator_sessions_per_second_per_core"] = median;
    _results["simulator_sessions_per_second_per_core_min"] = *lo;
    _results["simulator_sessions_per_second_per_core_max"] = *hi;
    _rows.push_back(
        {"simulator sessions / s / core (50 five-stage sessions, median of " + std::to_string(rates.size()) +
             " runs)",
         Fmt("%.1f", median) + Fmt(" (%.1f", *lo) + Fmt("–%.1f)", *hi), "≥ 30",
         Verdict(median >= 30) + (exited != 0 ? " (run exited " + std::to_string(exited) + ")" : "")});
  }

  int Print() {
    size_t w0 = 6, w1 = 8, w2 = 4;
    auto width = [](const std::string& s) {  // columns, not bytes (µ, ×, ≤, ≥, −)
      size_t n = 0;
      for (unsigned char c : s) n += (c & 0xC0) != 0x80;
      return n;
    };
    for (const Row& r : _rows) {
      w0 = std::max(w0, width(r.figure));
      w1 = std::max(w1, width(r.measured));
      w2 = std::max(w2, width(r.goal));
    }
    auto pad = [&](const std::string& s, size_t w) { return s + std::string(w - width(s), ' '); };
    std::cout << "\n"
              << pad("figure", w0) << "  " << pad("measured", w1) << "  " << pad("goal", w2) << "  result\n";
    std::cout << std::string(w0, '-') << "  " << std::string(w1, '-') << "  " << std::string(w2, '-')
              << "  ------\n";
    for (const Row& r : _rows)
      std::cout << pad(r.figure, w0) << "  " << pad(r.measured, w1) << "  " << pad(r.goal, w2) << "  "
                << r.verdict << "\n";
    for (const std::string& n : _notes) std::cout << "note: " << n << "\n";
    if (!_a.jsonOut.empty()) std::ofstream(_a.jsonOut) << _results.dump(2) << "\n";
    return _failed ? 1 : 0;
  }

  void NoteLine(const std::string& n) { _notes.push_back(n); }

 private:
  static void Note(const std::string& what) { std::cerr << "bench: " << what << " ..." << std::endl; }
  void Fail(const std::string& what, const std::string& why) {
    _failed = true;
    _rows.push_back({what, "failed", "", "see note"});
    _notes.push_back(what + ": " + why);
  }

  Args _a;
  fs::path _scratch;
  int _runId = 0;
  bool _failed = false;
  std::optional<Floor> _floor;
  std::vector<Row> _rows;
  std::vector<std::string> _notes;
  json _results = json::object();
};

}  // namespace

int main(int argc, char** argv) {
  Args a;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "facedrop_benchrun: " << k << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (k == "--facedrop")
      a.facedrop = value();
    else if (k == "--bare")
      a.bare = value();
    else if (k == "--bench")
      a.bench = value();
    else if (k == "--script")
      a.script = value();
    else if (k == "--window-script")
      a.windowScript = value();
    else if (k == "--runs")
      a.runs = std::max(1, std::atoi(value().c_str()));
    else if (k == "--no-window")
      a.window = false;
    else if (k == "--json")
      a.jsonOut = value();
    else if (k == "--only")
      only.push_back(value());
    else if (k == "--min-loading-time")
      a.minLoadingTime = std::strtof(value().c_str(), nullptr);
    else if (k == "--poll-seconds")
      a.pollSeconds = std::strtof(value().c_str(), nullptr);
    else if (k == "--final-fill-seconds")
      a.finalFillSeconds = std::strtof(value().c_str(), nullptr);
    else if (k == "--profile")
      a.profile = value();
    else if (k == "--falling-script")
      a.fallingScript = value();
    else if (k == "--fling-script")
      a.flingScript = value();
    else {
      std::cerr
          << "usage: facedrop_benchrun --facedrop F --bare B --bench FB --script S [--window-script S] "
             "[--runs N]"
             " [--no-window]"
             " [--json FILE] [--only frame|cold|memory|frames|sim]... [--profile F] [--falling-script S]"
             " [--fling-script S] [--min-loading-time S] [--poll-seconds S] [--final-fill-seconds S]\n";
      return 2;
    }
  }
  if (a.facedrop.empty() || a.bare.empty() || a.bench.empty() || a.script.empty()) {
    std::cerr << "facedrop_benchrun: --facedrop, --bare, --bench and --script are required\n";
    return 2;
  }
  auto want = [&](const char* part) {
    return only.empty() || std::find(only.begin(), only.end(), part) != only.end();
  };
  Bench b(a);
  if (!a.window) b.NoteLine("no display: the window figures were skipped");
  if (want("frame")) b.FrameCost();
  if (want("cold")) {
    b.LoadFloor();
    if (a.window) b.ColdStart(true);
    b.ColdStart(false);
  }
  if (want("memory")) {
    if (a.window) b.Memory(true);
    b.Memory(false);
  }
  if (want("frames")) {
    if (a.window)
      b.FrameTimes();
    else
      b.NoteLine("no display: the window frame times were skipped");
  }
  if (want("sim")) b.Simulator();
  return b.Print();
}
