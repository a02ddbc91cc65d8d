/*
 * Keeps the run's profile, start time and command line in one State behind a mutex and brings the
 * services up. SetCommandLine has to come before Start, which copies the options, claims the run,
 * loads and installs the profile, then loads the served remote configuration and opens the record
 * session. Readers receive a shared pointer to an immutable profile, and the generation counter
 * tells them when to fetch it anew.
 */
#include "sandbox/Sandbox.h"

#include <atomic>
#include <mutex>

#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "sandbox/Dispatcher.h"
#include "sandbox/record/Record.h"
#include "sandbox/remoteconfig/RemoteConfig.h"

namespace sandbox {
namespace {
struct State {
  std::mutex mutex;
  StartOptions commandLine;  // survives resets
  bool started = false;
  double startTime = 0;
  std::shared_ptr<const Profile> profile = std::make_shared<const Profile>();
  engine::Subscription quitHook;
};
State& state() {
  // Allocated once and never deleted, so it stays usable while static objects are destroyed at
  // exit.
  static State* s = new State;
  return *s;
}
}  // namespace

namespace {
std::atomic<uint64_t> profileGeneration{1};
}  // namespace

uint64_t Sandbox::ProfileGeneration() { return profileGeneration.load(); }

FACEDROP_ON_RESET(Sandbox) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.started = false;
  s.startTime = 0;
  s.profile = std::make_shared<const Profile>();
  // A reset counts as a replacement, so readers also drop what they derived from the previous
  // run's profile.
  profileGeneration.fetch_add(1);
  s.quitHook = {};  // the application's reset drops its subscribers
}

void Sandbox::SetCommandLine(StartOptions options) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.commandLine = std::move(options);
}

StartOptions Sandbox::CommandLine() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.commandLine;
}

void Sandbox::Start() {
  const StartOptions options = CommandLine();
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Test and set share one lock, so only one of two concurrent calls goes on. The lock ends with
    // this block because SetProfile takes the same non-recursive mutex.
    if (s.started) return;
    s.started = true;
    s.startTime = engine::Time::realtimeSinceStartupAsDouble();
  }
  Profile profile;
  if (!options.profileFile.empty()) {
    if (auto p = Profile::FromFile(options.profileFile))
      profile = std::move(*p);
    else
      profile = Profile::FromAssets();  // the error line is out; play on the default profile
  } else {
    profile = Profile::FromAssets();
  }
  engine::Log::Infof("sandbox: profile '{}', callbacks on the {} thread{}", profile.name,
                     profile.callbacksOnWorker ? "worker" : "main", profile.offline ? ", offline" : "");
  // Read now, because the next line moves the profile away.
  const int keepSessions = profile.record.keepSessions;
  SetProfile(std::move(profile));
  RemoteConfig::LoadServedDocument(options.remoteConfigFile);
  Record::BeginSession(engine::Random::Seed(), options.args, keepSessions);
  State& s = state();
  auto hook = engine::Application::onQuit.Add([] { Record::Flush(); });
  std::lock_guard lock(s.mutex);
  s.quitHook = hook;
}

bool Sandbox::Started() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.started;
}

double Sandbox::StartTime() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.startTime;
}

std::shared_ptr<const Profile> Sandbox::profile() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.profile;
}

void Sandbox::SetProfile(Profile profile) {
  const bool onWorker = profile.callbacksOnWorker;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The pointer is exchanged, not the object behind it: a caller holding the old profile keeps
    // reading consistent values.
    s.profile = std::make_shared<const Profile>(std::move(profile));
    profileGeneration.fetch_add(1);
  }
  Dispatcher::SetCallbacksOnWorker(onWorker);
}

bool Sandbox::NetworkReachable() {
  if (profile()->offline) return false;
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

engine::Rng Sandbox::StreamFor(const char* service) {
  // Each call starts the service's sequence from its beginning; a caller that wants fresh numbers
  // must keep its generator.
  return engine::Rng(engine::Random::Seed(), engine::Rng::StreamOf(std::string("sandbox.") + service));
}

}  // namespace sandbox
