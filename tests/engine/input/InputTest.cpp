/*
 * Feeds synthetic touches, mouse clicks and keys through the injector and checks what the static
 * input queries report frame by frame. Injected events wait until a world step runs the poll, and
 * the queries then describe that frame until the next step. Most tests therefore alternate
 * injecting, stepping and checking. The recurring rule is that a press and its release are never
 * folded into one frame, however close together they arrive.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputDriver.h"
#include "engine/testing/TestWorld.h"

using namespace engine;

namespace {
// The poll is installed on the world, so w has to be declared first. Members are destroyed in
// reverse order, which ends the subscription before the world goes away.
class InputTest : public ::testing::Test {
 protected:
  engine::testing::TestWorld w;
  ScopedSubscription poll = Input::Install(w.world());
  void Step() { w.Step(); }
};
}  // namespace

TEST_F(InputTest, TouchGoesThroughBeganStationaryMovedEndedThenDisappears) {
  InputInjector::TouchDown(0, {100, 200});
  EXPECT_EQ(Input::touchCount(), 0);  // nothing changes before the frame polls
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.position, Vector2(100, 200));
  EXPECT_EQ(t.deltaPosition, Vector2(0, 0));

  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  // Two moves within one frame merge into one report. The delta runs from the last polled position
  // to the final one: (130 - 100, 180 - 200) = (30, -20).
  InputInjector::TouchMove(0, {110, 190});
  InputInjector::TouchMove(0, {130, 180});
  Step();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  EXPECT_EQ(t.position, Vector2(130, 180));
  EXPECT_EQ(t.deltaPosition, Vector2(30, -20));

  InputInjector::TouchMove(0, {130, 180});  // a report without movement
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  InputInjector::TouchUp(0, {135, 180});
  Step();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Ended);
  EXPECT_EQ(t.position, Vector2(135, 180));

  Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // out of range: a default touch, no crash
}

// Each case injects press and release before a single poll. The first step must show only the
// press, the second only the release, and the third nothing, so game code that checks once per
// frame cannot miss a quick tap.
TEST_F(InputTest, PressAndReleaseBetweenTwoPollsArePressThisFrameAndReleaseNext) {
  struct Case {
    const char* what;
    std::function<void()> inject;
    std::function<bool()> down, held, up;
  };
  const std::vector<Case> cases = {
      {"mouse click",
       [] {
         InputInjector::MouseDown({10, 20});
         InputInjector::MouseUp({10, 20});
       },
       [] { return Input::GetMouseButtonDown(0); }, [] { return Input::GetMouseButton(0); },
       [] { return Input::GetMouseButtonUp(0); }},
      {"touch tap",
       [] {
         InputInjector::TouchDown(3, {10, 20});
         InputInjector::TouchUp(3, {10, 20});
       },
       [] { return Input::touchCount() == 1 && Input::GetTouch(0).phase == TouchPhase::Began; },
       [] { return false; },
       [] { return Input::touchCount() == 1 && Input::GetTouch(0).phase == TouchPhase::Ended; }},
      {"back key",
       [] {
         InputInjector::KeyDown(KeyCode::Escape);
         InputInjector::KeyDown(KeyCode::Escape);  // auto-repeat adds nothing
         InputInjector::KeyUp(KeyCode::Escape);
       },
       [] { return Input::GetKeyDown(KeyCode::Escape); }, [] { return Input::GetKey(KeyCode::Escape); },
       [] { return Input::GetKeyUp(KeyCode::Escape); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.inject();
    Step();
    EXPECT_TRUE(c.down());
    EXPECT_FALSE(c.up());
    if (std::string(c.what) != "touch tap") {
      EXPECT_TRUE(c.held());
    }
    Step();
    EXPECT_FALSE(c.down());
    EXPECT_FALSE(c.held());
    EXPECT_TRUE(c.up());
    Step();
    EXPECT_FALSE(c.down() || c.held() || c.up());
  }
  EXPECT_EQ(Input::mousePosition(), Vector2(10, 20));
}

TEST_F(InputTest, TwoTouchesLiftedInOneFrameEndTogether) {
  InputInjector::TouchDown(0, {100, 100});
  InputInjector::TouchDown(1, {500, 900});
  Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  // The fingers lift in the opposite order to going down, so the check on index 0 below can tell
  // the two orders apart.
  InputInjector::TouchUp(1, {500, 900});
  InputInjector::TouchUp(0, {100, 100});
  Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // the order is the order of going down
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, SameFingerTappingTwiceWithinOnePollKeepsEveryPhaseAndCountsTaps) {
  InputInjector::TouchDown(0, {300, 300});
  InputInjector::TouchUp(0, {300, 300});
  InputInjector::TouchDown(0, {305, 302});
  InputInjector::TouchUp(0, {305, 302});
  std::vector<std::pair<TouchPhase, int>> seen;
  // Four events are spread over four polls, one phase each, and the fifth poll must add nothing.
  // The second tap lands only (5, 2) away from the first and soon after it, so it counts as tap 2.
  for (int i = 0; i < 5; ++i) {
    Step();
    for (const Touch& t : Input::touches()) seen.emplace_back(t.phase, t.tapCount);
  }
  const std::vector<std::pair<TouchPhase, int>> expected = {
      {TouchPhase::Began, 1}, {TouchPhase::Ended, 1}, {TouchPhase::Began, 2}, {TouchPhase::Ended, 2}};
  EXPECT_EQ(seen, expected);
}

TEST_F(InputTest, ReleaseAllCancelsTouchesAndReleasesButtons) {
  InputInjector::TouchDown(0, {1, 1});
  InputInjector::MouseDown({5, 5});
  InputInjector::KeyDown(KeyCode::Space);
  Step();
  // The release is also seen only at the next poll. Touches end as Canceled rather than Ended, so
  // a game can tell an interruption from a real lift, while buttons and keys report an ordinary
  // release.
  InputInjector::ReleaseAll();
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, DriverTapsWithTouchesOrTheMouseAndASecondInstallDoesNotDoublePoll) {
  // If the second install polled again, one frame would advance the queue twice and the observers
  // below would miss the Began phase or the button press.
  engine::testing::InputDriver driver(w.world());  // installs the poll a second time
  EXPECT_TRUE(Input::touchSupported());            // headless default
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);

  std::vector<TouchPhase> phases;
  // Tap runs the frames itself, so the phases have to be recorded from inside each frame; checking
  // after it returns would be too late.
  auto watch = w.world().onRender.Add([&] {
    for (const Touch& t : Input::touches()) phases.push_back(t.phase);
  });
  driver.Tap(540, 960);
  EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));

  // With touch reported as unsupported, the same Tap call goes through the mouse instead.
  Input::SetTouchSupported(false);
  int downs = 0, ups = 0;
  auto watchMouse = w.world().onRender.Add([&] {
    downs += Input::GetMouseButtonDown(0);
    ups += Input::GetMouseButtonUp(0);
  });
  driver.Tap(10, 10);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(Input::mousePosition(), Vector2(10, 10));
  // Both observers hold references to locals of this test, so they are detached before those
  // locals disappear.
  watch.Remove();
  watchMouse.Remove();
}
