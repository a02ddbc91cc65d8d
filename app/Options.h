// The command line of `facedrop`: global options (accepted before or after a subcommand) and the
// subcommands. Parsing only; running is in main.cpp.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/sim/Simulator.h"

namespace facedrop_app {

struct Options {
  // Global options.
  std::string dataDir;
  std::optional<uint64_t> seed;
  std::string sandbox;
  std::string remoteConfig;
  bool offline = false;
  bool dev = false;
  bool release = false;
  double fixedDt = 1.0 / 60.0;
  bool fixedDtGiven = false;  // --fixed-dt was on the command line (it wins over a recording's)

  // Running the game.
  bool headless = false;
  std::optional<long> frames;
  std::string screenshot;
  std::string script;
  std::string window = "540x960";
  std::string start;
  bool demo = false;
  std::string record;  // --record FILE

  // `facedrop events`.
  std::string eventsSession = "last";
  std::string eventsName;
  bool eventsJson = false;

  // `facedrop simulate` (the global --seed, --sandbox and --remote-config apply too).
  sim::Settings simulate;
  // `facedrop simulate merge FILE... [--json FILE]`
  std::vector<std::string> mergeFiles;
  std::string mergeJson;
  std::string mergeHtml;

  // Which subcommand ran ("" = play).
  std::string command;
  // The arguments as given (recorded with each sandbox session).
  std::string args;
};

// Parses argv. Returns an exit status when the process should stop now (help, version, a usage error).
std::optional<int> Parse(int argc, char** argv, Options& out);

}  // namespace facedrop_app
