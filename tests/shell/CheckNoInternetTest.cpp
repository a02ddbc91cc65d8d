#include <gtest/gtest.h>

#include "ShellTestUtil.h"
#include "engine/app/Application.h"
#include "engine/core/EventBus.h"
#include "engine/time/Time.h"
#include "shell/CheckNoInternet.h"
#include "shell/GameEvent.h"

using engine::Application;
using engine::NetworkReachability;
using engine::Time;
using shell::CheckNoInternet;
using shell::GameEvent;

namespace {
class CheckNoInternetTest : public ::testing::Test {
 protected:
  void SetUp() override { shelltest::OpenGame(w); }
  static void Network(bool on) {
    Application::SetReachabilityOverride(on ? NetworkReachability::ReachableViaLocalAreaNetwork
                                            : NetworkReachability::NotReachable);
  }
  static bool OfflineShown() { return engine::ScreenManager::TopName() == "CheckNoInternet"; }

  engine::testing::TestWorld w;
};
}  // namespace

TEST_F(CheckNoInternetTest, OfflineFreezesTheGameUnderTheScreenUntilTheNextCheckOnline) {
  CheckNoInternet::ApplyRequireInternet(true);
  w.Step();
  Network(false);
  w.Advance(3.05f);  // the first check falls 3 s of real time after the start
  EXPECT_TRUE(OfflineShown());
  EXPECT_TRUE(CheckNoInternet::Instance()->isShowing);
  EXPECT_EQ(Time::timeScale(), 0.f);
  const float frozen = Time::time();
  w.Advance(1);
  EXPECT_EQ(Time::time(), frozen);  // game time stands still while the real-time checks go on

  Network(true);
  w.Advance(3.05f);
  EXPECT_FALSE(OfflineShown());
  EXPECT_EQ(engine::ScreenManager::StackNames(), std::vector<std::string>{"Game"});
  EXPECT_EQ(Time::timeScale(), 1.f);

  Network(false);  // lost again: back at the next check
  w.Advance(3.05f);
  EXPECT_TRUE(OfflineShown());
  w.input().Key(engine::KeyCode::Escape);  // the back key cannot dismiss it
  shelltest::Settle(w);
  EXPECT_TRUE(OfflineShown());
}

TEST_F(CheckNoInternetTest, NotRequiredNeverShowsTheScreen) {
  Network(false);
  CheckNoInternet::ApplyRequireInternet(false);
  w.Advance(10);
  EXPECT_EQ(engine::ScreenManager::OpenCount("CheckNoInternet"), 0);
  EXPECT_EQ(Time::timeScale(), 1.f);
  EXPECT_FALSE(CheckNoInternet::Instance()->isChecking());
}

TEST_F(CheckNoInternetTest, RunsWhicheverComesFirstTheWatchdogOrTheRemoteConfiguration) {
  // The watchdog starts before the remote configuration: its routine ends at once...
  CheckNoInternet::Create();
  w.Step();
  EXPECT_FALSE(CheckNoInternet::Instance()->isChecking());
  // ...and applying "require_internet" = true brings it back.
  CheckNoInternet::ApplyRequireInternet(true);
  EXPECT_TRUE(CheckNoInternet::Instance()->isChecking());
  Network(false);
  w.Advance(3.05f);
  EXPECT_TRUE(OfflineShown());

  // Applying again, or creating a second watchdog, adds none.
  CheckNoInternet::ApplyRequireInternet(true);
  engine::Ref<engine::GameObject> second = engine::GameObject::Create("Another");
  second->AddComponent<CheckNoInternet>();
  w.Step();
  EXPECT_TRUE(second.IsNull());
  EXPECT_EQ(w.world().FindObjectsOfType<CheckNoInternet>().size(), 1u);
  Network(true);
  w.Advance(3.05f);
  EXPECT_EQ(engine::ScreenManager::OpenCount("CheckNoInternet"), 1);
  EXPECT_FALSE(OfflineShown());
}

TEST_F(CheckNoInternetTest, AnotherFreezeHolderKeepsTheGameFrozenAfterReconnecting) {
  CheckNoInternet::ApplyRequireInternet(true);
  Network(false);
  w.Advance(3.05f);
  ASSERT_TRUE(OfflineShown());
  Time::HoldFreeze("AdsLoadingOverlay");     // the ad overlay comes up meanwhile
  Time::ReleaseFreeze("AdsLoadingOverlay");  // and goes: the offline screen still holds the game
  EXPECT_EQ(Time::timeScale(), 0.f);
  Time::HoldFreeze("AdsLoadingOverlay");
  Network(true);
  w.Advance(3.05f);
  EXPECT_FALSE(OfflineShown());
  EXPECT_EQ(Time::timeScale(), 0.f);  // the overlay's freeze stands
  Time::ReleaseFreeze("AdsLoadingOverlay");
  EXPECT_EQ(Time::timeScale(), 1.f);
}

TEST_F(CheckNoInternetTest, ReconnectEventClosesTheOfflineScreenAndIsSeenByOtherListeners) {
  std::vector<std::string> seen;
  engine::ScopedSubscription sub =
      engine::EventBus<GameEvent>::Subscribe([&](const GameEvent& e) { seen.push_back(e.name); });
  CheckNoInternet::ApplyRequireInternet(true);
  Network(false);
  w.Advance(3.05f);
  Network(true);
  w.Advance(3.05f);
  EXPECT_EQ(seen, std::vector<std::string>{"ReConnectInternet"});
  EXPECT_EQ(GameEvent::e.name, "ReConnectInternet");
  // No longer required while offline: the player is let back in rather than left frozen.
  Network(false);
  w.Advance(3.05f);
  ASSERT_TRUE(OfflineShown());
  CheckNoInternet::ApplyRequireInternet(false);
  w.Advance(3.05f);
  EXPECT_FALSE(OfflineShown());
  EXPECT_EQ(Time::timeScale(), 1.f);
}
