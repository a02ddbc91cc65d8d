// The offline screen of the internet watchdog against the rest of the screen stack, in process where the
// stack and game time can be read: it comes with the network going and goes with it coming back, whatever
// was raised over it or loaded under it meanwhile.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/StartupScene.h"
#include "engine/app/Application.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "game/GameShell.h"
#include "shell/CheckNoInternet.h"

namespace game_shell = game::game_shell;
using shell::CheckNoInternet;

namespace {

using engine::NetworkReachability;
using engine::ScreenManager;

bool InStack(const std::string& name) {
  const auto names = ScreenManager::StackNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The real start-up flow up to the face list (internet required by default), then the network goes.
struct Offline {
  engine::testing::TestWorld w;
  Offline() {
    facedrop_app::BuildStartupScene();
    EXPECT_TRUE(
        w.RunUntil([] { return ScreenManager::TopName() == "SelectFace" && !ScreenManager::Busy(); }, 30));
    engine::Application::SetReachabilityOverride(NetworkReachability::NotReachable);
    EXPECT_TRUE(
        w.RunUntil([] { return CheckNoInternet::Instance() && CheckNoInternet::Instance()->isShowing; }, 5));
    w.Advance(1);
    EXPECT_EQ(ScreenManager::TopName(), "CheckNoInternet");
  }
  void Online() {
    engine::Application::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(w.RunUntil([] { return !CheckNoInternet::Instance()->isShowing; }, 3.5f));
    w.Advance(1);
  }
};

}  // namespace

TEST(OfflineScreenScenario, APopupRaisedOverTheOfflineScreenStaysWhenTheOfflineScreenCloses) {
  Offline o;
  game_shell::ShowOkPopup("No ad to show");  // a rewarded request that failed as the network went
  o.w.Advance(1);
  ASSERT_EQ(ScreenManager::TopName(), "Popup");
  o.Online();
  EXPECT_FALSE(InStack("CheckNoInternet")) << "the watchdog closed its own screen";
  EXPECT_EQ(ScreenManager::TopName(), "Popup") << "and not the popup above it";
  EXPECT_GT(engine::Time::timeScale(), 0.f);
}

TEST(OfflineScreenScenario, AScreenLoadWhileOfflineKeepsTheOfflineScreenOnTopAndTimeFrozen) {
  Offline o;
  const float frozenAt = engine::Time::time();
  // An interstitial's continuation, after its real-time wait, loads the next screen.
  ScreenManager::Load("SelectFace");
  o.w.Advance(2);
  EXPECT_EQ(ScreenManager::TopName(), "CheckNoInternet");
  EXPECT_EQ(ScreenManager::StackNames().size(), 2u);
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  EXPECT_EQ(engine::Time::time(), frozenAt);
  o.w.Advance(4);  // a watchdog check while still offline changes nothing
  EXPECT_EQ(ScreenManager::StackNames().size(), 2u);
  o.Online();
  EXPECT_EQ(ScreenManager::StackNames(), std::vector<std::string>{"SelectFace"});
  EXPECT_GT(engine::Time::timeScale(), 0.f);
  EXPECT_GT(engine::Time::time(), frozenAt);
}
