/*
 * Tests the SDL window from plain parsing up to finished pixels. Size parsing and the no-display
 * message need no window; the later tests open one, attach a RenderSystem to a device the window
 * creates, step a TestWorld and read the screen back. Input runs the other way: SDL events are put
 * in SDL's queue and reach the callbacks when PumpEvents drains it. Objects built from the window
 * sit in inner scopes, so they are gone before the window is.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/platform/sdl/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ProceduralSprites.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/TestWorld.h"

using namespace engine;

// Window tests need a display: scripts/test gives it a virtual one and asks for it
// (FACEDROP_REQUIRE_DISPLAY=1), so there the window path is tested and never skipped; elsewhere it is
// skipped without one.
#define NEED_DISPLAY()                                                                                    \
  do {                                                                                                    \
    std::string why;                                                                                      \
    if (!Window::DisplayAvailable(&why)) {                                                                \
      const char* required = std::getenv("FACEDROP_REQUIRE_DISPLAY");                                     \
      if (required && std::string(required) == "1") FAIL() << "no display, and one is required: " << why; \
      GTEST_SKIP() << why;                                                                                \
    }                                                                                                     \
  } while (0)

// The form alone does not decide: 10x10 and 99999x960 are well formed but refused for their
// values, so there is a lower and an upper limit. Either case of the separator is accepted.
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
    // The outputs are compared only after a successful parse, so the test leaves open what a
    // refused text does to them.
    int w = 0, h = 0;
    EXPECT_EQ(Window::ParseSize(c.text, w, h), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::pair(w, h), std::pair(c.w, c.h)) << c.text;
    }
  }
}

TEST(Window, ReportsWhyThereIsNoDisplay) {
  // Forcing SDL's dummy driver gives the same answer on machines with and without a display; the
  // last argument replaces a value already set.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string why;
  EXPECT_FALSE(Window::DisplayAvailable(&why));
  EXPECT_NE(why.find("dummy"), std::string::npos) << why;
  const std::string line = Window::NoDisplayMessage(why);
  EXPECT_NE(line.find("--headless"), std::string::npos);
  // The message has to stay on a single line, whatever reason is put into it.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // Later tests ask DisplayAvailable too and would be skipped or fail if the variable stayed. The
  // checks above are EXPECTs, which do not return early, so this line is reached even when one
  // fails.
  unsetenv("SDL_VIDEODRIVER");
}

TEST(Window, LetterboxesDrawsAndTurnsWindowEventsIntoNotifications) {
  NEED_DISPLAY();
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
  // Opening a window can queue events of its own; this first pump takes them before anything is
  // measured.
  ASSERT_TRUE(window->PumpEvents());
  const IntRect g = window->GameRect();
  ASSERT_GT(g.w, 0);
  // At full width 400 a 9:16 rectangle is about 711 high, while one 900 high would need a width of
  // about 506. The tolerance leaves room for rounding to whole pixels.
  EXPECT_NEAR(double(g.w) / g.h, 9.0 / 16.0, 0.01);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(window->sdlRenderer(), &ow, &oh);
  // GameRect is in output pixels but WindowToScreen takes window units, so the corner is divided
  // by this factor: an 800 pixel wide output gives 2. The lower edge, g.y + g.h, must map to y = 0
  // because screen coordinates grow upwards.
  const float scale = float(ow) / 400.f;  // high-DPI output
  const Vector2 bottomLeft = window->WindowToScreen(float(g.x) / scale, float(g.y + g.h) / scale);
  EXPECT_NEAR(bottomLeft.x, 0, 1);
  EXPECT_NEAR(bottomLeft.y, 0, 1);

  {
    // The device comes from the window, so this scope ends the RenderSystem while the window is
    // still open.
    RenderSystem render(window->CreateDevice());
    render.Attach(w.world());
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->backgroundColor = Color(0, 0, 1);
    GameObject::Create("s")->AddComponent<SpriteRenderer>(
        ProceduralSprites::Rectangle(100, 100, {255, 0, 0, 255}));
    w.Step();
    const PixelBuffer p = render.ReadScreen();
    // The picture read back covers the game rectangle without the bars. Pixel (2, 2) is therefore
    // the camera's blue background, and the centre is the red sprite.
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
    // SDL copies the event into its queue, so the local may go out of scope at once. Nothing is
    // checked until the pump below.
    SDL_PushEvent(&e);
  }
  // Forgets what opening the window and the first pump reported, so that the exact list below
  // holds just the four pushed events, in the order pushed.
  seen.clear();
  sdlEvents = 0;
  ASSERT_TRUE(window->PumpEvents());
  EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "blur", "focus"}));
  // A lower bound, since the raw callback also sees events the platform adds by itself.
  EXPECT_GE(sdlEvents, 4);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window->PumpEvents());
  EXPECT_EQ(seen.back(), "quit");
  // Quitting is lasting: PumpEvents keeps returning false with no new event queued, yet onQuit is
  // not raised a second time.
  EXPECT_FALSE(window->PumpEvents());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "quit"), 1);
}

// The window decodes pictures in the background and may show one a few frames late; once the decodes are
// done every picture is there, at the same pixels the headless device draws without that.
TEST(Window, PicturesDecodedInTheBackgroundEndUpAsTheHeadlessDeviceDrawsThem) {
  NEED_DISPLAY();
  // Thirty distinct 256 × 256 pictures, each drawn at a quarter of its size (so uploaded shrunk), too many
  // to decode in one frame; half of them below the screen.
  std::vector<std::shared_ptr<Sprite>> sprites;
  // Red tells the pictures apart and stays within a byte (29 * 8 = 232). Alpha runs from 192 to
  // 255, so blending is compared as well.
  for (int i = 0; i < 30; ++i) {
    PixelBuffer p(256, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        p.SetPixel(x, y, {uint8_t(i * 8), uint8_t(x), uint8_t(y), uint8_t(255 - (x + y) % 64)});
    const auto file =
        std::filesystem::temp_directory_path() / ("facedrop-window-pic-" + std::to_string(i) + ".png");
    ASSERT_TRUE(SavePng(p, file));
    std::ifstream in(file, std::ios::binary);
    // The texture is given the encoded bytes, not pixels, which leaves the decoding to the
    // renderer. The bytes are in memory by now, so the file can go before anything is drawn.
    auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    sprites.push_back(Sprite::Create(Texture2D::FromEncoded(bytes, 256, 256, "pic" + std::to_string(i)), {},
                                     {0.5f, 0.5f}, 400.f));
  }
  // Run once per world so that both devices get the same scene. Create takes no world, so the
  // TestWorld meant to hold the objects must be the one alive at the call.
  auto build = [&] {
    auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->orthographicSize = 4;
    for (int i = 0; i < 30; ++i) {
      GameObject* go = GameObject::Create("pic");
      // i % 3 picks the column (-1.5, 0 or 1.5) and the whole-number i / 3 the row, from 3.3 down
      // to -6.6: picture 4 lands at (0, 2.2).
      go->transform()->localPosition = Vector3{-1.5f + float(i % 3) * 1.5f, 3.3f - float(i / 3) * 1.1f, 0};
      go->AddComponent<SpriteRenderer>(sprites[size_t(i)]);
    }
  };
  // Receives the settled picture of the window, in spite of its name; the headless device's
  // picture is in want.
  PixelBuffer headless;
  IntRect g;
  {
    Window::Options o;
    o.width = 270;
    o.height = 480;
    o.hidden = true;  // the other window tests count their focus events
    std::string error;
    auto window = Window::Open(o, &error);
    ASSERT_TRUE(window) << error;
    g = window->GameRect();
    engine::testing::TestWorld w;
    RenderSystem render(window->CreateDevice());
    render.Attach(w.world());
    build();
    PixelBuffer last;
    int same = 0;
    // Waits for ten frames in a row equal to the one before. The first frame is compared with an
    // empty buffer and counts as a change, and a late picture sets the count back to 0. The sleep
    // after a change gives background decoding time, and 600 frames bound the wait.
    for (int frame = 0; frame < 600 && same < 10; ++frame) {
      window->PumpEvents();
      w.Step();
      PixelBuffer now = render.ReadScreen();
      same = now.argb == last.argb ? same + 1 : 0;
      last = std::move(now);
      if (same == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(same, 10) << "the picture never settled";
    headless = std::move(last);
  }
  engine::testing::TestWorld w;
  // Made as large as the game rectangle, so both pictures can be compared index by index; the size
  // checks below protect that loop.
  auto reference = RenderSystem::CreateHeadless(g.w, g.h);
  reference->Attach(w.world());
  build();
  w.Step();
  const PixelBuffer want = reference->ReadScreen();
  ASSERT_EQ(want.width, headless.width);
  ASSERT_EQ(want.height, headless.height);
  int off = 0;
  for (size_t i = 0; i < want.argb.size(); ++i) {
    const Color32 a = Color32::FromARGB(want.argb[i]), b = Color32::FromARGB(headless.argb[i]);
    // A channel may differ by 8, so 100 against 108 passes and 109 counts the pixel as off. Alpha
    // is not compared.
    if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) ++off;
  }
  EXPECT_EQ(off, 0) << "pixels that differ from the headless device's";
}
