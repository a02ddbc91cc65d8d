/*
 * Builds raw SDL events by hand and feeds them to the translation layer, then steps the world and
 * reads the result from the ordinary input queries. The path under test covers coordinate
 * conversion, finger numbering, dropping of duplicate or off-screen presses, and key mapping.
 * Every expected position depends on the viewport set by the fixture.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/sdl/SdlInput.h"
#include "engine/testing/TestWorld.h"

using namespace engine;

namespace {
// SDL gives finger positions as fractions of the window, with y growing downwards. The defaults
// stand for an ordinary finger on a real touch device.
SDL_Event Finger(Uint32 type, float nx, float ny, SDL_FingerID finger = 77, SDL_TouchID touch = 5) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = finger;
  e.tfinger.x = nx;
  e.tfinger.y = ny;
  return e;
}
// Unlike fingers, mouse events carry window points. A value of SDL_TOUCH_MOUSEID in which marks a
// click that SDL made up from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  engine::testing::TestWorld w;
  ScopedSubscription poll = Input::Install(w.world());
  // A high-DPI window of 600 × 960 points (1200 × 1920 pixels), letterboxed to a 1080 × 1920 area.
  void SetUp() override { sdl::SetViewport({Rect(60, 0, 1080, 1920), 1200, 1920, 600, 960}); }
};
}  // namespace

TEST_F(SdlInputTest, FingerAtNormalisedCoordinatesBecomesBottomLeftPixelTouch) {
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);
  EXPECT_TRUE(sdl::FeedInputEvent(Finger(SDL_FINGERDOWN, 0.5f, 0.75f)));
  w.Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // SDL's 77 becomes the first free small id
  // x is 0.5 × 1200 - 60 = 540. y is flipped to count from the bottom: 1920 - 0.75 × 1920 = 480.
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(540, 480));

  sdl::FeedInputEvent(Finger(SDL_FINGERMOTION, 0.55f, 0.5f));
  w.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // x is 0.55 × 1200 - 60 = 600. The tolerance is there because 0.55 has no exact float form.
  EXPECT_NEAR(Input::GetTouch(0).position.x, 600, 1e-3);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 960, 1e-3);

  sdl::FeedInputEvent(Finger(SDL_FINGERUP, 0.55f, 0.5f));
  w.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST_F(SdlInputTest, MouseIsScaledFromWindowPointsAndSynthesizedCopiesAreIgnored) {
  // A touch that SDL also reports as a mouse click: only the touch counts.
  sdl::FeedInputEvent(Finger(SDL_FINGERDOWN, 0.25f, 0.25f));
  EXPECT_FALSE(sdl::FeedInputEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 150, 240, SDL_TOUCH_MOUSEID)));
  // A mouse click that SDL also reports as a touch: only the mouse counts.
  EXPECT_TRUE(sdl::FeedInputEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 300, 240)));
  EXPECT_FALSE(sdl::FeedInputEvent(Finger(SDL_FINGERDOWN, 0.5f, 0.25f, 0, SDL_MOUSE_TOUCHID)));
  w.Step();
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // (300, 240) points → (600, 480) drawable pixels → x 600 − 60, y 1920 − 480.
  EXPECT_EQ(Input::mousePosition(), Vector2(540, 1440));
}

TEST_F(SdlInputTest, PressOnTheLetterboxBarIsIgnoredAndFocusLossCancelsTouches) {
  sdl::FeedInputEvent(Finger(SDL_FINGERDOWN, 0.02f, 0.5f, 1));  // x = 24 drawable px: on the left bar
  // 10 points are 20 drawable pixels, which is also inside the 60-pixel left bar.
  sdl::FeedInputEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 100));
  w.Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  sdl::FeedInputEvent(Finger(SDL_FINGERUP, 0.02f, 0.5f, 1));  // its release is ignored too

  sdl::FeedInputEvent(Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 2));
  w.Step();
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_TRUE(sdl::FeedInputEvent(focus));
  sdl::FeedInputEvent(Finger(SDL_FINGERUP, 0.5f, 0.5f, 2));  // arrives after the loss: ignored
  w.Step();
  // Exactly one touch remains: the loss of focus cancels finger 2, and neither its late release
  // nor the finger from the bar adds another.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(SdlInputTest, BackAndEscapeAreTheBackKeyAndRepeatsAreIgnored) {
  EXPECT_EQ(sdl::KeyFromSdl(SDLK_AC_BACK), KeyCode::Escape);
  EXPECT_EQ(sdl::KeyFromSdl(SDLK_q), KeyCode::Q);
  EXPECT_EQ(sdl::KeyFromSdl(SDLK_F11), KeyCode::F11);
  // A key without a counterpart maps to None.
  EXPECT_EQ(sdl::KeyFromSdl(SDLK_CAPSLOCK), KeyCode::None);
  EXPECT_EQ(KeyCodeName(KeyCode::F11), "F11");

  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = SDLK_AC_BACK;
  sdl::FeedInputEvent(down);
  w.Step();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  // SDL marks auto-repeat by a nonzero repeat field. With no key-up in between, the key must stay
  // held without counting as a new press.
  down.key.repeat = 1;
  sdl::FeedInputEvent(down);
  w.Step();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
}
