// The sandbox as a whole: the stand-ins of the vendor services (analytics, crash reports, remote
// configuration, installations, messaging, attribution, haptics, and the mediation stand-in of the ads
// code) share one profile, one record session, one clock and one worker thread (Dispatcher).
//
// The app's start-up calls Start() once per run: it loads the profile (--sandbox FILE, else the asset
// "config/sandbox.json") and the served remote configuration (--remote-config FILE, else the asset
// "config/remote_config.json"), begins a session in the record with the engine's seed and the command
// line, applies the profile's callback thread and flushes the record at quit. Services used before Start
// (unit tests) run on the coded defaults of Profile.
// Depends on: engine (Application, Random, Statics), sandbox/Profile, sandbox/record.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Random.h"
#include "sandbox/Profile.h"

namespace sandbox {

struct StartOptions {
  std::string profileFile;       // --sandbox FILE; empty: the asset "config/sandbox.json"
  std::string remoteConfigFile;  // --remote-config FILE; empty: the asset "config/remote_config.json"
  std::string args;              // the command line as typed, for the record's session row
};

class Sandbox {
 public:
  // The command line's choices; kept across Statics resets like the engine's command-line settings.
  static void SetCommandLine(StartOptions options);
  [[nodiscard]] static StartOptions CommandLine();

  // Starts the services for this run (see above). A second call in the same run does nothing.
  static void Start();
  [[nodiscard]] static bool Started();
  // Engine real time at Start (0 before).
  [[nodiscard]] static double StartTime();

  // The profile in force (the coded defaults before Start). Safe from any thread.
  [[nodiscard]] static std::shared_ptr<const Profile> profile();
  // Changes whenever the profile is replaced: a cheap test for readers that keep what they derived from it.
  [[nodiscard]] static uint64_t ProfileGeneration();
  // Replaces the profile now (tests; Start uses it too) and applies its callback thread.
  static void SetProfile(Profile profile);

  // Whether a service can reach its server now: false with the profile's "offline" or when the engine
  // reports no network (--offline, the script's network off). Main thread.
  [[nodiscard]] static bool NetworkReachable();
  // A generator for one service, from the run's seed and the service's name. Main thread.
  [[nodiscard]] static engine::Rng StreamFor(const char* service);
};

}  // namespace sandbox
