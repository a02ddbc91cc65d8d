#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/sdl/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/ProceduralSprites.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/TestWorld.h"

using namespace engine;

TEST(Window, ParsesSizes) {
  struct Case {
    const char* text;
    bool ok;
    int w, h;
  };
  for (Case c : {Case{"540x960", true, 540, 960},
                 {"1080X1920", true, 1080, 1920},
                 {"540", false, 0, 0},
                 {"x960", false, 0, 0},
                 {"540x", false, 0, 0},
                 {"10x10", false, 0, 0},
                 {"540x960x2", false, 0, 0},
                 {"-540x960", false, 0, 0},
                 {"99999x960", false, 0, 0}}) {
    int w = 0, h = 0;
    EXPECT_EQ(Window::ParseSize(c.text, w, h), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::pair(w, h), std::pair(c.w, c.h)) << c.text;
    }
  }
}

TEST(Window, ReportsWhyThereIsNoDisplay) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string why;
  EXPECT_FALSE(Window::DisplayAvailable(&why));
  EXPECT_NE(why.find("dummy"), std::string::npos) << why;
  const std::string line = Window::NoDisplayMessage(why);
  EXPECT_NE(line.find("--headless"), std::string::npos);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  unsetenv("SDL_VIDEODRIVER");
}

// Needs a display: scripts/test gives it a virtual one and asks for it (FACEDROP_REQUIRE_DISPLAY=1), so
// there the window path is tested and never skipped; elsewhere it is skipped without one.
TEST(Window, LetterboxesDrawsAndTurnsWindowEventsIntoNotifications) {
  std::string why;
  if (!Window::DisplayAvailable(&why)) {
    const char* required = std::getenv("FACEDROP_REQUIRE_DISPLAY");
    if (required && std::string(required) == "1") FAIL() << "no display, and one is required: " << why;
    GTEST_SKIP() << why;
  }
  engine::testing::TestWorld w;
  Window::Options o;
  o.width = 400;  // wider than 9:16: bars left and right
  o.height = 900;
  std::string error;
  auto window = Window::Open(o, &error);
  ASSERT_TRUE(window) << error;
  std::vector<std::string> seen;
  int sdlEvents = 0;
  window->onPause.Add([&](bool p) { seen.push_back(p ? "pause" : "resume"); });
  window->onFocus.Add([&](bool f) { seen.push_back(f ? "focus" : "blur"); });
  window->onQuit.Add([&] { seen.push_back("quit"); });
  window->onSdlEvent.Add([&](const SDL_Event&) { ++sdlEvents; });
  ASSERT_TRUE(window->PumpEvents());
  const IntRect g = window->GameRect();
  ASSERT_GT(g.w, 0);
  EXPECT_NEAR(double(g.w) / g.h, 9.0 / 16.0, 0.01);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(window->sdlRenderer(), &ow, &oh);
  const float scale = float(ow) / 400.f;  // high-DPI output
  const Vector2 bottomLeft = window->WindowToScreen(float(g.x) / scale, float(g.y + g.h) / scale);
  EXPECT_NEAR(bottomLeft.x, 0, 1);
  EXPECT_NEAR(bottomLeft.y, 0, 1);

  {
    RenderSystem render(window->CreateDevice());
    render.Attach(w.world());
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->backgroundColor = Color(0, 0, 1);
    GameObject::Create("s")->AddComponent<SpriteRenderer>(
        ProceduralSprites::Rectangle(100, 100, {255, 0, 0, 255}));
    w.Step();
    const PixelBuffer p = render.ReadScreen();
    ASSERT_EQ(p.width, g.w);
    EXPECT_EQ(p.GetPixel(g.w / 2, g.h / 2), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(p.GetPixel(2, 2), (Color32{0, 0, 255, 255}));
    std::string shotError;
    EXPECT_TRUE(render.Screenshot(w.dataDir() / "window.png", &shotError)) << shotError;
  }

  const Uint32 id = SDL_GetWindowID(window->sdlWindow());
  for (Uint8 ev : {Uint8(SDL_WINDOWEVENT_MINIMIZED), Uint8(SDL_WINDOWEVENT_RESTORED),
                   Uint8(SDL_WINDOWEVENT_FOCUS_LOST), Uint8(SDL_WINDOWEVENT_FOCUS_GAINED)}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = ev;
    SDL_PushEvent(&e);
  }
  seen.clear();
  sdlEvents = 0;
  ASSERT_TRUE(window->PumpEvents());
  EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "blur", "focus"}));
  EXPECT_GE(sdlEvents, 4);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window->PumpEvents());
  EXPECT_EQ(seen.back(), "quit");
  EXPECT_FALSE(window->PumpEvents());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "quit"), 1);
}
