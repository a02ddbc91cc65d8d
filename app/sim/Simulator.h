// `facedrop simulate`: bot players play whole sessions of the real game
// headless (same screens, ads manager, sandbox and stores), at the normal fixed
// step with no drawing, and the run is reported as a table or JSON with the
// invariants checked in every session. Sessions start from a fresh process
// state (engine::Statics); --jobs forks worker processes whose per-session
// results are merged by session index, so the totals do not depend on the
// number of workers.
//
// Sections: settings · per-session result · running.
// Depends on: the whole game (facedrop_app), the script player's commands
// (press, play, waits).
#pragma once
#include <cstdint>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/sim/Players.h"

namespace facedrop_app::sim {

// ---- settings
struct Settings {
  int sessions = 0;               // --sessions (required, >= 1)
  int jobs = 1;                   // --jobs: worker processes
  int stages = 5;                 // --stages: stages played per session
  std::optional<double> minutes;  // --minutes: session length in minutes instead of --stages
  double skill = 0.7;             // --skill: 0 (clumsy) .. 1 (exact)
  double returning = 0.3;         // --returning: share of sessions continuing an earlier player's data
  uint64_t seed = 20240531;       // --seed: the first session's seed; later ones are
                                  // derived from it
  std::vector<uint64_t> history;  // --history: seeds of the earlier sessions of
                                  // the replayed player
  std::string sandbox;            // --sandbox FILE (empty: the default profile)
  std::string remoteConfig;       // --remote-config FILE
  std::string json;               // --json FILE: also write the report as JSON there
  std::string args;               // the command line, recorded with each sandbox session
  // Test hook: "twice" calls the first interstitial continuation twice, "never"
  // drops it.
  std::string breakContinuation;
  // Seconds between progress lines on standard error when it is not a terminal.
  double progressSeconds = 5;
  int days = 1;         // --days: days each new player is followed (a return the next day plays again)
  std::string players;  // --players FILE: the patience profile (empty: the assets' config/players.json)
  Patience patience;    // the profile with the options' overrides applied
  // --leave-after-ad, --leave-growth-per-ad, --leave-after-loss, --leave-per-minute, --return-next-day,
  // --return-drop-per-ad: single values over the profile's.
  std::map<std::string, double> patienceOverrides;
  // The served configuration's experiments (name, arm names with the control first), read by Run.
  std::vector<std::pair<std::string, std::vector<std::string>>> experiments;
  std::string shard;         // --shard K/N (empty: the whole run)
  std::string html;          // --html FILE: also write the report as one self-contained page
  std::string patienceArgs;  // the overriding options as given, for replay lines
};

// ---- per-session result
struct AdCounts {
  int requested = 0;   // show requests that reached the format's component
  int shown = 0;       // displayed reports
  int failed = 0;      // failed-to-display reports
  int loadErrors = 0;  // failed loads
  double revenue = 0;  // USD of the paid reports
};

struct SessionResult {
  int index = 0;
  uint64_t seed = 0;
  bool returning = false;
  std::vector<uint64_t> history;  // seeds of the earlier sessions of this player, oldest first
  int launchCount = 0;            // "SESSION_COUNT" at the end
  int stagesPlayed = 0;
  int stagesWon = 0;
  int interstitialsShown = 0;
  double revenue = 0;
  double sessionSeconds = 0;  // engine real time from start-up to the end
  double overlaySeconds = 0;  // real time behind the ads manager's loading overlay
  int analyticsEvents = 0;
  long frames = 0;
  int worker = 0;                           // the process that played it
  long residentKB = 0;                      // that process's resident size right after the session
  std::map<std::string, AdCounts> ads;      // "format placement" -> counts
  std::vector<std::string> violations;      // failed invariants, in the order found
  int player = 0;                           // whose session it was
  int day = 1;                              // the day of that player's week
  int fullscreenAds = 0;                    // interstitial, app-open and rewarded ads shown
  std::string ended = "played out";         // why the session ended: "played out", "after an ad",
                                            // "after a loss", "had enough"
  bool returnsNextDay = false;              // the player comes back the next day
  std::map<std::string, std::string> arms;  // experiment -> the player's arm, from the served configuration
  // What the player saw, for the report's timeline of a typical session: [seconds, "screen"|"ad", name].
  // Kept for the first sessions of a run only (kTimelineSessions).
  nlohmann::json timeline = nlohmann::json::array();
};
inline constexpr int kTimelineSessions = 200;

nlohmann::json ToJson(const SessionResult &r);
SessionResult SessionFromJson(const nlohmann::json &j);

// ---- running
// Plays one session in this process; `dataDir` is the player's data folder
// (kept for returning players).
SessionResult RunSession(const Settings &settings, int index, uint64_t seed, const std::string &dataDir);

// The whole command: plans, runs (forking workers when jobs > 1), reports to
// `out` (and --json). Exit status: 0, 1 when an invariant failed (the session's
// seed is named), 2 on a setup error.
int Run(const Settings &settings, std::ostream &out, std::ostream &err);

// The report of a set of sessions (in index order) as JSON;
// `cpuSeconds`/`wallSeconds` feed the speed.
nlohmann::ordered_json Report(const Settings &settings, const std::vector<SessionResult> &sessions,
                              double cpuSeconds, double wallSeconds);
// `facedrop simulate merge`: the shard files' sessions as the report of one run, to `out` (and `json`).
// Exit status as Run; 2 when the files are not the complete shards of one run.
int Merge(const std::vector<std::string> &files, const std::string &json, const std::string &html,
          std::ostream &out, std::ostream &err);

// The report as a table.
void PrintTable(const nlohmann::ordered_json &report, std::ostream &out);

}  // namespace facedrop_app::sim
