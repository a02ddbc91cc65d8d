/*
 * Checks two screen-fitting components against a simulated screen: one fits panels to the safe
 * area, the other adapts an orthographic camera to the screen's aspect. The tests set a size and a
 * safe area through Graphics, build the objects, and read back anchors, camera sizes and a count
 * of change events. Fitting on creation is checked without a step, while later screen changes are
 * noticed only after the world steps. The resizer's last values, helper list and event are static,
 * so all resizers in a test share them.
 */
#include <gtest/gtest.h>

#include "common/utils/CameraResolutionAdaptDevices.h"
#include "common/utils/CanvasSafeAreaResizer.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"

using Brevant::Utils::CameraResolutionAdaptDevices;
using Brevant::Utils::CanvasSafeAreaResizer;

using engine::Graphics;
using engine::Rect;
using engine::Vector2;

namespace {

// Anchors are fractions of the screen, hence the tolerance for the division. A null panel ends
// only this helper, not the test that called it.
void ExpectAnchors(const engine::RectTransform* panel, Vector2 min, Vector2 max) {
  ASSERT_NE(panel, nullptr);
  EXPECT_NEAR(panel->anchorMin().x, min.x, 1e-6f);
  EXPECT_NEAR(panel->anchorMin().y, min.y, 1e-6f);
  EXPECT_NEAR(panel->anchorMax().x, max.x, 1e-6f);
  EXPECT_NEAR(panel->anchorMax().y, max.y, 1e-6f);
}

// A canvas with a stretched child panel and a resizer fitting it.
struct FittedCanvas {
  // Set the screen and safe area before building one of these: the panel is already fitted when
  // the constructor returns.
  explicit FittedCanvas(const std::string& name) {
    engine::Canvas* canvas = engine::DefaultControls::CreateCanvas(name);
    engine::GameObject* p = engine::GameObject::CreateUI(name + " Safe", canvas->transform());
    panel = engine::RectTransform::Of(p);
    panel->Stretch();
    resizer = canvas->gameObject()->AddComponent<CanvasSafeAreaResizer>(panel);
  }
  engine::RectTransform* panel;
  CanvasSafeAreaResizer* resizer;
};

class SafeAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A tall phone with a notch: 100 pixels at the top are not safe.
    Graphics::SetFallbackScreenSize(1080, 2400);
    // The rectangle is x, y, width, height with y counted from the bottom, so 0 to 2300 of 2400
    // leaves the top 100 out.
    Graphics::SetSafeArea(Rect(0, 0, 1080, 2300));
    // The event is static, so the count covers raises from whichever resizer is watching.
    changes = CanvasSafeAreaResizer::OnResolutionOrOrientationChanged.Add([this] { ++events; });
  }
  engine::testing::TestWorld w;
  int events = 0;
  // Declared last and so destroyed first, while the counter its callback writes to still exists.
  engine::Subscription changes;
};

}  // namespace

TEST_F(SafeAreaTest, PanelsFitTheSafeAreaWhenTheyComeToLife) {
  FittedCanvas a("A");
  ExpectAnchors(a.panel, {0, 0}, {1, 2300.f / 2400.f});
  EXPECT_EQ(CanvasSafeAreaResizer::lastResolution(), (Vector2{1080, 2400}));
  EXPECT_EQ(CanvasSafeAreaResizer::lastSafeArea(), Rect(0, 0, 1080, 2300));

  auto* bare =
      engine::DefaultControls::CreateCanvas("bare")->gameObject()->AddComponent<CanvasSafeAreaResizer>();
  EXPECT_FALSE(bare->safeAreaTransform);  // no panel: nothing to fit
  // Without a panel the call only has to return; there are no anchors to compare.
  bare->ApplySafeArea();
  bare->Reset();  // the editor's default: the first child, which a bare canvas does not have
  EXPECT_FALSE(bare->safeAreaTransform);
  // The panel is the canvas's first child, so Reset must find the same one again after the
  // reference is cleared.
  a.resizer->safeAreaTransform = nullptr;
  a.resizer->Reset();
  EXPECT_EQ(a.resizer->safeAreaTransform.get(), a.panel);
  w.Step(3);
  EXPECT_EQ(events, 0);  // nothing changed
}

TEST_F(SafeAreaTest, RotatingAPhoneRaisesOnceAndRefitsEveryPanel) {
  CanvasSafeAreaResizer::watchOrientation = true;  // a mobile platform
  FittedCanvas a("A"), b("B");
  w.Step();
  // Turned to landscape: the notch is now on the left.
  Graphics::SetFallbackScreenSize(2400, 1080);
  // Size and safe area both change before the next step, so the resizer sees them as one change.
  // The left anchor becomes 100 / 2400, about 0.042, and the right one (100 + 2300) / 2400 = 1.
  Graphics::SetSafeArea(Rect(100, 0, 2300, 1080));
  w.Step();
  // Two resizers are alive and both the size and the orientation changed, yet there is one event.
  EXPECT_EQ(events, 1);
  ExpectAnchors(a.panel, {100.f / 2400.f, 0}, {1, 1});
  ExpectAnchors(b.panel, {100.f / 2400.f, 0}, {1, 1});
  EXPECT_EQ(CanvasSafeAreaResizer::lastOrientation(), engine::ScreenOrientation::LandscapeLeft);
  w.Step(2);
  EXPECT_EQ(events, 1);
}

