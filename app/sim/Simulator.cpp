// The simulate command: the plan of sessions and players, the worker processes,
// the merge and the report.
#include "app/sim/Simulator.h"

#include <fmt/format.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define FACEDROP_SIM_LEAK_CHECK 1
#endif
#endif

#include "app/sim/AssetCache.h"
#include "app/sim/HtmlReport.h"
#include "engine/core/Random.h"
#include "sandbox/remoteconfig/RemoteConfig.h"

namespace facedrop_app::sim {
namespace fs = std::filesystem;
// Has to differ from 0 and 3, the other statuses a worker exits with, so that Run can tell a leak
// from a result file that could not be written.
constexpr int kLeakStatus = 23;  // a worker whose leak check found leaks (sanitizer builds)

// Writes a session in full, for the worker files and for the shard section alike. SessionFromJson
// reads the same keys back, so a field added to one of the two has to be added to the other, or it
// is lost between processes.
nlohmann::json ToJson(const SessionResult &r) {
  nlohmann::json ads = nlohmann::json::object();
  for (const auto &[k, a] : r.ads)
    ads[k] = {{"requested", a.requested},
              {"shown", a.shown},
              {"failed", a.failed},
              {"loadErrors", a.loadErrors},
              {"revenue", a.revenue}};
  return {{"index", r.index},
          {"seed", r.seed},
          {"returning", r.returning},
          {"history", r.history},
          {"launchCount", r.launchCount},
          {"stagesPlayed", r.stagesPlayed},
          {"stagesWon", r.stagesWon},
          {"interstitialsShown", r.interstitialsShown},
          {"revenue", r.revenue},
          {"sessionSeconds", r.sessionSeconds},
          {"overlaySeconds", r.overlaySeconds},
          {"analyticsEvents", r.analyticsEvents},
          {"frames", r.frames},
          {"worker", r.worker},
          {"residentKB", r.residentKB},
          {"ads", ads},
          {"violations", r.violations},
          {"player", r.player},
          {"day", r.day},
          {"fullscreenAds", r.fullscreenAds},
          {"ended", r.ended},
          {"returnsNextDay", r.returnsNextDay},
          {"arms", r.arms},
          {"timeline", r.timeline}};
}

// The inverse of ToJson. A key read with at() throws when it is missing; Merge catches that and
// reports the file as incomplete.
SessionResult SessionFromJson(const nlohmann::json &j) {
  SessionResult r;
  r.index = j.at("index");
  r.seed = j.at("seed");
  r.returning = j.at("returning");
  r.history = j.at("history").get<std::vector<uint64_t>>();
  r.launchCount = j.at("launchCount");
  r.stagesPlayed = j.at("stagesPlayed");
  r.stagesWon = j.at("stagesWon");
  r.interstitialsShown = j.at("interstitialsShown");
  r.revenue = j.at("revenue");
  r.sessionSeconds = j.at("sessionSeconds");
  r.overlaySeconds = j.at("overlaySeconds");
  r.analyticsEvents = j.at("analyticsEvents");
  r.frames = j.at("frames");
  // These two may be missing from the input. They feed nothing but the memory figures of the
  // report, so 0 does no harm to the rest.
  r.worker = j.value("worker", 0);
  r.residentKB = j.value("residentKB", 0L);
  // The braces fill the counts by position, so their order has to follow the order of the members
  // of AdCounts.
  for (const auto &[k, a] : j.at("ads").items())
    r.ads[k] = {a.at("requested"), a.at("shown"), a.at("failed"), a.at("loadErrors"), a.at("revenue")};
  r.violations = j.at("violations").get<std::vector<std::string>>();
  r.player = j.at("player");
  r.day = j.at("day");
  r.fullscreenAds = j.at("fullscreenAds");
  r.ended = j.at("ended");
  r.returnsNextDay = j.at("returnsNextDay");
  r.arms = j.at("arms").get<std::map<std::string, std::string>>();
  r.timeline = j.at("timeline");
  return r;
}

namespace {

// One session of the plan, which stands for the first day; RunPlanned adds any later days itself.
// The player number also decides the shard, the worker process and the data folder.
struct Planned {
  int index = 0;
  uint64_t seed = 0;
  int player = 0;
  std::vector<uint64_t> history;  // earlier sessions of the player (seeds), oldest first
};

// A bit mixer: the addition, the xor-shifts and the multiplications by odd numbers can each be
// undone, so different inputs give different 64-bit results. Neighbouring inputs such as seed + 1
// and seed + 2 come out unrelated. The callers cut the result to 48 bits, which gives up the
// guarantee that no two are equal.
uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Session 0 has the run's seed, so `--seed X --sessions 1` replays a session
// whose seed is X.
std::vector<Planned> Plan(const Settings &s) {
  std::vector<Planned> plan;
  // Indexed by player number; each entry collects the seeds planned for that player so far.
  std::vector<std::vector<uint64_t>> players;
  // The run's seed alone feeds this generator, so the same settings give the same plan. Shards
  // rely on that: each one builds the whole plan for itself and keeps its part.
  engine::Rng rng(s.seed, engine::Rng::StreamOf("sim.plan"));
  for (int i = 0; i < s.sessions; ++i) {
    Planned p;
    p.index = i;
    // The & binds tighter than ?:, so session 0 keeps its seed unmasked, as a replay needs, and
    // the mask holds the other seeds below 2^48.
    p.seed = i == 0 ? s.seed : SplitMix(s.seed + static_cast<uint64_t>(i)) & 0xFFFFFFFFFFFFull;
    // The test of i comes first, so session 0 takes no number from the generator and starts a
    // player of its own.
    const bool returning = i > 0 && rng.Value() < s.returning;
    // A history in the settings goes to session 0. No player exists yet at this point, so the
    // pushed entry gets number 0.
    if (i == 0 && !s.history.empty()) {
      players.push_back(s.history);
      p.player = 0;
    } else if (returning && !players.empty()) {
      p.player = rng.Range(0, static_cast<int>(players.size()));
    } else {
      // The size before the insertion is the new player's index, so the numbers run from 0 without
      // gaps.
      p.player = static_cast<int>(players.size());
      players.emplace_back();
    }
    // Copied before the session's own seed is added. If a player's sessions have seeds A, B and C,
    // their histories are empty, A, and A B.
    p.history = players[static_cast<size_t>(p.player)];
    players[static_cast<size_t>(p.player)].push_back(p.seed);
    plan.push_back(std::move(p));
  }
  return plan;
}

// The resident set of this process, from /proc (0 where it cannot be read).
long ResidentKB() {
  // The value follows the six characters of the label, in kilobytes; atol skips the blanks before
  // the number and stops at the unit after it.
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// User and system time of this process, all threads together. RUSAGE_SELF leaves out child
// processes, which is why each worker measures itself and hands the figure over in its result
// file.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec) + u.ru_utime.tv_usec / 1e6 + double(u.ru_stime.tv_sec) +
         u.ru_stime.tv_usec / 1e6;
}

// Plays the planned sessions of one worker in index order; each player's folder
// lives under `root`.
std::vector<SessionResult> RunPlanned(const Settings &s, const std::vector<Planned> &mine,
                                      const fs::path &root, int worker,
                                      const std::function<void()> &sessionDone) {
  // The later days of a session directly follow its first, so with several days the indexes in
  // here do not ascend. Run sorts the results of all workers afterwards.
  std::vector<SessionResult> out;
  // What each player's folder has really played, oldest first: the days played in between make it longer
  // than the plan's history.
  std::map<int, std::vector<uint64_t>> played;
  // All sessions of a player have to be in this list, in plan order, because each one continues
  // from the data folder that the one before left behind.
  for (const Planned &p : mine) {
    const fs::path dir = root / fmt::format("player{}", p.player);
    // The plan's history is copied at the first session of a player in this process. At later ones
    // try_emplace leaves the entry alone, so it keeps the days played in between. The name history
    // stands for an iterator here, hence the arrow below.
    auto [history, fresh] = played.try_emplace(p.player, p.history);
    // The first planned session of a player has an empty history unless the settings gave one to
    // session 0, so earlier sessions are played here just for such a replay.
    if (fresh) {
      fs::create_directories(dir);
      // A replayed player's earlier sessions rebuild its data folder; they are
      // not reported.
      for (uint64_t h : p.history) RunSession(s, -1, h, dir.string());
    }
    // Each further day adds the number of planned sessions. With 100 sessions, session 7 has index
    // 7 on day 1, 107 on day 2 and 207 on day 3. The number is that of the whole run even in a
    // shard, so no index occurs twice across shards.
    int index = p.index;
    uint64_t seed = p.seed;
    // Runs at least once and ends when the player does not come back or when the last day of the
    // settings has been played.
    for (int day = 1;; ++day) {
      SessionResult r = RunSession(s, index, seed, dir.string());
      // Taken before this session's seed joins the list, so the history holds what came before
      // this session and not the session itself.
      r.returning = !history->second.empty();
      r.history = history->second;
      r.player = p.player;
      r.day = day;
      r.worker = worker;
      r.residentKB = ResidentKB();
      // The decision has a generator of its own, seeded by the session. It therefore does not
      // depend on how the sessions are spread over workers or on how many numbers the session
      // itself drew.
      engine::Rng back(seed, engine::Rng::StreamOf("sim.return"));
      r.returnsNextDay = back.Value() < s.patience.Return(r.fullscreenAds);
      history->second.push_back(seed);
      // Recorded in the result even on the last day, when nobody plays on, so the day-1 return
      // share also works in a run of one day. The flag is saved here because the next line moves
      // the result away.
      const bool again = r.returnsNextDay && day < s.days;
      out.push_back(std::move(r));
      if (!again) break;
      // The next day: its own seed, after the first days of every planned session.
      index += s.sessions;
      // Each day's seed comes from that of the day before, so a session's days form a chain that
      // its first seed fixes. The constant fills bits 32 to 47 and the day the lowest bits, so the
      // two do not overlap.
      seed = SplitMix(seed ^ (0xDA7Eull << 32 | static_cast<uint64_t>(day))) & 0xFFFFFFFFFFFFull;
    }
    // Called once per planned session, after all its days. Progress therefore counts towards the
    // size of the plan and not towards the number of results.
    sessionDone();
  }
  return out;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(q * double(v.size())));
  return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// Builds the command that plays this one session again. With one session, Plan gives session 0 the
// seed and the history named here, and RunPlanned first replays that history. Merge calls this
// through Report with settings read from a shard file, so a setting used here also has to be in
// ShardSection and SettingsFromShard.
std::string ReplayLine(const Settings &s, const SessionResult &r) {
  std::string line = fmt::format("facedrop simulate --sessions 1 --seed {}", r.seed);
  if (!r.history.empty()) {
    line += " --history ";
    for (size_t i = 0; i < r.history.size(); ++i) line += (i ? "," : "") + std::to_string(r.history[i]);
  }
  if (s.minutes)
    line += fmt::format(" --minutes {}", *s.minutes);
  else
    line += fmt::format(" --stages {}", s.stages);
  line += fmt::format(" --skill {}", s.skill);
  if (!s.sandbox.empty()) line += " --sandbox " + s.sandbox;
  if (!s.remoteConfig.empty()) line += " --remote-config " + s.remoteConfig;
  if (!s.players.empty()) line += " --players " + s.players;
  // Comes from PreparePatience with a blank before each option, and is empty when there are no
  // overrides.
  line += s.patienceArgs;
  return line;
}

// Players over the days: who came back, what each brought in, why sessions ended.
nlohmann::ordered_json PlayersReport(const Settings &s, const std::vector<SessionResult> &sessions) {
  // Gets an entry for each player, even one who brought in nothing, so its size is the number of
  // players.
  std::map<int, double> revenue;
  std::map<int, int> count;
  int firstDays = 0, returned = 0;
  std::map<std::string, int> ended;
  // Preset to 0 so that a reason no session ended with is still reported. A new reason has to be
  // added to this list and to the same list below, which fixes the order in the report.
  for (const char *why : {"played out", "after an ad", "after a loss", "had enough"}) ended[why] = 0;
  for (const auto &r : sessions) {
    revenue[r.player] += r.revenue;
    ++count[r.player];
    ++ended[r.ended];
    // The share is taken over first days, not over players: a player with three planned sessions
    // counts three times.
    if (r.day == 1) {
      ++firstDays;
      returned += r.returnsNextDay;
    }
  }
  std::vector<double> perPlayer;
  double total = 0;
  for (const auto &[player, usd] : revenue) {
    perPlayer.push_back(usd);
    total += usd;
  }
  // At least 1, so a report without sessions divides by 1 and shows zeros.
  const double players = std::max<double>(1, double(revenue.size()));
  nlohmann::ordered_json ends = nlohmann::ordered_json::object();
  for (const char *why : {"played out", "after an ad", "after a loss", "had enough"}) ends[why] = ended[why];
  return {
      {"count", revenue.size()},
      {"days", s.days},
      {"sessionsPerPlayer", double(sessions.size()) / players},
      {"day1ReturnShare", firstDays > 0 ? double(returned) / firstDays : 0},
      {"revenuePerPlayer",
       {{"mean", total / players}, {"p50", Percentile(perPlayer, 0.5)}, {"p90", Percentile(perPlayer, 0.9)}}},
      {"sessionEnds", ends},
      {"patience", s.patience.ToJson()}};
}

// A mean with its 95 % confidence interval (normal approximation; a share is the mean of 0/1 values).
struct Estimate {
  // Stays 0 for fewer than two values, where no spread can be measured; n tells such an interval
  // from a truly narrow one.
  double mean = 0, half = 0;  // the interval is mean ± half
  size_t n = 0;
  double variance = 0;  // of the mean
};
// For the values 1 and 3 the mean is 2, the squares sum to 2, the sample variance is 2 / 1 = 2,
// the variance of the mean is 2 / 2 = 1 and the half width is about 1.96. No values give an
// estimate of zeros with n = 0.
Estimate Estimated(const std::vector<double> &v) {
  Estimate e;
  e.n = v.size();
  if (v.empty()) return e;
  for (double x : v) e.mean += x;
  e.mean /= double(v.size());
  double ss = 0;
  for (double x : v) ss += (x - e.mean) * (x - e.mean);
  // Divides by n - 1, as the mean comes from the same values. A single value would divide by 0, so
  // it gets a variance of 0.
  const double sampleVar = v.size() > 1 ? ss / double(v.size() - 1) : 0;
  e.variance = sampleVar / double(v.size());
  e.half = 1.959964 * std::sqrt(e.variance);
  return e;
}

// Every metric per arm of each experiment with its interval, and each arm against the first (the control):
// the difference of the means with its interval (Welch); significant when the interval leaves out 0.
// Sessions are the unit of the session metrics, players of the player metrics.
nlohmann::ordered_json ExperimentsReport(const Settings &s, const std::vector<SessionResult> &sessions) {
  using OJ = nlohmann::ordered_json;
  const auto &arms = s.experiments;
  // How one number is taken from a session. A value that is not a number means that the session
  // has no say in the metric, and it is then left out instead of counting as 0.
  struct Metric {
    const char *name;
    bool perPlayer;
    std::function<double(const SessionResult &)> value;
  };
  // The names become keys of the report and also link the estimates of an arm to those of the
  // control.
  const std::vector<Metric> metrics = {
      {"revenuePerPlayer", true, [](const SessionResult &r) { return r.revenue; }},
      {"revenuePerSession", false, [](const SessionResult &r) { return r.revenue; }},
      {"stagesPerSession", false, [](const SessionResult &r) { return double(r.stagesPlayed); }},
      {"sessionMinutes", false, [](const SessionResult &r) { return r.sessionSeconds / 60; }},
      {"interstitialsPer10Minutes", false,
       [](const SessionResult &r) {
         // Scaled to ten minutes: 3 interstitials in 900 seconds give 2. A session without length
         // counts as 0 instead of dividing by 0.
         return r.sessionSeconds > 0 ? r.interstitialsShown * 600.0 / r.sessionSeconds : 0.0;
       }},
      {"fullscreenAdsPerSession", false, [](const SessionResult &r) { return double(r.fullscreenAds); }},
      {"day1ReturnShare", false,
       [](const SessionResult &r) { return r.day == 1 ? double(r.returnsNextDay) : std::nan(""); }},
  };
  OJ out = OJ::array();
  for (const auto &[experiment, names] : arms) {
    // An experiment without arms has no control; front() below needs at least one name.
    if (names.empty()) continue;
    std::map<std::string, std::map<std::string, Estimate>> est;
    std::map<std::string, std::pair<size_t, size_t>> counts;  // arm -> players, sessions
    for (const auto &arm : names) {
      std::map<int, double> perPlayer;
      size_t n = 0;
      std::map<std::string, std::vector<double>> values;
      for (const auto &r : sessions) {
        auto it = r.arms.find(experiment);
        // A session that was not in this experiment, or was in another arm, adds nothing to the
        // arm's figures.
        if (it == r.arms.end() || it->second != arm) continue;
        ++n;
        for (const auto &m : metrics) {
          if (m.perPlayer) {
            // Summed over the player's sessions in this arm, because the player is the unit here.
            // The sums have no metric in their key and are stored as revenuePerPlayer below, so
            // this holds for one per-player metric; a second would mix into the same sums.
            perPlayer[r.player] += m.value(r);
            continue;
          }
          const double v = m.value(r);
          // Second and later days drop out of day1ReturnShare this way, so its n can be smaller
          // than the arm's number of sessions.
          if (!std::isnan(v)) values[m.name].push_back(v);
        }
      }
      std::vector<double> players;
      for (auto &[p, usd] : perPlayer) players.push_back(usd);
      values["revenuePerPlayer"] = players;
      counts[arm] = {perPlayer.size(), n};
      // The lookup creates an empty list for a metric without values, so each arm has an estimate
      // for each metric and the loops below need no check.
      for (const auto &m : metrics) est[arm][m.name] = Estimated(values[m.name]);
    }
    const std::string &control = names.front();
    OJ armRows = OJ::array(), diffs = OJ::array();
    for (const auto &arm : names) {
      OJ ms = OJ::object();
      for (const auto &m : metrics) {
        const Estimate &e = est[arm][m.name];
        ms[m.name] = {{"mean", e.mean}, {"low", e.mean - e.half}, {"high", e.mean + e.half}, {"n", e.n}};
      }
      armRows.push_back(
          {{"name", arm}, {"players", counts[arm].first}, {"sessions", counts[arm].second}, {"metrics", ms}});
      // The control gets its row of metrics above but no differences, as it would be compared with
      // itself.
      if (arm == control) continue;
      for (const auto &m : metrics) {
        const Estimate &a = est[arm][m.name], &c = est[control][m.name];
        // The variances of the two means add up without being pooled, so the arms may differ in
        // size and spread. With means 3 and 2 and variances 0.04 and 0.05, the half width is 1.96
        // * 0.3 = 0.59 and the interval runs from 0.41 to 1.59; it leaves out 0, so the difference
        // is significant.
        const double d = a.mean - c.mean, half = 1.959964 * std::sqrt(a.variance + c.variance);
        // Both arms need two values or more. With a single value the variance is 0, and the
        // smallest difference would pass as significant.
        const bool significant = a.n > 1 && c.n > 1 && (d - half > 0 || d + half < 0);
        diffs.push_back({{"arm", arm},
                         {"metric", m.name},
                         {"difference", d},
                         {"low", d - half},
                         {"high", d + half},
                         {"significant", significant}});
      }
    }
    out.push_back({{"name", experiment}, {"control", control}, {"arms", armRows}, {"differences", diffs}});
  }
  return out;
}

// The session whose revenue is the median of the first sessions (those that keep a timeline), with what its
// player saw.
nlohmann::ordered_json TypicalSession(const std::vector<SessionResult> &sessions) {
  // Pointers into the caller's vector, which spare copying the timelines; they hold as long as
  // that vector is left unchanged.
  std::vector<const SessionResult *> kept;
  for (const auto &r : sessions)
    if (r.index < kTimelineSessions) kept.push_back(&r);
  // Becomes null in the report, for instance for a shard that played none of the first sessions.
  if (kept.empty()) return nullptr;
  // Stable, so sessions of equal revenue stay in index order and the same run shows the same
  // session each time.
  std::stable_sort(kept.begin(), kept.end(), [](auto *a, auto *b) { return a->revenue < b->revenue; });
  // The lower middle for an even number, so that it is a session that was really played: of 10
  // kept sessions it is the fifth smallest.
  const SessionResult &r = *kept[(kept.size() - 1) / 2];
  return {{"index", r.index},
          {"seed", r.seed},
          {"revenue", r.revenue},
          {"minutes", r.sessionSeconds / 60},
          {"stagesPlayed", r.stagesPlayed},
          {"ended", r.ended},
          {"timeline", nlohmann::ordered_json::parse(r.timeline.dump())}};
}

// What a shard file carries besides its report: the run it belongs to (what the merged report needs of
// the settings) and its sessions in full.
nlohmann::ordered_json ShardSection(const Settings &s, int k, int n,
                                    const std::vector<SessionResult> &results, double cpu, double wall) {
  // Merge compares this object as a whole to see whether shards belong together. Everything in it
  // has to be the same for all shards of a run, the number of jobs included, so the shard's own
  // number and times stay outside.
  nlohmann::ordered_json run = {{"sessions", s.sessions},
                                {"seed", s.seed},
                                {"stages", s.stages},
                                {"skill", s.skill},
                                {"returning", s.returning},
                                {"days", s.days},
                                {"sandbox", s.sandbox},
                                {"remoteConfig", s.remoteConfig},
                                {"players", s.players},
                                {"patienceArgs", s.patienceArgs},
                                {"patience", s.patience.ToJson()},
                                {"experiments", s.experiments},
                                {"jobs", s.jobs}};
  // Left out when not set; SettingsFromShard takes the missing key as no limit in minutes.
  if (s.minutes) run["minutes"] = *s.minutes;
  nlohmann::json list = nlohmann::json::array();
  for (const auto &r : results) list.push_back(ToJson(r));
  // The text form carries the list from json to ordered_json, the type of the report.
  const auto sessions = nlohmann::ordered_json::parse(list.dump());
  return {{"shard", k},          {"of", n}, {"run", run}, {"cpuSeconds", cpu}, {"wallSeconds", wall},
          {"sessions", sessions}};
}

// Restores what ShardSection wrote and leaves the other settings at their defaults, which is
// enough for Report since no session is played in a merge. A missing key throws, and Merge catches
// it.
Settings SettingsFromShard(const nlohmann::json &run) {
  Settings s;
  s.sessions = run.at("sessions");
  s.seed = run.at("seed");
  s.stages = run.at("stages");
  s.skill = run.at("skill");
  s.returning = run.at("returning");
  s.days = run.at("days");
  s.sandbox = run.at("sandbox");
  s.remoteConfig = run.at("remoteConfig");
  s.players = run.at("players");
  s.patienceArgs = run.at("patienceArgs");
  s.jobs = run.at("jobs");
  if (run.contains("minutes")) s.minutes = run.at("minutes").get<double>();
  const auto &p = run.at("patience");
  // Filled by position, so the order of the keys has to follow the order of the members of
  // Patience.
  s.patience = {p.at("leaveAfterAd"),   p.at("leaveGrowthPerAd"), p.at("adWindowMinutes"),
                p.at("leaveAfterLoss"), p.at("leavePerMinute"),   p.at("returnNextDay"),
                p.at("returnDropPerAd")};
  s.experiments = run.at("experiments").get<std::vector<std::pair<std::string, std::vector<std::string>>>>();
  return s;
}

// The table, the JSON file and the failures of a report; the exit status.
int Finish(const nlohmann::ordered_json &report, const std::string &json, const std::string &html,
           const std::string &extraLine, std::ostream &out, std::ostream &err) {
  // 0 when all went well, 1 when a session broke an invariant, 2 when a file could not be written.
  // Where both happen, 2 wins.
  int status = 0;
  PrintTable(report, out);
  out << extraLine;
  if (!html.empty()) {
    std::ofstream f(html);
    f << HtmlReport(report);
    // Checked after the write, so a file that did not open is noticed here as well: the output
    // then fails and leaves the stream in its error state.
    if (!f) {
      err << "facedrop simulate: cannot write " << html << "\n";
      status = 2;
    }
  }
  if (!json.empty()) {
    std::ofstream f(json);
    f << report.dump(2) << "\n";
    if (!f) {
      err << "facedrop simulate: cannot write " << json << "\n";
      status = 2;
    }
  }
  // The failures go to the error stream with their replay command, so they can be seen even when
  // the table is redirected.
  for (const auto &fail : report["invariants"]["failures"]) {
    err << fmt::format("FAILED session {} (seed {}):\n", fail["index"].get<int>(),
                       fail["seed"].get<uint64_t>());
    for (const auto &v : fail["violations"]) err << "  " << v.get<std::string>() << "\n";
    err << "  replay: " << fail["replay"].get<std::string>() << "\n";
    status = std::max(status, 1);
  }
  return status;
}

}  // namespace

// Turns the sessions into the one document that the table, the JSON file and the HTML page are
// made from. Expects the sessions in index order: the memory figures take the first and last of
// each worker from it. Merge calls it with the sessions of all shards, so whatever it needs has to
// travel through ToJson.
nlohmann::ordered_json Report(const Settings &s, const std::vector<SessionResult> &sessions,
                              double cpuSeconds, double wallSeconds) {
  using OJ = nlohmann::ordered_json;
  // Used as the divisor of the means; at least 1, so an empty run gives zeros.
  const double n = std::max<double>(1, double(sessions.size()));
  double played = 0, won = 0, seconds = 0, overlay = 0, events = 0, inters = 0, frames = 0;
  int returning = 0;
  std::vector<double> revenue;
  std::map<std::string, AdCounts> ads;
  OJ failures = OJ::array(), perSession = OJ::array();
  for (const auto &r : sessions) {
    played += r.stagesPlayed;
    won += r.stagesWon;
    seconds += r.sessionSeconds;
    overlay += r.overlaySeconds;
    events += r.analyticsEvents;
    inters += r.interstitialsShown;
    frames += double(r.frames);
    returning += r.returning;
    revenue.push_back(r.revenue);
    for (const auto &[k, a] : r.ads) {
      // The key holds format and placement together, and the first use of a key starts from zero
      // counts.
      AdCounts &t = ads[k];
      t.requested += a.requested;
      t.shown += a.shown;
      t.failed += a.failed;
      t.loadErrors += a.loadErrors;
      t.revenue += a.revenue;
    }
    perSession.push_back({{"index", r.index},
                          {"seed", r.seed},
                          {"returning", r.returning},
                          {"launchCount", r.launchCount},
                          {"stagesPlayed", r.stagesPlayed},
                          {"stagesWon", r.stagesWon},
                          {"revenue", r.revenue},
                          {"analyticsEvents", r.analyticsEvents},
                          {"minutes", r.sessionSeconds / 60},
                          {"player", r.player},
                          {"day", r.day},
                          {"fullscreenAds", r.fullscreenAds},
                          {"ended", r.ended},
                          {"returnsNextDay", r.returnsNextDay},
                          {"arms", r.arms}});
    // A session counts as failed when it brought at least one violation, however many there are.
    if (!r.violations.empty())
      failures.push_back(
          {{"index", r.index}, {"seed", r.seed}, {"replay", ReplayLine(s, r)}, {"violations", r.violations}});
  }
  OJ adRows = OJ::array();
  for (const auto &[k, a] : ads) {
    // Cuts at the first blank, so a placement may contain blanks itself: the key "a b c" gives
    // format "a" and placement "b c".
    const size_t sp = k.find(' ');
    adRows.push_back({{"format", k.substr(0, sp)},
                      {"placement", k.substr(sp + 1)},
                      {"requested", a.requested},
                      {"shown", a.shown},
                      {"failed", a.failed},
                      {"loadErrors", a.loadErrors},
                      {"revenue", a.revenue}});
  }
  double revenueTotal = 0;
  for (double v : revenue) revenueTotal += v;
  // Resident size of each worker after its first and its last session: a leak shows as growth.
  std::map<int, std::pair<long, long>> resident;  // worker -> (first, last), sessions in index order
  long residentMax = 0;
  OJ series = OJ::array();  // [session index, worker, resident KB]
  for (const auto &r : sessions) {
    series.push_back({r.index, r.worker, r.residentKB});
    // The first result of a worker sets both ends of the pair, and later ones move the second. A
    // worker with one session thus shows no growth.
    auto [it, fresh] = resident.try_emplace(r.worker, r.residentKB, r.residentKB);
    if (!fresh) it->second.second = r.residentKB;
    residentMax = std::max(residentMax, r.residentKB);
  }
  double firstMB = 0, lastMB = 0;
  for (const auto &[w, fl] : resident) {
    firstMB += double(fl.first) / 1024;
    lastMB += double(fl.second) / 1024;
  }
  // The mean over the workers, not their sum; without workers both values stay 0.
  if (!resident.empty()) {
    firstMB /= double(resident.size());
    lastMB /= double(resident.size());
  }
  OJ report;
  report["sessions"] = sessions.size();
  report["returningSessions"] = returning;
  report["stagesPerSession"] = {{"played", played / n}, {"won", won / n}};
  report["winRate"] = played > 0 ? won / played : 0;
  report["sessionMinutes"] = seconds / n / 60;
  report["ads"] = adRows;
  // The rate of the whole run, so long sessions weigh more than in the metric of the same name in
  // ExperimentsReport, which averages the rates of sessions. Two interstitials in 600 seconds and
  // two in 1800 give 4 / 4 = 1 here, but (2 + 0.67) / 2 = 1.33 there.
  report["interstitialsPer10Minutes"] = seconds > 0 ? inters / (seconds / 600) : 0;
  report["revenuePerSession"] = {{"mean", revenueTotal / n},
                                 {"p50", Percentile(revenue, 0.5)},
                                 {"p90", Percentile(revenue, 0.9)},
                                 {"p99", Percentile(revenue, 0.99)},
                                 {"max", Percentile(revenue, 1.0)}};
  report["overlaySecondsPerSession"] = overlay / n;
  report["analyticsEventsPerSession"] = events / n;
  // The list of checks is text for the reader. The verdict comes from the violations that the
  // sessions brought along.
  report["invariants"] = {
      {"checked",
       {"every interstitial continuation ran exactly once",
        "every accepted rewarded callback ran exactly once",
        "no screen stuck longer than the time-outs allow", "no error lines but those the profile expects"}},
      {"failedSessions", failures.size()},
      {"failures", failures}};
  report["players"] = PlayersReport(s, sessions);
  report["experiments"] = ExperimentsReport(s, sessions);
  report["typicalSession"] = TypicalSession(sessions);
  report["perSession"] = perSession;
  // CPU time is the sum over the workers, wall time is what passed outside. 200 sessions with 40
  // CPU seconds in 10 seconds of wall time give 5 per second per core and 20 per second in all.
  report["performance"] = {
      {"jobs", s.jobs},
      {"cpuSeconds", cpuSeconds},
      {"wallSeconds", wallSeconds},
      {"frames", frames},
      {"sessionsPerSecondPerCore", cpuSeconds > 0 ? double(sessions.size()) / cpuSeconds : 0},
      {"sessionsPerSecond", wallSeconds > 0 ? double(sessions.size()) / wallSeconds : 0},
      {"microsecondsPerFrame", frames > 0 ? cpuSeconds * 1e6 / frames : 0},
      {"residentMB",
       {{"afterFirstSession", firstMB},
        {"afterLastSession", lastMB},
        {"max", double(residentMax) / 1024},
        {"bySession", series}}}};
  return report;
}

// Reads everything from the report and computes nothing anew, so a key renamed in Report has to be
// renamed here too. The report is const, and looking up a missing key in a const document is not
// allowed.
void PrintTable(const nlohmann::ordered_json &j, std::ostream &out) {
  out << fmt::format("sessions                      {} ({} returning)\n", j["sessions"].get<int>(),
                     j["returningSessions"].get<int>());
  out << fmt::format(
      "stages per session            {:.2f} played, {:.2f} won "
      "(win rate {:.1f} %)\n",
      j["stagesPerSession"]["played"].get<double>(), j["stagesPerSession"]["won"].get<double>(),
      100 * j["winRate"].get<double>());
  out << fmt::format("session length                {:.2f} min\n", j["sessionMinutes"].get<double>());
  out << fmt::format("interstitials per 10 min      {:.2f}\n", j["interstitialsPer10Minutes"].get<double>());
  const auto &rv = j["revenuePerSession"];
  out << fmt::format(
      "revenue per session (USD)     mean {:.5f}  p50 {:.5f}  "
      "p90 {:.5f}  p99 {:.5f}  max {:.5f}\n",
      rv["mean"].get<double>(), rv["p50"].get<double>(), rv["p90"].get<double>(), rv["p99"].get<double>(),
      rv["max"].get<double>());
  out << fmt::format("ad loading overlay            {:.2f} s per session\n",
                     j["overlaySecondsPerSession"].get<double>());
  out << fmt::format("analytics events per session  {:.1f}\n", j["analyticsEventsPerSession"].get<double>());
  const auto &pl = j["players"];
  out << fmt::format(
      "players                       {} over {} day(s), {:.2f} sessions each, day-1 return {:.1f} %\n",
      pl["count"].get<int>(), pl["days"].get<int>(), pl["sessionsPerPlayer"].get<double>(),
      100 * pl["day1ReturnShare"].get<double>());
  out << fmt::format("revenue per player (USD)      mean {:.5f}  p50 {:.5f}  p90 {:.5f}\n",
                     pl["revenuePerPlayer"]["mean"].get<double>(),
                     pl["revenuePerPlayer"]["p50"].get<double>(),
                     pl["revenuePerPlayer"]["p90"].get<double>());
  std::string ends;
  for (const auto &[why, n] : pl["sessionEnds"].items())
    ends += fmt::format("{}{} {}", ends.empty() ? "" : ", ", why, n.get<int>());
  out << "sessions ended                " << ends << "\n";
  for (const auto &x : j["experiments"]) {
    out << fmt::format("\nexperiment {} (control {}; 95 % intervals; * = differs from the control)\n",
                       x["name"].get<std::string>(), x["control"].get<std::string>());
    for (const auto &arm : x["arms"]) {
      out << fmt::format("  {:<27} {} players, {} sessions\n", arm["name"].get<std::string>(),
                         arm["players"].get<int>(), arm["sessions"].get<int>());
      for (const auto &[metric, m] : arm["metrics"].items()) {
        std::string line =
            fmt::format("    {:<26} {:>10.4f} [{:.4f}, {:.4f}]", metric, m["mean"].get<double>(),
                        m["low"].get<double>(), m["high"].get<double>());
        // Finds the row of this arm and metric among the differences. The control has none, so its
        // lines end after the interval.
        for (const auto &d : x["differences"])
          if (d["arm"] == arm["name"] && d["metric"] == metric)
            line += fmt::format("   {:+.4f} [{:+.4f}, {:+.4f}]{}", d["difference"].get<double>(),
                                d["low"].get<double>(), d["high"].get<double>(),
                                d["significant"].get<bool>() ? " *" : "");
        out << line << "\n";
      }
    }
  }
  out << "\nads by format and placement\n";
  out << fmt::format("  {:<13} {:<28} {:>9} {:>7} {:>7} {:>10} {:>11}\n", "format", "placement", "requested",
                     "shown", "failed", "loadErrors", "revenue");
  for (const auto &a : j["ads"])
    out << fmt::format("  {:<13} {:<28} {:>9} {:>7} {:>7} {:>10} {:>11.5f}\n", a["format"].get<std::string>(),
                       a["placement"].get<std::string>(), a["requested"].get<int>(), a["shown"].get<int>(),
                       a["failed"].get<int>(), a["loadErrors"].get<int>(), a["revenue"].get<double>());
  const auto &inv = j["invariants"];
  out << fmt::format("\ninvariants                    {}\n",
                     inv["failedSessions"].get<int>() == 0
                         ? std::string("held in every session")
                         : fmt::format("FAILED in {} session(s)", inv["failedSessions"].get<int>()));
  for (const auto &c : inv["checked"]) out << "  - " << c.get<std::string>() << "\n";
  const auto &p = j["performance"];
  out << fmt::format(
      "\nspeed                         {:.1f} sessions/s per "
      "core ({:.1f} µs per frame, {} job(s), "
      "{:.1f} sessions/s wall)\n",
      p["sessionsPerSecondPerCore"].get<double>(), p["microsecondsPerFrame"].get<double>(),
      p["jobs"].get<int>(), p["sessionsPerSecond"].get<double>());
  const auto &m = p["residentMB"];
  out << fmt::format(
      "resident memory per worker    {:.1f} MB after its first session, {:.1f} MB after its last "
      "(max {:.1f} MB)\n",
      m["afterFirstSession"].get<double>(), m["afterLastSession"].get<double>(), m["max"].get<double>());
}

// Sessions done of the total on standard error, so a long run is not silent: a live line on a terminal,
// a line every `every` seconds otherwise (logs keep a trace without a line per session).
class Progress {
 public:
  // The clock for the first line starts here, so a run shorter than one interval prints nothing
  // until Finish.
  Progress(std::ostream &err, int total, double every, bool live)
      : _err(err), _total(total), _every(every), _live(live), _start(Clock::now()), _last(_start) {}

