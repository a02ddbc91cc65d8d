/*
 * Drives the finger tracker with injected touches and mouse clicks and checks both its events and
 * its per-frame queries. InputInjector supplies the input, Step runs the frames in which the
 * driver reads it and updates its fingers, and the handlers set up by Record note each event for
 * Got() to list. A tap is held back after the release, because a second press within the window
 * turns the pair into a double tap. Whether touches or the mouse are read depends on the touch
 * support set at the start, so the fixture sets that before it first uses the tracker.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/touch/ZeltTouch.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/EventSystem.h"

using engine::InputInjector;
using engine::Vector2;
using Zeltor::ZeltTouch::TouchPhase;
using Zeltor::ZeltTouch::TouchType;
using Zeltor::ZeltTouch::ZeltFinger;
using Zeltor::ZeltTouch::ZeltTouch;

namespace {
// A layer of the caller's own, away from the UI layer.
constexpr int FACE_LAYER = 8;

constexpr double kStep = 0.0625;  // binary-exact: the tap window (> 0.2 s) closes on the 4th update

// Plain copies of what a handler was given, since the finger itself may be dropped later. The
// defaulted comparison lets EXPECT_EQ compare whole lists.
struct Event {
  std::string name;
  int id;
  Vector2 start;
  bool operator==(const Event&) const = default;
};

class Touch : public ::testing::Test {
 protected:
  void SetUp() override { Start(true); }
  // Touch support is set first because EnableFinger creates the driver. Passing false makes the
  // same fixture test the mouse.
  void Start(bool touchScreen) {
    engine::Input::SetTouchSupported(touchScreen);
    ZeltTouch::EnableFinger(true);  // first use: creates the driver
    Record("down", ZeltTouch::OnFingerDown());
    Record("up", ZeltTouch::OnFingerUp());
    Record("tap", ZeltTouch::OnFingerTap());
    Record("double", ZeltTouch::OnFingerDoubleTap());
  }
  // The handler writes into this fixture, so its subscription is kept in subs and ends with the
  // fixture.
  void Record(const char* name, ZeltTouch::FingerEvent& e) {
    subs.emplace_back(e.Add([this, name](ZeltFinger& f) {
      events.push_back({name, f.Id(), f.StartScreenPosition()});
    }));
  }
  std::vector<std::string> Got() const {
    std::vector<std::string> n;
    for (auto& e : events) n.push_back(e.name);
    return n;
  }
  void Step(int frames = 1) { world.Step(frames); }
  // Only injects the input. The tracker sees it in the next Step.
  void Down(int id, Vector2 p) { InputInjector::TouchDown(id, p); }
  void Up(int id, Vector2 p) { InputInjector::TouchUp(id, p); }

  // Members are destroyed in reverse order: the subscriptions go first, while the event list they
  // write to and the world still exist.
  engine::testing::TestWorld world{kStep};
  std::vector<Event> events;
  std::vector<engine::ScopedSubscription> subs;
};

using Names = std::vector<std::string>;

TEST_F(Touch, QuickTapRaisesDownUpThenTapAfterTheWindow) {
  EXPECT_EQ(ZeltTouch::Type(), TouchType::Finger);
  Down(0, {100, 100});
  Step();
  // The argument says whether a press that began on the UI counts as well.
  EXPECT_TRUE(ZeltTouch::FingerDownThisFrame(false));
  EXPECT_EQ(ZeltTouch::GetFingerPosition(), Vector2(100, 100));
  Step();
  EXPECT_FALSE(ZeltTouch::FingerDownThisFrame(true));  // one frame per press
  EXPECT_TRUE(ZeltTouch::FingerHoldThisFrame(false));
  // The finger moved 40 pixels, within the 100 that a tap allows.
  Up(0, {140, 100});
  Step();
  EXPECT_EQ(Got(), (Names{"down", "up"}));
  EXPECT_TRUE(ZeltTouch::FingerUpThisFrame(false));
  EXPECT_EQ(ZeltTouch::GetFingerPosition(), Vector2(140, 100));  // lifted this frame
  Step(3);                                                       // 0.1875 s up
  EXPECT_FALSE(ZeltTouch::FingerUpThisFrame(true));
  EXPECT_EQ(Got(), (Names{"down", "up"}));
  Step();  // 0.25 s up
  EXPECT_EQ(Got(), (Names{"down", "up", "tap"}));
  Step(2);
  EXPECT_TRUE(ZeltTouch::Fingers().empty());
  // Empties the log so that the error found below can only come from the position query that
  // follows.
  world.ClearLog();
  EXPECT_EQ(ZeltTouch::GetFingerPosition(), Vector2(0, 0));
  EXPECT_TRUE(
      world.LogContains("Don't has finger touch on screen or just finger up", engine::LogLevel::Error));
}

TEST_F(Touch, AThrowingHandlerIsLoggedOnceAndNeitherStopsTheOthersNorTheFinger) {
  // Subscribed first, so it runs before the recorder of each event.
  auto failing = [](ZeltFinger&) { throw std::runtime_error("boom"); };
  // Clear removes the fixture's recorders from these two events, and clearing subs drops the
  // remaining ones. The up event therefore has no recorder here and is missing from the expected
  // names.
  ZeltTouch::OnFingerTap().Clear();
  ZeltTouch::OnFingerDown().Clear();
  events.clear();
  subs.clear();
  subs.emplace_back(ZeltTouch::OnFingerTap().Add(failing));
  subs.emplace_back(ZeltTouch::OnFingerDown().Add(failing));
  Record("down", ZeltTouch::OnFingerDown());
  Record("tap", ZeltTouch::OnFingerTap());
  for (int press = 0; press < 2; ++press) {
    // Each round uses a new touch id. The second round shows that tracking goes on after handlers
    // have thrown.
    Down(press, {100, 100});
    Step();
    Up(press, {100, 100});
    Step(8);  // well past the tap window
  }
  EXPECT_EQ(Got(), (Names{"down", "tap", "down", "tap"})) << "the second press was read";
  EXPECT_EQ(world.LogCount("a tap handler failed: boom"), 2) << "once per tap, not every frame";
  EXPECT_EQ(world.LogCount("a finger-down handler failed: boom"), 2);
  EXPECT_TRUE(ZeltTouch::Fingers().empty());
}

TEST_F(Touch, ADragBeyond100PixelsIsNoTapAndItsDeltaIsReported) {
  // Without a finger the delta is zero.
  EXPECT_EQ(ZeltTouch::ScreenSwipeDelta(), Vector2(0, 0));
  Down(0, {100, 100});
  Step();
  // 150 pixels from the start, beyond the limit of 100. The finger still goes up, but no tap
  // follows however long the test waits.
  InputInjector::TouchMove(0, {250, 100});
  Step();
  EXPECT_TRUE(ZeltTouch::FingerSwipeThisFrame(false));
  EXPECT_EQ(ZeltTouch::ScreenSwipeDelta(), Vector2(150, 0));
  Up(0, {250, 100});
  Step(8);
  EXPECT_EQ(Got(), (Names{"down", "up"}));
}

TEST_F(Touch, DoubleTapCarriesTheFirstFingerForTouchesAndRaisesNoTaps) {
  Down(0, {100, 100});
  Step();
  Up(0, {100, 100});
  Step();
  // The second press lands 60 pixels away while the first finger is still waiting for its window
  // to close, so the two make a pair.
  Down(1, {160, 100});  // the first has been up for one update when this one is released
  Step();
  Up(1, {160, 100});
  Step();
  EXPECT_FALSE(ZeltTouch::FingerUpThisFrame(true));  // the second finger is dropped at once
  // Waits well past the window, so a tap left over from either finger would show up in the list.
  Step(8);
  EXPECT_EQ(Got(), (Names{"down", "up", "down", "up", "double"}));
  // For touches the event carries the first finger, which started at x = 100. The mouse test
  // expects the second one.
  EXPECT_EQ(events.back().start, Vector2(100, 100));
  EXPECT_TRUE(ZeltTouch::Fingers().empty());
}

TEST_F(Touch, TwoTouchesLiftedInOneFrameEachTap) {
  Down(0, {100, 100});
  Down(1, {130, 100});
  Step();
  // Neither finger was up before the other was released, so they do not pair up although they are
  // only 30 pixels apart.
  Up(0, {100, 100});
  Up(1, {130, 100});
  Step(6);
  EXPECT_EQ(Got(), (Names{"down", "down", "up", "up", "tap", "tap"}));
}

TEST_F(Touch, TimeScaleZeroHoldsTheReleaseUntilTimeRuns) {
  Down(0, {100, 100});
  Step();
  Up(0, {100, 100});
  // The release timer runs on scaled time. Ten frames at scale 0 add nothing to it, so the tap can
  // only come once the scale is back at 1.
  engine::Time::SetTimeScale(0);
  Step(10);
  EXPECT_TRUE(ZeltTouch::FingerUpThisFrame(false));  // still in the frame of its release, as far as it knows
  EXPECT_EQ(Got(), (Names{"down", "up"}));
  engine::Time::SetTimeScale(1);
  Step(5);
  EXPECT_EQ(Got(), (Names{"down", "up", "tap"}));
}

TEST_F(Touch, TrackingOffDropsFingersWithoutEventsAfterOneLastTapCheck) {
  // The whole touch, press and release, happens while tracking is off and must leave no trace.
  ZeltTouch::EnableFinger(false);
  Down(0, {100, 100});
  Step();
  EXPECT_FALSE(ZeltTouch::FingerDownThisFrame(true));
  Up(0, {100, 100});
  Step(6);
  EXPECT_TRUE(events.empty());

  ZeltTouch::EnableFinger(true);
  Down(0, {100, 100});
  Step();
  EXPECT_TRUE(ZeltTouch::FingerDownThisFrame(false));  // the next press is seen
  Up(0, {100, 100});
  Step(4);  // the release frame, then 0.1875 s up
  ZeltTouch::EnableFinger(false);
  Step();  // its timer crosses 0.2 s in this very update: tap checked, then everything dropped
  EXPECT_EQ(Got(), (Names{"down", "up", "tap"}));
  EXPECT_TRUE(ZeltTouch::Fingers().empty());

  ZeltTouch::EnableFinger(true);
  Down(0, {300, 300});
  Step(2);
  ZeltTouch::EnableFinger(false);
  Step();
  // The finger was dropped in the step before, so this release belongs to no finger and raises
  // nothing.
  Up(0, {300, 300});
  Step(6);
  EXPECT_EQ(Got(), (Names{"down", "up", "tap", "down"}));  // held finger dropped: no up, no tap
}

TEST_F(Touch, AnUntrackedTouchIsSkippedAndLaterTouchesOfTheFrameStillCount) {
  ZeltTouch::EnableFinger(false);
  Down(0, {100, 100});  // down while tracking is off
  Step();
  ZeltTouch::EnableFinger(true);
  // Touch 0 has no finger, since its press was never read, and it comes first in this frame.
  // Skipping it must not end the reading before touch 1, whose press is new.
  InputInjector::TouchMove(0, {110, 100});
  Down(1, {500, 500});
  Step();
  EXPECT_EQ(events, (std::vector<Event>{{"down", 1, {500, 500}}}));
  Up(0, {110, 100});
  Up(1, {500, 500});
  Step(6);
  EXPECT_EQ(Got(), (Names{"down", "up", "tap"}));
}

TEST_F(Touch, ACancelledTouchFinishesWithoutUpOrTap) {
  Down(0, {100, 100});
  Step();
  InputInjector::TouchCancel(0);
  Step();
  // A cancelled finger stays listed for one frame with its phase, so that callers can see it, and
  // is gone after the next update.
  ASSERT_EQ(ZeltTouch::Fingers().size(), 1u);
  EXPECT_EQ(ZeltTouch::Fingers()[0]->Phase(), TouchPhase::Canceled);
  EXPECT_FALSE(ZeltTouch::FingerUpThisFrame(true));
  Step();
  EXPECT_TRUE(ZeltTouch::Fingers().empty());
  Step(6);
  EXPECT_EQ(Got(), (Names{"down"}));
}

TEST_F(Touch, APressOnAUiButtonIsLeftOutUnlessAsked) {
  engine::Canvas* canvas = engine::DefaultControls::CreateCanvas();
  // The button sits at the centre of the screen, (540, 960). The image below is placed 600 lower,
  // at (540, 360).
  auto* button =
      engine::DefaultControls::CreateButton(canvas->gameObject()->transform(), "Play", "Play", {300, 100});
  int clicks = 0;
  auto click = button->onClick.Add([&] { ++clicks; });
  // An image on another layer does not count as the UI.
  auto* face = engine::DefaultControls::CreateImage(canvas->gameObject()->transform(), "Face",
                                                    engine::Color::white(), {200, 200}, {0, -600});
  // The layer is what separates the two: both are UI graphics on one canvas, but only the button
  // counts as the UI.
  face->gameObject()->SetLayer(FACE_LAYER);

  Down(0, {540, 960});
  Step();
  EXPECT_EQ(Got(), (Names{"down"}));
  EXPECT_FALSE(ZeltTouch::FingerDownThisFrame(false));
  EXPECT_TRUE(ZeltTouch::FingerDownThisFrame(true));
  EXPECT_TRUE(ZeltTouch::Fingers()[0]->StartOverGui());
  Up(0, {540, 960});
  Step(6);
  EXPECT_EQ(Got(), (Names{"down", "up", "tap"}));  // the events do not care
  EXPECT_EQ(clicks, 1);                            // and the button still gets its click

  Down(0, {540, 360});  // over the image on the Face layer
  Step();
  EXPECT_TRUE(ZeltTouch::FingerDownThisFrame(false));
  EXPECT_FALSE(ZeltTouch::PointOverGui({540, 360}));
  // Nothing is drawn at this point, so it is not over the UI either.
  EXPECT_FALSE(ZeltTouch::PointOverGui({100, 1800}));
}

TEST_F(Touch, WithoutAWorkingEventSystemEachPressLogsAndCountsAsNotOverTheUi) {
  engine::Canvas* canvas = engine::DefaultControls::CreateCanvas();
  engine::DefaultControls::CreateButton(canvas->gameObject()->transform(), "Play", "Play", {300, 100});
  // This switch is static, so it is turned on again before the final checks.
  engine::EventSystem::SetEnabled(false);
  for (int press = 0; press < 2; ++press) {
    Down(0, {540, 960});
    Step();
    EXPECT_TRUE(ZeltTouch::FingerDownThisFrame(false));
    Up(0, {540, 960});
    Step(6);
  }
  engine::EventSystem::SetEnabled(true);
  // Two presses give two messages: the UI is tested once when a finger goes down and not in every
  // frame it is held.
  EXPECT_EQ(world.LogCount("Failed to RaycastGui because your scene doesn't have an event system!"), 2);
  EXPECT_EQ(Got(), (Names{"down", "up", "tap", "down", "up", "tap"}));
}

TEST_F(Touch, TheDriverIsOneObjectKeptAcrossLoadsAndFindsTheMainCameraAgain) {
  ZeltTouch* driver = ZeltTouch::Instance();
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->gameObject()->name(), "ZeltTouch");
  EXPECT_TRUE(driver->gameObject()->survivesSceneLoads());
  // No camera exists yet. The lookup is repeated on later calls, so a camera created afterwards is
  // found without telling the driver.
  EXPECT_EQ(driver->Camera(), nullptr);
  auto* first = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
  EXPECT_EQ(driver->Camera(), first);
  engine::GameObject::Destroy(first->gameObject());
  // Gives the destruction a frame to take effect before the next camera is looked up.
  Step();
  auto* second = engine::GameObject::Create("Other Camera")->AddComponent<engine::Camera>();
  EXPECT_EQ(driver->Camera(), second);
  world.world().UnloadAllScenes();
  Step();
  EXPECT_EQ(ZeltTouch::Instance(), driver);
}

TEST_F(Touch, ScreenFactorsAndPoolSize) {
  // 400 dpi gives 0.5, which fits 200 / dpi. A dpi of 0 means that it is not known, and the factor
  // is then 1 instead of a division by zero.
  engine::Screen::SetDpi(400);
  EXPECT_FLOAT_EQ(ZeltTouch::ScalingFactor(), 0.5f);
  engine::Screen::SetDpi(0);
  EXPECT_FLOAT_EQ(ZeltTouch::ScalingFactor(), 1.f);
  engine::Screen::SetSize(1080, 1920);
  // The factor is one over the width of the screen, not its height.
  EXPECT_FLOAT_EQ(ZeltTouch::ScreenFactor(), 1.f / 1080.f);
  Down(0, {1, 1});
  Down(1, {2, 2});
  Step();
  // The pool cannot be made smaller than the number of fingers in use. Two are down, so 1 is
  // refused and 2 is accepted.
  EXPECT_THROW(ZeltTouch::SetPoolSize(1), std::invalid_argument);
  EXPECT_NO_THROW(ZeltTouch::SetPoolSize(2));
  EXPECT_EQ(ZeltTouch::Fingers().size(), 2u);
}

TEST_F(Touch, PressesBeyond999FingersAreIgnored) {
  // Two presses more than the pool of 999 holds. The surplus ones get no finger and no event.
  for (int id = 0; id < 1001; ++id) Down(id, {float(id), 0});
  Step();
  EXPECT_EQ(ZeltTouch::Fingers().size(), 999u);
  EXPECT_EQ(events.size(), 999u);
  for (int id = 0; id < 1001; ++id) Up(id, {float(id), 0});
  Step();  // the two untracked releases are skipped
  const auto got = Got();
  // Each tracked finger gets exactly one release, and the skipped ones do not keep others from
  // theirs.
  EXPECT_EQ(std::count(got.begin(), got.end(), "up"), 999);
}

class Mouse : public Touch {
 protected:
  // Replaces the base SetUp instead of calling it, so each event is recorded once and no touch
  // screen is reported.
  void SetUp() override { Start(false); }
};

TEST_F(Mouse, DoubleClickCarriesTheSecondFingerAndAFastClickIsATap) {
  EXPECT_EQ(ZeltTouch::Type(), TouchType::Mouse);
  // Press and release fall into one frame, yet neither is lost: the press is reported in the first
  // update and the release in the next.
  InputInjector::MouseDown({100, 100});
  InputInjector::MouseUp({100, 100});  // down and up before one poll
  Step();
  EXPECT_TRUE(ZeltTouch::FingerDownThisFrame(false));
  Step();
  EXPECT_TRUE(ZeltTouch::FingerUpThisFrame(false));
  Step(5);
  EXPECT_EQ(Got(), (Names{"down", "up", "tap"}));

  events.clear();
  InputInjector::MouseDown({100, 100});
  Step();
  InputInjector::MouseUp({100, 100});
  Step();
  // Moved by 50 and 20 pixels, still near enough to the first click to pair with it.
  InputInjector::MouseDown({150, 120});
  Step();
  InputInjector::MouseUp({150, 120});
  Step(8);
  EXPECT_EQ(Got(), (Names{"down", "up", "down", "up", "double"}));
  EXPECT_EQ(events.back().start, Vector2(150, 120));
  // The mouse has a single id, so both clicks carry 0 and only the start position tells them
  // apart.
  EXPECT_EQ(events.back().id, 0);
}

TEST_F(Mouse, AHeldButtonMovesWithin100PixelsAndIsStationaryBeyond) {
  InputInjector::MouseDown({100, 100});
  Step();
  Step();
  ASSERT_EQ(ZeltTouch::Fingers().size(), 1u);
  EXPECT_EQ(ZeltTouch::Fingers()[0]->Phase(), TouchPhase::Moved);  // not moving counts as moving
  // 200 pixels from where the button went down. Beyond 100 the phase becomes Stationary, so this
  // counts as a hold and not as a swipe, unlike a touch dragged that far.
  InputInjector::MouseMove({300, 100});
  Step();
  EXPECT_EQ(ZeltTouch::Fingers()[0]->Phase(), TouchPhase::Stationary);
  EXPECT_TRUE(ZeltTouch::FingerHoldThisFrame(false));
  EXPECT_FALSE(ZeltTouch::FingerSwipeThisFrame(false));
}

}  // namespace