TEST_F(SafeAreaTest, OnTheDesktopAResizeRaisesOnceAndASafeAreaMoveOnlyRefits) {
  CanvasSafeAreaResizer::watchOrientation = false;
  FittedCanvas a("A");
  w.Step();
  // The area spans y from 50 to 50 + 2250 = 2300, so the bottom anchor rises to about 0.021 and
  // the top one stays.
  Graphics::SetSafeArea(Rect(0, 50, 1080, 2250));  // the safe area alone: refit, no event
  w.Step();
  EXPECT_EQ(events, 0);
  ExpectAnchors(a.panel, {0, 50.f / 2400.f}, {1, 2300.f / 2400.f});

  // Half the size in both directions keeps the aspect, so the event must come from the pixel size,
  // not from the proportions.
  Graphics::SetFallbackScreenSize(540, 1200);
  Graphics::SetSafeArea(std::nullopt);  // the whole, smaller window
  w.Step();
  EXPECT_EQ(events, 1);
  ExpectAnchors(a.panel, {0, 0}, {1, 1});
  EXPECT_EQ(CanvasSafeAreaResizer::lastResolution(), (Vector2{540, 1200}));
}

TEST_F(SafeAreaTest, OnlyTheFirstResizerWatchesAndTheNextTakesOver) {
  FittedCanvas a("A"), b("B");
  ASSERT_EQ(CanvasSafeAreaResizer::helpers().size(), 2u);
  // Helpers stand in the order they came to life, and the front one does the watching.
  EXPECT_EQ(CanvasSafeAreaResizer::helpers().front(), a.resizer);
  Graphics::SetFallbackScreenSize(1080, 2000);
  w.Step();
  EXPECT_EQ(events, 1);  // not once per resizer

  // The watcher goes away; the step lets the destruction take effect before the list is read.
  engine::GameObject::Destroy(a.resizer->gameObject());
  w.Step();
  ASSERT_EQ(CanvasSafeAreaResizer::helpers().size(), 1u);
  Graphics::SetSafeArea(Rect(0, 0, 1080, 1900));
  Graphics::SetFallbackScreenSize(1080, 2100);
  w.Step();
  // Only b is left to notice this change, so a second event proves that it took over the watch.
  EXPECT_EQ(events, 2);
  ExpectAnchors(b.panel, {0, 0}, {1, 1900.f / 2100.f});
}

TEST(CameraResolutionAdaptDevices, WidthKeepsTheDesignWidthOnOtherAspects) {
  engine::testing::TestWorld w;  // the screen is 1080 × 1920: aspect 0.5625
  struct Case {
    CameraResolutionAdaptDevices::FixedCoordinate fixed;
    float size;
  };
  using Fixed = CameraResolutionAdaptDevices::FixedCoordinate;
  // The default design aspect is 0.5, so a size of 5 shows 5 × 0.5 = 2.5 units to each side. At
  // 0.5625 the size must drop to about 4.444, since 4.444 × 0.5625 = 2.5. The other two modes
  // leave the size alone.
  for (const Case& c : {Case{Fixed::Width, 5 * 0.5f / 0.5625f}, {Fixed::NotSet, 5}, {Fixed::Height, 5}}) {
    engine::GameObject* go = engine::GameObject::Create("cam");
    auto* cam = go->AddComponent<engine::Camera>();
    // The size has to be set before the adapter is added, which reads and changes it at once.
    cam->orthographicSize = 5;
    go->AddComponent<CameraResolutionAdaptDevices>(c.fixed);
    EXPECT_NEAR(cam->orthographicSize, c.size, 1e-5f) << static_cast<int>(c.fixed);
  }
  EXPECT_NEAR(5 * 0.5f / 0.5625f, 4.444f, 1e-3f);

  // A camera drawing into a texture of the design's aspect keeps its size; another design size counts.
  engine::GameObject* go = engine::GameObject::Create("capture");
  auto* cam = go->AddComponent<engine::Camera>();
  cam->orthographicSize = 5;
  // 540 / 1080 = 0.5 equals the design aspect, so the factor is 1 although the screen's own aspect
  // differs.
  cam->targetTexture = engine::RenderTexture::Create(540, 1080);
  go->AddComponent<CameraResolutionAdaptDevices>(Fixed::Width);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 5);
  go = engine::GameObject::Create("other");
  cam = go->AddComponent<engine::Camera>();
  cam->orthographicSize = 5;
  // The design size given here has the screen's aspect, 0.5625, so again nothing changes.
  go->AddComponent<CameraResolutionAdaptDevices>(Fixed::Width,
                                                 CameraResolutionAdaptDevices::ScreenSize{1080, 1920});
  EXPECT_FLOAT_EQ(cam->orthographicSize, 5);

  // A missing camera is reported in the log, and the component still exists with a null camera.
  auto* lonely =
      engine::GameObject::Create("no camera")->AddComponent<CameraResolutionAdaptDevices>(Fixed::Width);
  EXPECT_EQ(lonely->camera(), nullptr);
  EXPECT_TRUE(w.LogContains("needs a Camera"));
}