  // May be called as often as the caller likes: it prints when the interval has passed and the
  // count has changed. An unchanged count leaves the time of the last print alone, so after a long
  // session the next change shows at once.
  void Update(int done) {
    const auto now = Clock::now();
    if (Seconds(now - _last) < (_live ? 0.25 : _every) || done == _shown) return;
    _last = now;
    Print(done, false);
  }
  // Skips the interval and the comparison, so the closing line with the total time comes out in
  // any case.
  void Finish(int done) { Print(done, true); }

 private:
  using Clock = std::chrono::steady_clock;
  static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
  void Print(int done, bool last) {
    _shown = done;
    const double wall = Seconds(Clock::now() - _start);
    // The speed since the start, from which the rest is estimated: 20 of 100 done in 10 seconds is
    // 2 per second, so 40 seconds are left. With nothing done yet there is no rate and the
    // estimate is left out.
    const double rate = wall > 0 ? done / wall : 0;
    std::string line = fmt::format("simulate: {}/{} sessions, {:.1f} sessions/s", done, _total, rate);
    if (last)
      line += fmt::format(", {:.1f} s in all", wall);
    else if (rate > 0)
      line += fmt::format(", {:.0f} s left", (_total - done) / rate);
    // Goes back to the start of the line and clears it, so a shorter text leaves no remains of a
    // longer one. The line break comes with the last print.
    if (_live)
      _err << "\r\033[K" << line << (last ? "\n" : "");
    else
      _err << line << "\n";
    // A live line has no line break, so without this it could stay in the buffer unseen.
    _err.flush();
  }
  std::ostream &_err;
  int _total;
  double _every;
  bool _live;
  // The constructor copies the first into the second, and members are initialised in the order of
  // declaration, so this order has to stay.
  Clock::time_point _start, _last;
  // No real count, so that a first update with 0 sessions done still counts as a change.
  int _shown = -1;
};

// The patience profile with the options over it; false (an error line out) when it cannot be read.
bool PreparePatience(Settings &s, std::ostream &err) {
  const auto profile = LoadPatience(s.players, err);
  if (!profile) return false;
  s.patience = *profile;
  // Rebuilt from the overrides below, so nothing that the settings brought along appears twice in
  // the replay line.
  s.patienceArgs.clear();
  // Ties each option to the member it sets. The names serve as keys of the overrides and again as
  // options in the replay line, so they have to match the command line exactly.
  const std::pair<const char *, double Patience::*> fields[] = {
      {"--leave-after-ad", &Patience::leaveAfterAd},
      {"--leave-growth-per-ad", &Patience::leaveGrowthPerAd},
      {"--leave-after-loss", &Patience::leaveAfterLoss},
      {"--leave-per-minute", &Patience::leavePerMinute},
      {"--return-next-day", &Patience::returnNextDay},
      {"--return-drop-per-ad", &Patience::returnDropPerAd}};
  for (const auto &[name, member] : fields)
    if (auto it = s.patienceOverrides.find(name); it != s.patienceOverrides.end()) {
      s.patience.*member = it->second;
      // The number is written in the shortest form that reads back as the same value, so a replay
      // gets exactly this patience.
      s.patienceArgs += fmt::format(" {} {}", name, it->second);
    }
  return true;
}

// Plans the run, plays it in this process or in forked workers, sorts the results and reports
// them. Returns 2 when the run cannot be set up or a file cannot be written, 1 when a session
// broke an invariant or a worker ended abnormally, and otherwise 0.
int Run(const Settings &settings, std::ostream &out, std::ostream &err) {
  // A copy, because the patience and the experiments are filled in before the sessions and the
  // report use them.
  Settings s = settings;
  if (!PreparePatience(s, err)) return 2;
  // The experiments of the served configuration, for the report (the sessions load the same document).
  sandbox::RemoteConfig::LoadServedDocument(s.remoteConfig);
  if (sandbox::RemoteConfig::RejectedExperiments() > 0) {
    err << "facedrop simulate: the served configuration has malformed experiments (said above)\n";
    return 2;
  }
  s.experiments = sandbox::RemoteConfig::Experiments();
  // Made for the whole run even in a shard; filtering comes after, so each session has the index,
  // seed and player it would have without shards.
  std::vector<Planned> plan = Plan(s);
  // A shardN of 0 stands for a run without shards and keeps the shard section out of the report
  // below.
  int shardK = 0, shardN = 0;
  if (!s.shard.empty()) {
    // A shard plays whole players (a returning session needs its player's folder): those whose number
    // leaves K - 1 over N. The plan is the whole run's, so the shards together are that run.
    std::sscanf(s.shard.c_str(), "%d/%d", &shardK, &shardN);
    // With shard 2/3 the players 1, 4, 7 and so on stay.
    std::erase_if(plan, [&](const Planned &p) { return p.player % shardN != shardK - 1; });
    if (s.json.empty()) {
      err << "facedrop simulate: --shard needs --json FILE, the shard's file for simulate merge\n";
      return 2;
    }
  }
  // Done before the fork, so that memory filled here is there in each worker without being filled
  // again.
  CacheAssetFiles();
  // Every screen reloads its music (about a megabyte): keep such blocks in the
  // heap for the next one instead of mapping fresh zeroed pages each time.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // The players' folders are scratch: in memory when the system offers it, so
  // that the stores' durable commits cost no disk flushes ($FACEDROP_SIM_TMP
  // chooses another place).
  fs::path scratch = fs::temp_directory_path();
  // Takes the errors of is_directory and of the final clean-up, which would otherwise throw.
  std::error_code ec;
  // A variable that is set but empty counts as not set.
  if (const char *env = std::getenv("FACEDROP_SIM_TMP"); env && *env)
    scratch = env;
  else if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
    scratch = "/dev/shm";
  // mkdtemp needs the six X at the end and replaces them in place, so the string holds the real
  // folder name after the call.
  std::string tmpl = (scratch / "facedrop-sim-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    err << "facedrop simulate: cannot create a temporary folder\n";
    return 2;
  }
  const fs::path root = tmpl;
  // No more workers than planned sessions, and at least one even when a shard's plan is empty: 8
  // jobs for 3 sessions become 3.
  const int jobs = std::max(1, std::min<int>(s.jobs, static_cast<int>(plan.size())));
  std::vector<std::vector<Planned>> work(static_cast<size_t>(jobs));
  // Spread by player, not by session. A player's sessions thus stay in one process and in plan
  // order, and no two processes write to the same folder.
  for (const Planned &p : plan) work[static_cast<size_t>(p.player % jobs)].push_back(p);

  const auto wall0 = std::chrono::steady_clock::now();
  std::vector<SessionResult> results;
  double cpu = 0;
  int status = 0;
  // Shared with the workers, which count their finished sessions into it.
  void *shared =
      mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  std::atomic<int> fallbackDone{0};
  // The mapping stays common to parent and children after a fork. If it could not be made, each
  // forked worker counts in its own copy of the fallback: the progress then stands still, but the
  // results are not touched, since they travel in files.
  std::atomic<int> &done = shared != MAP_FAILED ? *new (shared) std::atomic<int>(0) : fallbackDone;
  // The live line is used just when the messages really go to a terminal; a caller with a stream
  // of its own gets plain lines.
  Progress progress(err, static_cast<int>(plan.size()), s.progressSeconds,
                    &err == &std::cerr && isatty(STDERR_FILENO));
  if (jobs == 1) {
    // A difference, so that the set-up before the sessions, such as filling the asset cache, does
    // not count as their time.
    const double cpu0 = CpuSeconds();
    results = RunPlanned(s, work[0], root, 0, [&] { progress.Update(++done); });
    cpu = CpuSeconds() - cpu0;
  } else {
    // Workers are forked before any session has started a thread; each writes
    // its results to a file.
    out.flush();
    // Text still waiting in a buffer at the fork would be copied into each worker and could come
    // out more than once.
    err.flush();
    std::vector<pid_t> pids;
    for (int w = 0; w < jobs; ++w) {
      const pid_t pid = fork();
      if (pid < 0) {
        err << "facedrop simulate: cannot start a worker process\n";
        status = 2;
        // Workers that already run are still waited for and their results reported. From here on
        // the number of pids, not jobs, tells how many there are.
        break;
      }
      // The worker's part has to end with _exit on every path: a worker that went on would start
      // more workers and delete the common folder while others still use it.
      if (pid == 0) {
        const double cpu0 = CpuSeconds();
        // The worker just counts; printing the progress is left to the parent, so the lines of
        // several processes do not mix.
        auto mine = RunPlanned(s, work[static_cast<size_t>(w)], root, w, [&] { ++done; });
        std::ofstream f(root / fmt::format("worker{}.json", w));
        nlohmann::json doc = {{"cpu", CpuSeconds() - cpu0}, {"sessions", nlohmann::json::array()}};
        for (const auto &r : mine) doc["sessions"].push_back(ToJson(r));
        f << doc.dump();
        // Closed by hand, as _exit runs no destructor: this writes out the buffer, and the state
        // of the stream then tells whether the whole file was written.
        f.close();
#ifdef FACEDROP_SIM_LEAK_CHECK
        // _exit skips the sanitizer's exit-time leak check: a worker's sessions are checked here, and a
        // leak is the worker's failure (LeakSanitizer prints what leaked).
        if (__lsan_do_recoverable_leak_check() != 0) _exit(kLeakStatus);
#endif
        _exit(f ? 0 : 3);
      }
      pids.push_back(pid);
    }
    std::vector<int> statuses(pids.size(), 0);
    // Asks in turns without blocking, so that the parent can update the progress while the workers
    // play.
    for (size_t left = pids.size(); left > 0;) {
      for (size_t w = 0; w < pids.size(); ++w)
        if (pids[w] > 0 && waitpid(pids[w], &statuses[w], WNOHANG) == pids[w]) {
          // The negative value marks a worker as collected. The test for a positive pid above is
          // needed because waitpid reads a negative one as a process group.
          pids[w] = -pids[w];
          --left;
        }
      // Relaxed order is enough: the number is just for show, and the results are read from files
      // after the workers have ended.
      progress.Update(done.load(std::memory_order_relaxed));
      if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (size_t w = 0; w < pids.size(); ++w) {
      const int ws = statuses[w];
      std::ifstream f(root / fmt::format("worker{}.json", w));
      // With exceptions off, a missing or broken file gives a discarded document, which the check
      // below treats like a worker that failed.
      auto doc = nlohmann::json::parse(f, nullptr, false);
      if (!WIFEXITED(ws) || WEXITSTATUS(ws) != 0 || doc.is_discarded()) {
        std::string seeds;
        // The results of this worker are lost, so the seeds of its planned sessions are the lead
        // for finding the one that failed.
        for (const auto &p : work[w]) seeds += " " + std::to_string(p.seed);
        const bool leaked = WIFEXITED(ws) && WEXITSTATUS(ws) == kLeakStatus;
        err << fmt::format(
            "facedrop simulate: worker {} ended abnormally "
            "({}); its session seeds:{}\n",
            w,
            WIFSIGNALED(ws) ? fmt::format("signal {}", WTERMSIG(ws))
                            : (leaked ? std::string("the leak check found leaks") : "exit status"),
            seeds);
        status = 1;
        // The other workers' sessions are still reported, while the status makes the run count as
        // failed.
        continue;
      }
      cpu += doc["cpu"].get<double>();
      for (const auto &j : doc["sessions"]) results.push_back(SessionFromJson(j));
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  progress.Finish(done.load());
  // Comes after the last read of the counter, which lives in this mapping.
  if (shared != MAP_FAILED) munmap(shared, sizeof(std::atomic<int>));
  fs::remove_all(root, ec);
  // The results arrive grouped by worker. Sorted by index, they are in the same order whatever the
  // number of jobs, which Report needs.
  std::sort(results.begin(), results.end(), [](const auto &a, const auto &b) { return a.index < b.index; });

  auto report = Report(s, results, cpu, wall);
  // Goes into the report before Finish, which writes the JSON file that Merge reads later. The
  // table does not show it.
  if (shardN > 0) report["shard"] = ShardSection(s, shardK, shardN, results, cpu, wall);
#ifdef FACEDROP_SIM_LEAK_CHECK
  const std::string leakLine =
      fmt::format("leak check                    {}\n",
                  jobs == 1 ? std::string("LeakSanitizer at the process's exit")
                            : fmt::format("LeakSanitizer in each of the {} workers at its end", jobs));
#else
  const std::string leakLine;
#endif
  return std::max(status, Finish(report, s.json, s.html, leakLine, out, err));
}

// Checks that the files are shards 1 to N of one run, each given once, then builds the report anew
// from all sessions. The shards' own reports are not used, since percentiles and intervals cannot
// be put together from those of the parts. The first bad file ends the merge with 2, before
// anything is written.
int Merge(const std::vector<std::string> &files, const std::string &json, const std::string &html,
          std::ostream &out, std::ostream &err) {
  std::vector<SessionResult> results;
  std::optional<Settings> settings;
  nlohmann::json first;
  std::set<int> shards;
  int total = 0;
  double cpu = 0, wall = 0;
  for (const std::string &file : files) {
    std::ifstream in(file);
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!in.is_open() || doc.is_discarded() || !doc.is_object() || !doc.contains("shard")) {
      err << "facedrop simulate merge: " << file
          << " is not a shard file (simulate --shard K/N --json FILE)\n";
      return 2;
    }
    try {
      const auto &sh = doc.at("shard");
      // The first file sets the run and the number of shards; the later ones are held against it.
      if (!settings) {
        settings = SettingsFromShard(sh.at("run"));
        first = sh.at("run");
        total = sh.at("of");
      } else if (sh.at("run") != first || sh.at("of").get<int>() != total) {
        err << "facedrop simulate merge: " << file << " is a shard of another run\n";
        return 2;
      }
      // The insertion fails for a number that is already there. Counting a shard twice would
      // double its sessions.
      if (!shards.insert(sh.at("shard").get<int>()).second) {
        err << "facedrop simulate merge: shard " << sh.at("shard").get<int>() << " is given twice (" << file
            << ")\n";
        return 2;
      }
      for (const auto &r : sh.at("sessions")) results.push_back(SessionFromJson(r));
      cpu += sh.at("cpuSeconds").get<double>();
      // Shards are taken to run side by side, so the longest one stands for the whole, while their
      // CPU times add up.
      wall = std::max(wall, sh.at("wallSeconds").get<double>());
    } catch (const std::exception &e) {
      err << "facedrop simulate merge: " << file << " is not a complete shard file: " << e.what() << "\n";
      return 2;
    }
  }
  // No settings means that no file was given. Otherwise the count is compared with N: with shards
  // 1 and 3 of 3 present, the loop below names 2/3.
  if (!settings || static_cast<int>(shards.size()) != total) {
    std::string missing;
    for (int k = 1; k <= total; ++k)
      if (!shards.count(k)) missing += fmt::format(" {}/{}", k, total);
    err << "facedrop simulate merge: shards missing:" << missing << "\n";
    return 2;
  }
  // Puts the sessions of different shards back into the order of the whole run, so the order of
  // the files does not matter.
  std::sort(results.begin(), results.end(), [](const auto &a, const auto &b) { return a.index < b.index; });
  // The speed of a sharded run: the shards' CPU time together, the longest shard's wall time.
  const auto report = Report(*settings, results, cpu, wall);
  return Finish(report, json, html, "", out, err);
}

}  // namespace facedrop_app::sim
