/*
 * Checks the frame-rate helpers, the on-screen meter, the log wrapper and the debug arrows.
 * TestWorld gives each frame the same length on a virtual clock, so the expected rates are exact
 * numbers. FPSDevide samples once per second from a coroutine, FPSCounter computes its rate when
 * asked, and ShowFPS draws a rate that is checked by reading pixels back from a headless renderer.
 * The development-build flag is static, so a test that clears it sets it again at its end.
 */
#include <gtest/gtest.h>

#include "common/diagnostics/Debug.h"
#include "common/diagnostics/FPSCounter.h"
#include "common/diagnostics/FPSDevide.h"
#include "common/diagnostics/ShowFPS.h"
#include "common/utils/DrawArrow.h"
#include "engine/app/Application.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/RenderSystem.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"

using Zeltor::Api::FPSCounter;
using Zeltor::Api::FPSDevide;
using Zeltor::Api::ShowFPS;

using engine::Vector3;

TEST(FPSDevide, ASteadySixtyFramesPerSecondSamplesSixty) {
  engine::testing::TestWorld w;  // the virtual clock: 1/60 s per frame
  // The sampler is a plain object and cannot run a coroutine itself, so a bare component hosts it.
  auto* host = engine::GameObject::Create("host")->AddComponent<engine::Component>();
  FPSDevide sampler;
  host->StartCoroutine(sampler.GetFPS());
  w.Advance(0.5f);
  // Until a full second has passed the start values stand. They are chosen so that the first
  // sample replaces both extremes: 60 is above 0 and below 1000.
  EXPECT_EQ(sampler.Fps(), 0);
  EXPECT_EQ(sampler.HighestFps(), 0);
  EXPECT_EQ(sampler.LowestFps(), 1000);  // before the first second
  w.Advance(0.5f);
  EXPECT_EQ(sampler.Fps(), 60);
  EXPECT_EQ(sampler.HighestFps(), 60);
  EXPECT_EQ(sampler.LowestFps(), 60);
  w.Advance(10.f);
  EXPECT_EQ(sampler.LowestFps(), 60);  // whole seconds, never 59 from float error
  EXPECT_EQ(sampler.HighestFps(), 60);

  // A copy shares the samples; the routine keeps them alive after the sampler is gone.
  const FPSDevide copy = sampler;
  // The running coroutine goes on filling the old samples, which the copy still sees. The new
  // sampler was never started, so it keeps its 1000.
  sampler = FPSDevide();
  w.Advance(1.f);
  EXPECT_EQ(copy.Fps(), 60);
  EXPECT_EQ(sampler.LowestFps(), 1000);
}

TEST(FPSDevide, ASlowPatchLowersTheLowestAndTheTimeScaleDoesNotCount) {
  engine::testing::TestWorld w(1.0 / 30.0);  // 30 frames per second
  auto* host = engine::GameObject::Create("host")->AddComponent<engine::Component>();
  FPSDevide sampler;
  host->StartCoroutine(sampler.GetFPS());
  // Scaled time stands still from here on, so a sampler that used it would never finish a second.
  engine::Time::SetTimeScale(0);  // real time goes on
  w.Advance(2.f);
  EXPECT_EQ(sampler.Fps(), 30);
  EXPECT_EQ(sampler.LowestFps(), 30);
}

TEST(FPSCounter, MeasuresWholeFramesPerRealSecondSinceItWasMade) {
  engine::testing::TestWorld w;
  // These five frames come before the counter exists and must not count. Afterwards 30 frames in
  // 0.5 s give 60, while counting all 35 would give 70.
  w.Step(5);
  FPSCounter counter;
  EXPECT_EQ(counter.GetFPS(), 0);  // no time yet: no rate
  w.Step(30);
  EXPECT_FLOAT_EQ(counter.GetTime(), 0.5f);
  EXPECT_EQ(counter.GetFPS(), 60);
  EXPECT_EQ(counter.fps, 60);
}

namespace {
// Pure red pixels inside a rectangle given from the screen's top-left corner.
int RedPixels(const engine::PixelBuffer& p, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      // GetPixel counts rows from the bottom, so the row is flipped: in a picture 960 high, y = 40
      // from the top reads row 919.
      const engine::Color32 c = p.GetPixel(x, p.height - 1 - y);
      // The margins accept red that is slightly blended at the edges of the glyphs.
      if (c.r > 200 && c.g < 40 && c.b < 40) ++n;
    }
  return n;
}
}  // namespace

TEST(ShowFPS, DevelopmentBuildsShowTheRateInRedAtTheTopLeft) {
  engine::testing::TestWorld w;
  auto render = engine::RenderSystem::CreateHeadless(540, 960);
  render->Attach(w.world());
  // The static readers need the meter object, which DisplayFPS creates.
  EXPECT_THROW(ShowFPS::CurrentFPS(), std::logic_error);
  ShowFPS::DisplayFPS();
  ASSERT_NE(ShowFPS::instance(), nullptr);
  EXPECT_EQ(ShowFPS::instance()->gameObject()->name(), "Show FPS");
  EXPECT_TRUE(ShowFPS::instance()->gameObject()->survivesSceneLoads());
  EXPECT_THROW(ShowFPS::PlayTimeSec(), std::logic_error);  // before OnBeginDraw
  // The first sample is complete after one second. The extra tenth keeps the check clear of that
  // boundary.
  w.Advance(1.1f);
  EXPECT_EQ(ShowFPS::CurrentFPS(), 60);
  const engine::PixelBuffer screen = render->ReadScreen();
  EXPECT_GT(RedPixels(screen, 40, 40, 200, 40), 20);
  // The two rectangles are the full-width strips above and below the text, rows 0 to 39 and 80 to
  // 959.
  EXPECT_EQ(RedPixels(screen, 0, 0, 540, 40) + RedPixels(screen, 0, 80, 540, 880), 0);  // only in its box

  // Play time counts from this call, so the 1.1 s that ran before it are not in the result.
  ShowFPS::OnBeginDraw();
  w.Advance(2.f);
  EXPECT_NEAR(ShowFPS::PlayTimeSec(), 2.f, 1e-4f);
  EXPECT_EQ(ShowFPS::LowestFps(), 60);
  EXPECT_EQ(ShowFPS::HighestFps(), 60);
}

