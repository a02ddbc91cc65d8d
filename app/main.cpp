// facedrop: plays the game in a window, runs it headless, and hosts the tools (prefs, ...).
#include <cstdio>
#include <memory>

#include <iostream>

#include "app/Options.h"
#include "app/PrefsCommand.h"
#include "app/StartupScene.h"
#include "engine/app/Runtime.h"
#include "engine/app/Application.h"
#include "engine/core/Random.h"
#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"
#include "engine/time/Time.h"

namespace {

int RunHeadless(const facedrop_app::Options& o) {
  engine::Runtime::Options ro;
  ro.virtualClock = true;
  ro.fixedDt = o.fixedDt;
  ro.dataDir = o.dataDir;
  ro.seed = o.seed.value_or(engine::Random::DEFAULT_SEED);
  engine::Runtime runtime(ro);
  facedrop_app::BuildStartupScene();
  const long frames = o.frames.value_or(-1);
  for (long i = 0; (frames < 0 || i < frames) && !engine::Application::quitRequested(); ++i) runtime.Step();
  engine::Log::Infof("headless run ended after {} frames ({:.3f} s of game time)", engine::Time::frameCount(),
                     engine::Time::time());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  facedrop_app::Options o;
  if (auto code = facedrop_app::Parse(argc, argv, o)) return *code;
  if (!o.dataDir.empty()) engine::DataFolder::Set(o.dataDir);
  if (o.dev) engine::Application::SetDebugBuild(true);
  if (o.release) engine::Application::SetDebugBuild(false);
  if (o.offline)
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  else if (o.headless)  // headless runs report the network as reachable unless told otherwise
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  if (o.command == "prefs") return facedrop_app::PrintPrefs(std::cout);
  if (o.headless) return RunHeadless(o);
  std::fprintf(stderr, "facedrop: the window backend is not built yet; run with --headless\n");
  return 2;
}
