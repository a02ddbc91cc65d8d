/*
 * Turns the command line into an Options value with CLI11. Parse binds each option to a field of
 * the caller's struct, so CLI11 writes the results straight into it, and small text checks reject
 * malformed numbers before they are converted. What one option cannot decide alone, such as which
 * subcommand ran or whether --sessions is missing, is settled after app.parse returns. An empty
 * result lets the program go on; a number is the exit status to stop with.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

namespace facedrop_app {
namespace {

// Plain decimal digits of a number up to `max`. CLI11's own conversion takes "1e3" and saturates numbers
// beyond 64 bits, so `--frames 99999999999999999999999` ran for ever and a huge seed was silently clamped.
std::string CheckUnsigned(const std::string& s, uint64_t max) {
  // As in every CLI11 check, an empty string means the text is accepted and other text is the
  // error message. from_chars takes no leading space, '+' or, for an unsigned type, '-', so those
  // fail too.
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end test catches text that only starts with digits: "1e3" reads as 1 and stops at the 'e'.
  // A number beyond 64 bits is reported through ec, so it cannot slip past the comparison with
  // max.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v > max)
    return "expected a whole number from 0 to " + std::to_string(max) + ", not '" + s + "'";
  return {};
}

// A finite number: NaN passes every range check (its comparisons are all false).
std::string CheckFinite(const std::string& s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars reads "inf" and "nan" as valid doubles, hence the isfinite test. A text such as
  // "1e999" already fails through ec.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
    return "expected a finite number, not '" + s + "'";
  return {};
}

// WxH with each side in range, read without sscanf (whose %d is undefined beyond int).
std::string CheckWindow(const std::string& s) {
  const auto x = s.find_first_of("xX");
  int w = 0, h = 0;
  // The order matters: without an 'x' the later substr and pointer sums would use npos.
  // CheckUnsigned first proves that each side is digits only, so "540x960x2" fails on "960x2"; the
  // sides are then read again as int and held to 90..16384 by 160..16384.
  const bool ok = x != std::string::npos && CheckUnsigned(s.substr(0, x), 16384).empty() &&
                  CheckUnsigned(s.substr(x + 1), 16384).empty() &&
                  std::from_chars(s.data(), s.data() + x, w).ec == std::errc() &&
                  std::from_chars(s.data() + x + 1, s.data() + s.size(), h).ec == std::errc() && w >= 90 &&
                  h >= 160;
  return ok ? std::string() : std::string("expected WxH, for example 540x960");
}

}  // namespace

// Expects a fresh Options: fields whose option is not given keep their initial values, and args is
// appended to. Returns 0 after help or version output, 2 after a usage error and nullopt
// otherwise.
std::optional<int> Parse(int argc, char** argv, Options& o) {
  CLI::App app{
      "Facedrop: assemble cartoon faces from falling parts.\n"
      "Without a command, plays the game in a window (or headless with --headless)."};
  app.set_version_flag("--version", std::string("facedrop ") + FACEDROP_VERSION);
  // Must come before the options are added, since defaults apply only to options created later. It
  // makes the help show each field's initial value, for example 540x960 for --window.
  app.option_defaults()->always_capture_default();

  app.add_option("--data-dir", o.dataDir,
                 "Data folder (default: $XDG_DATA_HOME/facedrop or ~/.local/share/facedrop)");
  // The whole 64-bit range is a valid seed. Shared by the global --seed and the one listed under
  // simulate, so both accept the same texts.
  const auto seedCheck = [](const std::string& s) {
    return CheckUnsigned(s, std::numeric_limits<uint64_t>::max());
  };
  app.add_option("--seed", o.seed, "Random seed (same seed, same run)")->check(seedCheck);
  app.add_option("--sandbox", o.sandbox, "Sandbox profile of the stand-in vendor services (JSON)");
  app.add_option("--remote-config", o.remoteConfig,
                 "Remote configuration document served by the sandbox (JSON)");
  app.add_flag("--offline", o.offline, "Report the network as unreachable");
  auto* dev = app.add_flag("--dev", o.dev, "Development build behaviour (debug checks, overlays)");
  auto* rel = app.add_flag("--release", o.release, "Release build behaviour");
  // Giving both flags is a usage error. With neither, both fields stay false and the choice is
  // left to the caller.
  dev->excludes(rel);
  app.add_option("--fixed-dt", o.fixedDt, "Seconds per frame of the virtual clock (headless)")
      ->check(CheckFinite)
      ->check(CLI::Range(1e-4, 1.0));

  app.add_flag("--headless", o.headless, "Run without a window on the virtual clock, at full speed");
  app.add_option("--frames", o.frames, "Stop after N frames (window or headless)")
      ->check([](const std::string& s) {
        // The field holds a long, so the limit is the largest long: any number that passes here
        // also fits the field. Zero passes.
        return CheckUnsigned(s, static_cast<uint64_t>(std::numeric_limits<long>::max()));
      });
  app.add_option("--screenshot", o.screenshot, "Save a PNG screenshot at the end (after --frames)");
  app.add_option("--script", o.script,
                 "Drive the game by a script file, headless or in the window ('-' = standard input)");
  app.add_option("--window", o.window, "Window size WxH")->check(CheckWindow);
  app.add_option("--start", o.start,
                 "Open SCREEN[:FACE[:DIFFICULTY]] after start-up instead of the face list");
  app.add_option("--record", o.record,
                 "Write the session as a script that --headless --script FILE replays (window or headless)");
  app.add_flag("--demo", o.demo,
               "Show the engine's drawing demonstration (headless: as a picture, --screenshot FILE)");

  app.fallthrough();  // global options are accepted after a subcommand too
  // No subcommand means playing the game, and two at once are refused. merge does not count here,
  // because it is nested inside simulate.
  app.require_subcommand(0, 1);
  auto* prefs = app.add_subcommand("prefs", "Print every stored setting: key, kind and value");
  prefs->fallthrough();
  auto* events = app.add_subcommand("events", "Print what the sandbox services recorded (sandbox.sqlite3)");
  events->fallthrough();
  events->add_option("--session", o.eventsSession, "A session id, 'last' or 'all'");
  events->add_option("--name", o.eventsName, "Only rows whose name matches this glob");
  events->add_flag("--json", o.eventsJson, "One JSON document instead of a table");

  auto* simulate = app.add_subcommand("simulate",
                                      "Bot players play whole sessions headless at full speed; "
                                      "prints a report (table, and JSON with --json)");
  simulate->fallthrough();
  // From here on `sim` names this reference and no longer the namespace. The options below write
  // directly into o.simulate.
  sim::Settings& sim = o.simulate;
  // Required unless merging shard files (checked after parsing: a required option would bind the merge
  // command too).
  auto* sessions = simulate->add_option("--sessions", sim.sessions, "Sessions to play (required)")
                       ->default_str("")
                       ->check(CLI::Range(1, 10000000));
  simulate
      ->add_option("--shard", sim.shard,
                   "Play the K-th of N disjoint sets of players (K/N) and write its sessions with --json")
      ->check([](const std::string& v) -> std::string {
        // The fourth conversion is there to fail: "2/8" fills three fields, while "2/8x" fills
        // four and is refused. K counts from 1, so 8/8 is the last shard and 0/8 is an error.
        int k = 0, n = 0;
        char slash = 0, extra = 0;
        if (std::sscanf(v.c_str(), "%d%c%d%c", &k, &slash, &n, &extra) != 3 || slash != '/' || n < 1 ||
            n > 100000 || k < 1 || k > n)
          return "--shard must be K/N with 1 <= K <= N";
        return "";
      });
  auto* merge = simulate->add_subcommand(
      "merge", "Combine shard files (simulate --shard K/N --json FILE) into the report of one run");
  // Required only when merge itself is given; a plain simulate run needs no files. The merge
  // outputs have their own fields, apart from simulate's --json and --html.
  merge->add_option("files", o.mergeFiles, "Shard files, one per shard")->required();
  merge->add_option("--json", o.mergeJson, "Also write the merged report as JSON to this file");
  merge->add_option("--html", o.mergeHtml, "Also write the merged report as one self-contained HTML page");
  simulate->add_option("--html", sim.html,
                       "Also write the report as one self-contained HTML page (inline SVG)");
  simulate->add_option("--jobs", sim.jobs, "Worker processes")->check(CLI::Range(1, 512));
  // Kept in a variable because --minutes below excludes it: a session is bounded by stages or by
  // time, and giving both is a usage error.
  auto* stages =
      simulate->add_option("--stages", sim.stages, "Stages per session")->check(CLI::Range(1, 100000));
  simulate->add_option("--minutes", sim.minutes, "Session length in minutes of game time instead of --stages")
      ->check(CheckFinite)
      ->check(CLI::Range(0.1, 10000.0))
      ->excludes(stages);
  simulate->add_option("--skill", sim.skill, "Bot skill, 0 (clumsy) to 1 (exact)")
      ->check(CheckFinite)
      ->check(CLI::Range(0.0, 1.0));
  simulate->add_option("--returning", sim.returning, "Share of sessions continuing an earlier player's data")
      ->check(CheckFinite)
      ->check(CLI::Range(0.0, 1.0));
  // One argument may carry several seeds: "11,22,33" is split at the commas into three values,
  // kept in that order.
  simulate
      ->add_option("--history", sim.history,
                   "Seeds of a replayed player's earlier sessions, oldest first (printed with a failure)")
      ->delimiter(',');
  simulate->add_option("--json", sim.json, "Also write the report as JSON to this file");
  // The global options that shape a run, listed here too so that the command's help names them; either
  // place sets the same value.
  simulate->add_option("--seed", o.seed, "Seed of the first session; the later ones derive from it")
      ->check(seedCheck)
      ->default_str(std::to_string(sim.seed));
  simulate->add_option("--sandbox", o.sandbox, "Sandbox profile of the stand-in vendor services (JSON)")
      ->default_str("config/sandbox.json in the assets");
  simulate->add_option("--remote-config", o.remoteConfig, "Remote configuration served by the sandbox (JSON)")
      ->default_str("config/remote_config.json in the assets");
  simulate->add_option("--days", sim.days, "Days each new player is followed: one who comes back plays again")
      ->check(CLI::Range(1, 30));
  simulate->add_option("--players", sim.players, "Players' patience profile (JSON)")
      ->default_str("config/players.json in the assets");
  // Each name serves both as the option and, dashes included, as the key in patienceOverrides. A
  // key is present only if its option was given, so an absent one leaves the profile's value in
  // force.
  static const std::pair<const char*, const char*> kPatience[] = {
      {"--leave-after-ad", "Chance to end the session after a full-screen ad"},
      {"--leave-growth-per-ad", "Added to that for each other full-screen ad of the last minutes"},
      {"--leave-after-loss", "Chance to end the session after a lost stage"},
      {"--leave-per-minute", "Chance to end the session in a minute of play"},
      {"--return-next-day", "Chance to come back the next day after a day without full-screen ads"},
      {"--return-drop-per-ad", "Less chance to come back for each full-screen ad of the day"}};
  for (const auto& [name, what] : kPatience)
    simulate
        ->add_option_function<double>(
            name, [&sim, name = std::string(name)](double v) { sim.patienceOverrides[name] = v; },
            std::string(what) + " (0-1; default from the players profile)")
        ->check(CheckFinite)
        ->check(CLI::Range(0.0, 1.0));
  // An empty group name keeps an option out of the help text while it still works;
  // --break-continuation below does the same.
  simulate
      ->add_option("--progress-every", sim.progressSeconds,
                   "Seconds between progress lines when standard error is not a terminal")
      ->check(CLI::Range(0.0, 3600.0))
      ->group("");
  simulate->add_option("--break-continuation", sim.breakContinuation, "Test hook: 'twice' or 'never'")
      ->check(CLI::IsMember({"twice", "never"}))
      ->group("");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit prints the help, the version or the error and returns CLI11's code, which is 0 for help
    // and version. The various error codes are folded into the single usage status 2.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  // The count is needed because the value cannot tell: --fixed-dt may be given with the very
  // number that is the default.
  o.fixedDtGiven = app.count("--fixed-dt") > 0;
  if (prefs->parsed()) o.command = "prefs";
  if (events->parsed()) o.command = "events";
  if (simulate->parsed()) o.command = merge->parsed() ? "simulate merge" : "simulate";
  // A merge run has the command "simulate merge" and so passes this test without --sessions. The
  // status is the same 2 as for errors CLI11 finds itself.
  if (o.command == "simulate" && sessions->count() == 0) {
    std::cerr << "simulate: --sessions is required\n" << simulate->help();
    return 2;
  }
  // Joins the arguments with single spaces and leaves out the program name at index 0.
  for (int i = 1; i < argc; ++i) o.args += (i > 1 ? " " : "") + std::string(argv[i]);
  return std::nullopt;
}

}  // namespace facedrop_app