TEST(ShowFPS, ReleaseBuildsDrawNothingAndShowZero) {
  engine::testing::TestWorld w;
  engine::Application::SetDebugBuild(false);
  auto render = engine::RenderSystem::CreateHeadless(540, 960);
  render->Attach(w.world());
  ShowFPS::DisplayFPS();
  // Long enough for a running sampler to have reported 60, so the zero below means that none runs.
  w.Advance(1.5f);
  EXPECT_EQ(ShowFPS::CurrentFPS(), 0);
  EXPECT_EQ(RedPixels(render->ReadScreen(), 0, 0, 540, 960), 0);
  engine::Application::SetDebugBuild(true);
}

TEST(ZeltorDebug, LogsAtItsLevelsWithColourTags) {
  engine::testing::TestWorld w;
  Zeltor::Api::Debug::Log("ready", engine::Color(0, 1, 0, 1));
  EXPECT_TRUE(w.LogContains("<color=#00FF00>ready</color>", engine::LogLevel::Info));
  // 0.5 × 255 = 127.5 rounds to 128, hex 80, and 0.25 × 255 = 63.75 rounds to 64, hex 40.
  Zeltor::Api::Debug::Log("half", engine::Color(1, 0.5f, 0.25f, 0));  // alpha dropped, rounded
  EXPECT_TRUE(w.LogContains("<color=#FF8040>half</color>"));
  // A colour given as text goes into the tag as it stands, with its mixed case kept.
  Zeltor::Api::Debug::Log("hex", "ab12CD");
  EXPECT_TRUE(w.LogContains("<color=#ab12CD>hex</color>"));
  Zeltor::Api::Debug::Log("plain");
  Zeltor::Api::Debug::LogWarning("careful");
  Zeltor::Api::Debug::LogError("broken");
  EXPECT_TRUE(w.LogContains("plain", engine::LogLevel::Info));
  EXPECT_TRUE(w.LogContains("careful", engine::LogLevel::Warning));
  EXPECT_TRUE(w.LogContains("broken", engine::LogLevel::Error));

  EXPECT_TRUE(Zeltor::Api::Debug::isDebugBuild());
  engine::Application::SetDebugBuild(false);
  EXPECT_FALSE(Zeltor::Api::Debug::isDebugBuild());
  Zeltor::Api::Debug::Log("still logged");  // not gated by the build
  EXPECT_TRUE(w.LogContains("still logged"));
  engine::Application::SetDebugBuild(true);
}

TEST(DrawArrow, AShaftAndTwoStrokesTurnedAboutTheDirectionsVerticalAxis) {
  engine::testing::TestWorld w;
  w.Step();
  // The second argument is an offset from the start and not an end point: (1,1,0) plus (2,0,0)
  // puts the tip at (3,1,0).
  Brevant::Utils::DrawArrow::ForGizmo({1, 1, 0}, {2, 0, 0}, engine::Color::red(), 0.5f, 30);
  const auto lines = engine::DebugDraw::Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].from, (Vector3{1, 1, 0}));
  EXPECT_EQ(lines[0].to, (Vector3{3, 1, 0}));
  // Both strokes start at the tip. With length 0.5 and 30 degrees each goes back 0.433 along x and
  // 0.25 to its side along z.
  for (int i = 1; i < 3; ++i) {
    EXPECT_TRUE(lines[i].gizmo);
    EXPECT_EQ(lines[i].from, (Vector3{3, 1, 0}));
    const Vector3 stroke = lines[i].to - lines[i].from;
    EXPECT_NEAR(stroke.magnitude(), 0.5f, 1e-5f);
    EXPECT_NEAR(stroke.x, -0.5f * std::cos(30 * engine::Mathf::Deg2Rad), 1e-5f);  // back along the shaft
    EXPECT_NEAR(stroke.y, 0, 1e-6f);  // turned about the vertical axis: out of the plane of the screen
  }
  EXPECT_NEAR(lines[1].to.z, -lines[2].to.z, 1e-6f);  // one to either side

  // Straight up: the strokes spread along x.
  const auto up = Brevant::Utils::DrawArrow::HeadDirections({0, 3, 0}, 20);
  EXPECT_NEAR(up.right.y, -std::cos(20 * engine::Mathf::Deg2Rad), 1e-5f);
  EXPECT_NEAR(up.right.x, -up.left.x, 1e-6f);
  // For a vertical arrow the test leaves open which stroke takes which side. It asks for sin 20° =
  // 0.342 in size and, above, for opposite signs.
  EXPECT_NEAR(std::fabs(up.right.x), std::sin(20 * engine::Mathf::Deg2Rad), 1e-5f);

  Brevant::Utils::DrawArrow::ForDebug({0, 0, 0}, {0, 1, 0});
  // The three debug lines join the three gizmo lines of the same frame.
  EXPECT_EQ(engine::DebugDraw::Lines().size(), 6u);
  w.Step();
  EXPECT_TRUE(engine::DebugDraw::Lines().empty());  // both kinds last this frame
}
