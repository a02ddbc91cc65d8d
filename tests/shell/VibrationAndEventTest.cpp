/*
 * Checks the limits on vibration and the order in which event listeners are called. The vibration
 * test replaces the device with a list and moves game time by frames; the event test logs each
 * call by listener and event name.
 */
#include <gtest/gtest.h>

#include "engine/app/Haptics.h"
#include "engine/core/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "engine/testing/TestWorld.h"
#include "game/Const.h"
#include "shell/GameEvent.h"
#include "shell/VibrationController.h"

using engine::HapticPreset;
using engine::Haptics;
using game::Const;
using shell::GameEvent;
using shell::VibrationController;

TEST(VibrationController, PlaysAtMostOncePerDelayOfGameTimeAndNotWhenSwitchedOff) {
  engine::testing::TestWorld w;
  std::vector<HapticPreset> device;
  Haptics::SetBackend([&](HapticPreset p) { device.push_back(p); });
  w.Step();
  VibrationController::PlayByPreset(HapticPreset::LightImpact);
  // Six frames make 0.1 s, so the second request is dropped. One more frame gives about 0.117 s,
  // and the next request plays.
  w.Step(6);  // 0.1 s: still inside 0.1005 s
  VibrationController::PlayByPreset(HapticPreset::LightImpact);
  EXPECT_EQ(Haptics::PlayCount(), 1);
  w.Step();
  VibrationController::PlayByPreset(HapticPreset::MediumImpact);
  EXPECT_EQ(Haptics::PlayCount(), 2);
  EXPECT_EQ(device, (std::vector<HapticPreset>{HapticPreset::LightImpact, HapticPreset::MediumImpact}));

  engine::Prefs::SetInt(Const::PREF_VIBRATION, 0);
  // A full second rules out the delay, leaving the preference as the reason for silence.
  w.Advance(1);
  VibrationController::PlayByPreset(HapticPreset::LightImpact);
  EXPECT_EQ(Haptics::PlayCount(), 2);
  // The backend refers to the local list, so it must not outlive the test.
  Haptics::SetBackend(nullptr);
}

TEST(GameEvent, ReachesTheLatestListenerFirstAndANestedTriggerDoesNotRenameIt) {
  engine::testing::TestWorld w;
  std::vector<std::string> calls;
  engine::ScopedSubscription first =
      engine::EventBus<GameEvent>::Subscribe([&](const GameEvent& e) { calls.push_back("first:" + e.name); });
  engine::ScopedSubscription second = engine::EventBus<GameEvent>::Subscribe([&](const GameEvent& e) {
    calls.push_back("second:" + e.name);
    // The nested event reaches both listeners before the outer one goes on to the first.
    if (e.name == GameEvent::AcceptPolicy) GameEvent::Trigger(GameEvent::GameLoaded);
  });
  GameEvent::Trigger(GameEvent::AcceptPolicy);
  EXPECT_EQ(calls, (std::vector<std::string>{"second:AcceptPolicy", "second:GameLoaded", "first:GameLoaded",
                                             "first:AcceptPolicy"}));
  // The shared event keeps the last name triggered, although the first listener still received
  // AcceptPolicy after it.
  EXPECT_EQ(GameEvent::e.name, "GameLoaded");
}
