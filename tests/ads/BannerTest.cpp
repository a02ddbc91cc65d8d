// The banner: re-use of the same request, hide/show without reload, the overlay round trip,
// re-creation on change, position mapping, retries, measurement and the background panel.
#include "AdsTestSupport.h"
#include "ads/BannerPanelImage.h"
#include "ads/MaxBanner.h"
#include "engine/input/InputDriver.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "tests/support/TestNames.h"

namespace ads_test {
namespace {

using API::BannerPosition;
using API::BannerSize;

class BannerTest : public AdsTest {
 protected:
  size_t Creates() const { return med::Mediation::Record("banner", "create").size(); }
  bool Visible() const {
    for (auto& v : med::Mediation::Views())
      if (v.kind == med::AdKind::Banner) return v.visible;
    return false;
  }
  TA::BannerPanelImage* Panel() { return TA::TavroAdsManager::Instance()->GetBannerBackGroundImage(); }
  void ShowCommon(BannerPosition pos = BannerPosition::Bottom, BannerSize size = BannerSize::FullBanner) {
    TA::TavroAdsManager::Instance()->ShowBanner("101", false, size, pos);
  }
};

TEST_F(BannerTest, LoadedBannerIsShownWithItsPanel) {
  Start();
  ShowCommon();
  EXPECT_EQ(Banner()->bannerAdData->BannerStatus, API::AdStatus::Showed) << "a load was requested";
  EXPECT_FALSE(Panel()->gameObject()->activeSelf());
  Advance(1.1f);
  EXPECT_TRUE(Visible());
  EXPECT_EQ((*events)["BannerLoaded"], 1);
  EXPECT_EQ(Banner()->bannerAdData->BannerSizeInPixels, (engine::Vector2{320, 50}));
  ASSERT_TRUE(Panel()->gameObject()->activeSelf());
  EXPECT_EQ(Panel()->size(), (engine::Vector2{335, 65}));
  EXPECT_EQ(Panel()->screenPosition(), (engine::Vector3{540, 32.5f, 0}));
  EXPECT_TRUE(world->LogContains("Banner_101_Loaded_Successed_In_"));
  // The impression's revenue fills both revenue fields at the paid report.
  Advance(0.1f);
  ASSERT_EQ((*events)["BannerPaid"], 1);
  const auto& paid = events->last["BannerPaid"];
  EXPECT_EQ(paid.RevenueSource, "Max");
  EXPECT_GT(paid.RevenueMicros, 0);
  EXPECT_DOUBLE_EQ(paid.RevenueInitMicros, paid.RevenueMicros);
}

TEST_F(BannerTest, SameRequestTwiceDoesNothingWhileUp) {
  Start();
  ShowCommon();
  Advance(1.1f);
  const size_t creates = Creates();
  ShowCommon();
  Advance(1.1f);
  EXPECT_EQ(Creates(), creates);
  EXPECT_EQ((*events)["BannerLoaded"], 1);
}

TEST_F(BannerTest, HideThenShowWithoutReload) {
  auto* m = Start();
  ShowCommon();
  Advance(1.1f);
  m->HideBanner();
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(m->IsBannerOn());
  EXPECT_EQ(Banner()->bannerAdData->BannerStatus, API::AdStatus::Loaded);
  EXPECT_FALSE(Panel()->gameObject()->activeSelf());
  const size_t creates = Creates();
  ShowCommon();
  EXPECT_TRUE(Visible());
  EXPECT_EQ(Creates(), creates);
  EXPECT_TRUE(Panel()->gameObject()->activeSelf());
}

TEST_F(BannerTest, LoadCompletingWhileNotWantedStaysHidden) {
  auto* m = Start();
  ShowCommon();
  m->HideBanner();
  Advance(1.1f);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(Banner()->bannerAdData->BannerStatus, API::AdStatus::Loaded);
}

TEST_F(BannerTest, OverlayHidesTheBannerAndBringsItBackOnce) {
  auto* m = Start();
  ShowCommon();
  Advance(1.1f);
  const size_t creates = Creates();
  const size_t shows = med::Mediation::Record("banner", "show").size();
  m->ToggleLoading(true);
  EXPECT_FALSE(Visible());
  m->ToggleLoading(false);
  EXPECT_TRUE(Visible());
  EXPECT_TRUE(m->IsBannerOn());
  EXPECT_EQ(Creates(), creates) << "brought back through the empty-placement path, not re-created";
  EXPECT_EQ(med::Mediation::Record("banner", "show").size(), shows + 1);
}

TEST_F(BannerTest, ChangedPositionRecreatesTheBanner) {
  Start();
  ShowCommon(BannerPosition::Bottom);
  Advance(1.1f);
  ShowCommon(BannerPosition::Top);
  auto destroys = med::Mediation::Record("banner", "destroy");
  auto creates = med::Mediation::Record("banner", "create");
  ASSERT_EQ(creates.size(), 2u);
  EXPECT_EQ(creates.back().detail["position"], static_cast<int>(med::ViewPosition::TopCenter));
  EXPECT_EQ(destroys.size(), 2u) << "every load destroys the unit's banner first";
  Advance(1.1f);
  EXPECT_EQ(Panel()->screenPosition(), (engine::Vector3{540, 1920 - 32.5f, 0}));
}

TEST_F(BannerTest, CenterIsPlacedAtTheTopWithoutAPanel) {
  Start();
  ShowCommon(BannerPosition::Center);
  Advance(1.1f);
  EXPECT_EQ(med::Mediation::Record("banner", "create").back().detail["position"],
            static_cast<int>(med::ViewPosition::TopCenter));
  EXPECT_TRUE(Visible());
  EXPECT_FALSE(Panel()->gameObject()->activeSelf());
}

TEST_F(BannerTest, PositionMapping) {
  const std::pair<int, med::ViewPosition> table[] = {
      {0, med::ViewPosition::BottomCenter}, {1, med::ViewPosition::TopCenter},
      {2, med::ViewPosition::TopCenter},    {3, med::ViewPosition::BottomLeft},
      {4, med::ViewPosition::BottomRight},  {5, med::ViewPosition::TopLeft},
      {6, med::ViewPosition::TopRight},     {7, med::ViewPosition::TopCenter},
      {-1, med::ViewPosition::TopCenter}};
  for (auto [position, expected] : table)
    EXPECT_EQ(TA::MaxBanner::GetBannerPosition(position), expected) << position;
}

TEST_F(BannerTest, AdaptiveParameterFollowsTheSize) {
  auto* m = Start();
  m->ShowBanner("101", false, BannerSize::Adaptive, BannerPosition::Bottom);
  Advance(1.1f);
  EXPECT_EQ(med::Mediation::Record("banner", "loaded").back().detail["adaptive_banner"], "True");
  m->ShowBanner("101", false, BannerSize::Banner, BannerPosition::Bottom);
  Advance(1.1f);
  EXPECT_EQ(med::Mediation::Record("banner", "loaded").back().detail["adaptive_banner"], "False");
}

class BannerDensityTest : public BannerTest, public ::testing::WithParamInterface<float> {};

TEST_P(BannerDensityTest, MeasuredSizeDividesTheLayoutByTheDensity) {
  profile.screenDensity = GetParam();
  med::Mediation::SetProfile(profile);
  Start();
  ShowCommon();
  Advance(1.1f);
  // The layout comes in pixels × density; the measurement divides it out (a density of 0 counts as 1).
  EXPECT_EQ(Banner()->bannerAdData->BannerSizeInPixels, (engine::Vector2{320, 50}));
  EXPECT_EQ(Panel()->size(), (engine::Vector2{335, 65}));
}

INSTANTIATE_TEST_SUITE_P(Densities, BannerDensityTest, ::testing::Values(0.f, 1.f, 2.f),
                         [](const auto& info) { return "Density" + std::to_string(int(info.param)); });

TEST_F(BannerTest, ThreeFailuresRetryAfter2And4And8Seconds) {
  profile.format(med::AdKind::Banner).fillRate = 0;
  med::Mediation::SetProfile(profile);
  Start();
  ShowCommon();
  Advance(17.5f);  // loads at 0, 3, 8 and 17 s; failures at 1, 4 and 9 s
  auto creates = med::Mediation::Record("banner", "create");
  ASSERT_GE(creates.size(), 4u);
  EXPECT_NEAR(creates[1].time - creates[0].time, 1 + 2, 0.05);
  EXPECT_NEAR(creates[2].time - creates[1].time, 1 + 4, 0.05);
  EXPECT_NEAR(creates[3].time - creates[2].time, 1 + 8, 0.05);
  EXPECT_EQ((*events)["BannerLoadFailed"], 3);
  EXPECT_EQ(events->last["BannerLoadFailed"].ErrorReason, "No Fill");
}

TEST_F(BannerTest, RefreshedBannerReportsARevenuePerImpression) {
  profile.format(med::AdKind::Banner).refreshInterval = 30;
  med::Mediation::SetProfile(profile);
  auto* m = Start();
  ShowCommon();
  Advance(1.5f);
  EXPECT_EQ((*events)["BannerPaid"], 1);
  Advance(31.f);
  EXPECT_EQ((*events)["BannerLoaded"], 2);
  EXPECT_EQ((*events)["BannerPaid"], 2);
  m->HideBanner();
  Advance(31.f);
  EXPECT_EQ((*events)["BannerLoaded"], 3) << "a hidden banner still refreshes";
  EXPECT_EQ((*events)["BannerPaid"], 2) << "but makes no impression";
  EXPECT_FALSE(Visible());
}

struct PanelCase {
  BannerPosition position;
  bool active;
  engine::Vector3 centre;
};

TEST_F(BannerTest, PanelPlacementTable) {
  auto* m = Start();
  // Screen 1080 × 1920; banner 320 × 50 plus the 15 × 15 border: panel 335 × 65.
  const PanelCase cases[] = {{BannerPosition::Bottom, true, {540, 32.5f, 0}},
                             {BannerPosition::Top, true, {540, 1887.5f, 0}},
                             {BannerPosition::Center, false, {}},
                             {BannerPosition::BottomLeft, true, {167.5f, 32.5f, 0}},
                             {BannerPosition::BottomRight, true, {912.5f, 32.5f, 0}},
                             {BannerPosition::TopLeft, true, {167.5f, 1887.5f, 0}},
                             {BannerPosition::TopRight, true, {912.5f, 1887.5f, 0}},
                             {static_cast<BannerPosition>(9), false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.position));
    m->ToggleBannerBackGround(true, {320, 50}, c.position);
    auto* panel = Panel();
    EXPECT_EQ(panel->gameObject()->activeSelf(), c.active);
    if (c.active) {
      EXPECT_EQ(panel->screenPosition(), c.centre);
    }
    EXPECT_EQ(panel->color(), (engine::Color{1, 1, 1, 1}));
  }
  // An odd screen width: x is W / 2 in whole pixels.
  engine::Graphics::SetFallbackScreenSize(1081, 1920);
  m->ToggleBannerBackGround(true, {320, 50}, BannerPosition::Bottom);
  EXPECT_EQ(Panel()->screenPosition().x, 540);
  m->bannerSetting.ShowBannerBackGround = false;
  m->ToggleBannerBackGround(false, {}, BannerPosition::Bottom);
  EXPECT_TRUE(Panel()->gameObject()->activeSelf()) << "switched off: the panel is left alone";
}

// The panel's rectangle follows whatever moved under it: a direct write to its transform, the screen's
// size and its canvas's scaling, each within a frame.
TEST_F(BannerTest, PanelRectangleFollowsItsTransformScreenAndCanvas) {
  Start();
  ShowCommon();
  Advance(1.1f);
  auto* panel = Panel();
  ASSERT_TRUE(panel->gameObject()->activeSelf());
  auto* rt = engine::RectTransform::Of(panel->gameObject());
  engine::Canvas* canvas = panel->image()->canvas();
  ASSERT_TRUE(rt && canvas);
  const auto expectPlaced = [&](const char* what) {
    SCOPED_TRACE(what);
    const float scale = canvas->ScaleFor(engine::Graphics::screenWidth(), engine::Graphics::screenHeight());
    EXPECT_EQ(rt->sizeDelta(), panel->size() / scale);
    EXPECT_EQ(rt->anchoredPosition(),
              (engine::Vector2{panel->screenPosition().x, panel->screenPosition().y} / scale));
  };
  expectPlaced("shown");
  rt->localPosition = {7, 9, 0};
  Advance(1 / 60.f);
  expectPlaced("moved by hand");
  engine::Graphics::SetFallbackScreenSize(2160, 3840);
  Advance(1 / 60.f);
  expectPlaced("bigger screen");
  EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{167.5f, 32.5f}));
  canvas->referenceResolution = {540, 960};
  Advance(1 / 60.f);
  expectPlaced("canvas scaled");
  rt->SetSizeDelta({1, 1});
  Advance(1 / 60.f);
  expectPlaced("resized by hand");
}

TEST_F(BannerTest, ClickedWithoutPlacementReportsBannerPlacement) {
  Start();
  ShowCommon();
  Advance(1.1f);
  Banner()->bannerAdData->AdData.PlacementID = "";
  med::Mediation::ClickView(med::AdKind::Banner, kBannerUnit);
  Advance(3.f);
  EXPECT_EQ((*events)["BannerClicked"], 1);
  EXPECT_EQ(events->last["BannerClicked"].PlacementID, "100");
  EXPECT_EQ((*events)["BannerDisplayed"], 1) << "expanded";
  EXPECT_EQ((*events)["BannerClosed"], 1) << "collapsed";
}

TEST_F(BannerTest, BKeyLogsTheBannerLayoutSize) {
  Start();
  ShowCommon();
  Advance(1.1f);
  world->ClearLog();
  world->input().Key(engine::KeyCode::B);
  EXPECT_TRUE(world->LogContains("Get Banner Size"));
  EXPECT_TRUE(world->LogContains("320 50"));
}

}  // namespace
}  // namespace ads_test
