// The stand-in's views: the full-screen card with its countdown and close button, taps as clicks, the
// full-screen view taking every tap, banners drawn where they were created, the debugger list, and what
// a headless renderer draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "engine/ui/DefaultControls.h"
#include "sandbox/mediation/Mediation.h"
#include "sandbox/mediation/MediationViews.h"

namespace {
using namespace sandbox::mediation;

// Every test gets its own world with the mediation already initialised, on a profile whose load
// time is fixed. The waits are worked out from that profile: a load takes exactly 1 s, so an
// advance of 1.1 s or 1.2 s is enough to have the ad ready.
class MediationViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<engine::testing::TestWorld>();
    Profile p;
    for (auto& f : p.formats) {
      // Equal bounds leave no spread in the load time. With a wider range the fixed waits below
      // could end before an ad is ready.
      f.latencyMin = f.latencyMax = 1.f;
      f.refreshInterval = 0;
    }
    p.initLatency = 0.1f;
    Mediation::SetProfile(p);
    views = MediationViews::Install(/*interactive=*/true);
    Mediation::Initialize();
    // 0.2 s outlasts the 0.1 s start-up latency, so the tests can load ads at once.
    world->Advance(0.2f);
  }
  // Brings a full-screen ad up: 1.1 s covers the 1 s load, and the two steps after Show let the
  // views build the card before the caller looks for it.
  void ShowLoaded(AdKind kind, const std::string& unit) {
    Mediation::Load(kind, unit);
    world->Advance(1.1f);
    Mediation::Show(kind, unit);
    world->Step(2);
  }
  size_t Count(const char* call) const { return Mediation::Record("", call).size(); }
  ::testing::AssertionResult PlacedAtItsLayout(AdKind kind, const std::string& unit) {
    // The name is made of the kind and the unit, as in "AdView_banner_b". Any kind but Banner is
    // looked up as "mrec_", so pass only Banner or MRec.
    engine::GameObject* view =
        world->world().Find(std::string("AdView_") + (kind == AdKind::Banner ? "banner_" : "mrec_") + unit);
    if (!view) return ::testing::AssertionFailure() << unit << " not drawn";
    const engine::Rect expected = Mediation::ViewLayout(kind, unit);
    // Corners 0 and 2 are opposite, so their difference is the drawn size: (100, 20) and (740,
    // 120) make 640 by 100. Corner 0 is compared with the layout's x and y.
    const auto corners = engine::RectTransform::Of(view)->GetWorldCorners();
    if (std::abs(corners[0].x - expected.x) > 0.5f || std::abs(corners[0].y - expected.y) > 0.5f ||
        std::abs(corners[2].x - corners[0].x - expected.width) > 0.5f ||
        std::abs(corners[2].y - corners[0].y - expected.height) > 0.5f)
      return ::testing::AssertionFailure()
             << unit << " drawn at " << corners[0].x << "," << corners[0].y << " size "
             << corners[2].x - corners[0].x << "x" << corners[2].y - corners[0].y;
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<engine::testing::TestWorld> world;
  // Set by SetUp from Install; the fixture only borrows it and does not delete it.
  MediationViews* views = nullptr;
};

TEST_F(MediationViewsTest, CardClosesOnlyAfterTheCountdownAndATapIsAClick) {
  ShowLoaded(AdKind::Interstitial, "u");
  engine::GameObject* card = world->world().Find(MediationViews::AD_CARD);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(world->world().Find(MediationViews::CLOSE_BUTTON), nullptr) << "hidden during the countdown";
  ASSERT_TRUE(world->Press(MediationViews::AD_CARD, 1.f));
  world->Step(2);
  EXPECT_EQ(Count("clicked"), 1u);
  // The button is absent until the countdown ends, so the 6 s given here must cover what is left
  // of it.
  ASSERT_TRUE(world->Press(MediationViews::CLOSE_BUTTON, 6.f));
  world->Step(2);
  EXPECT_EQ(Count("hidden"), 1u);
  EXPECT_FALSE(Mediation::Fullscreen().has_value());
  // The mediation reports the ad as gone first; the card object gets two more steps to disappear.
  world->Step(2);
  EXPECT_EQ(world->world().Find(MediationViews::AD_CARD), nullptr);
}

TEST_F(MediationViewsTest, FullScreenAdTakesEveryTapWhileItIsUp) {
  engine::Canvas* game = engine::DefaultControls::CreateCanvas("GameCanvas", 10);
  engine::Button* play =
      engine::DefaultControls::CreateButton(game->transform(), "PlayButton", "Play", {400, 160});
  int presses = 0;
  // The handler holds a reference to the local counter, so the counter has to outlive every press
  // made in this test.
  play->onClick.Add([&] { ++presses; });
  ShowLoaded(AdKind::Rewarded, "r");
  // The button exists, so a false result means that the ad covers it. The tap below goes by
  // position instead of by name, and the counter shows that neither way reached the handler.
  EXPECT_FALSE(world->Press("PlayButton", 0.5f));
  world->Tap(540, 960);  // the middle of the screen: the ad, not the game
  EXPECT_EQ(presses, 0);
  // The rewarded countdown needs a longer wait than the interstitial's 6 s.
  ASSERT_TRUE(world->Press(MediationViews::CLOSE_BUTTON, 16.f));
  world->Step(3);
  // The same button answers once the ad is gone, which shows that the ad was what blocked it
  // before.
  EXPECT_TRUE(world->Press("PlayButton", 1.f));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(Count("reward"), 1u) << "the reward came with the end of the countdown";
}

TEST_F(MediationViewsTest, BannerIsDrawnWhereItWasCreatedAtItsSize) {
  Mediation::CreateView(AdKind::Banner, "b", ViewPosition::BottomCenter);
  Mediation::ShowView(AdKind::Banner, "b");
  // ShowView was called before the ad had loaded; 1.2 s lets the 1 s load finish and the view
  // appear.
  world->Advance(1.2f);
  engine::GameObject* view = world->world().Find("AdView_banner_b");
  ASSERT_NE(view, nullptr);
  // The expected rectangle comes from the mediation, not from fixed numbers, so the test still
  // holds if the profile's banner size changes.
  const engine::Rect expected = Mediation::ViewLayout(AdKind::Banner, "b");
  const auto corners = engine::RectTransform::Of(view)->GetWorldCorners();
  EXPECT_NEAR(corners[0].x, expected.x, 0.5);
  EXPECT_NEAR(corners[0].y, expected.y, 0.5);
  EXPECT_NEAR(corners[2].x - corners[0].x, expected.width, 0.5);
  EXPECT_NEAR(corners[2].y - corners[0].y, expected.height, 0.5);
  ASSERT_TRUE(world->Press("AdView_banner_b", 1.f));
  world->Step(2);
  EXPECT_EQ(Mediation::Record("banner", "clicked").size(), 1u);
  Mediation::HideView(AdKind::Banner, "b");
  world->Step();
  EXPECT_EQ(world->world().Find("AdView_banner_b"), nullptr) << "hidden: not drawn";
}

// The views follow the mediation's list as entries go and come: each one stays where its own layout puts it.
TEST_F(MediationViewsTest, ViewsKeepTheirOwnPlaceWhenAnotherGoesOrComes) {
  // The order of creation matters: the banner comes first in the list, so destroying it shifts the
  // rectangle. Different kinds and positions make a mix-up between the two views visible as a
  // wrong place or size.
  Mediation::CreateView(AdKind::Banner, "a", ViewPosition::TopCenter);
  Mediation::CreateView(AdKind::MRec, "m", ViewPosition::Centered);
  Mediation::ShowView(AdKind::Banner, "a");
  Mediation::ShowView(AdKind::MRec, "m");
  world->Advance(1.2f);
  EXPECT_TRUE(PlacedAtItsLayout(AdKind::Banner, "a"));
  EXPECT_TRUE(PlacedAtItsLayout(AdKind::MRec, "m"));

  Mediation::DestroyView(AdKind::Banner, "a");  // the rectangle moves to the list's first place
  world->Step(2);
  EXPECT_EQ(world->world().Find("AdView_banner_a"), nullptr);
  EXPECT_TRUE(PlacedAtItsLayout(AdKind::MRec, "m"));

  // The new banner takes another position than the one destroyed, so a leftover place from "a"
  // would fail the check, and the rectangle is checked again beside it.
  Mediation::CreateView(AdKind::Banner, "b", ViewPosition::BottomCenter);
  Mediation::ShowView(AdKind::Banner, "b");
  world->Advance(1.2f);
  EXPECT_TRUE(PlacedAtItsLayout(AdKind::Banner, "b"));
  EXPECT_TRUE(PlacedAtItsLayout(AdKind::MRec, "m"));
}

// Nothing but the screen or the profile changes, or the drawn view is destroyed under the mediation: the
// views follow all the same.
TEST_F(MediationViewsTest, ViewsFollowTheScreenAndTheProfileAndComeBackWhenDestroyed) {
  // The top right corner depends on both the width and the height of the screen, so a resize is
  // felt on both axes.
  Mediation::CreateView(AdKind::Banner, "b", ViewPosition::TopRight);
  Mediation::ShowView(AdKind::Banner, "b");
  world->Advance(1.2f);
  ASSERT_TRUE(PlacedAtItsLayout(AdKind::Banner, "b"));

  // The fallback size is static and would carry over into later tests. The destructor puts it back
  // however the test ends.
  struct RestoreSize {
    ~RestoreSize() {
      engine::Graphics::SetFallbackScreenSize(engine::Graphics::ReferenceWidth,
                                              engine::Graphics::ReferenceHeight);
    }
  } restore;
  engine::Graphics::SetFallbackScreenSize(720, 1280);
  world->Step();
  EXPECT_TRUE(PlacedAtItsLayout(AdKind::Banner, "b")) << "after a resize";

  // Works on a copy, and nothing changes until SetProfile. A size of 100 would become 150, and
  // PlacedAtItsLayout asks for the layout anew, so it expects the larger banner.
  Profile bigger = Mediation::GetProfile();
  bigger.format(AdKind::Banner).size *= 1.5f;
  Mediation::SetProfile(bigger);
  world->Step();
  EXPECT_TRUE(PlacedAtItsLayout(AdKind::Banner, "b")) << "after a profile with a larger banner";

  // Goes past DestroyView on purpose: the mediation still lists the banner as shown, so the views
  // have to build it again.
  engine::GameObject::Destroy(world->world().Find("AdView_banner_b"));
  world->Step(2);
  EXPECT_TRUE(PlacedAtItsLayout(AdKind::Banner, "b")) << "built again after its object went";
}

TEST_F(MediationViewsTest, DebuggerListsTheAdUnits) {
  Mediation::Load(AdKind::Rewarded, "rw-unit");
  // The load must be over before the text is read, or the unit would not yet be listed as ready
  // with "loaded" as its last call.
  world->Advance(1.1f);
  Mediation::ShowDebugger();
  world->Step();
  const std::string text = views->DebuggerText();
  EXPECT_NE(text.find("Rewarded rw-unit"), std::string::npos) << text;
  EXPECT_NE(text.find("state: ready"), std::string::npos) << text;
  EXPECT_NE(text.find("last: loaded"), std::string::npos) << text;
  ASSERT_TRUE(world->Press(MediationViews::CLOSE_DEBUGGER, 1.f));
  EXPECT_FALSE(Mediation::IsDebuggerShown());
}

TEST_F(MediationViewsTest, HeadlessRendererDrawsTheCardAndTheBanner) {
  auto render = engine::RenderSystem::CreateHeadless(540, 960);
  render->Attach(world->world());
  Mediation::CreateView(AdKind::Banner, "b", ViewPosition::BottomCenter);
  Mediation::ShowView(AdKind::Banner, "b");
  world->Advance(1.2f);
  engine::PixelBuffer before = render->ReadScreen();
  ASSERT_FALSE(before.empty());
  // The banner occupies the bottom centre of the screen.
  const auto rect = Mediation::ViewLayout(AdKind::Banner, "b");
  // The layout's rectangle is used directly as pixel coordinates. With y = 0 and height = 100 the
  // samples are taken at 50, inside the banner, and at 140, which is 40 pixels above its top edge
  // in the same column.
  const auto px =
      before.GetPixel(static_cast<int>(rect.x + rect.width / 2), static_cast<int>(rect.y + rect.height / 2));
  const auto outside =
      before.GetPixel(static_cast<int>(rect.x + rect.width / 2), static_cast<int>(rect.y + rect.height + 40));
  EXPECT_GT(px.a, 0);
  EXPECT_NE(px, outside) << "the banner is drawn at its rectangle";
  ShowLoaded(AdKind::Interstitial, "u");
  const auto shot = world->dataDir() / "interstitial.png";
  std::string why;
  ASSERT_TRUE(render->Screenshot(shot, &why)) << why;
  EXPECT_TRUE(std::filesystem::exists(shot));
  // To look at the pictures: FACEDROP_TEST_SHOTS=<folder>.
  if (const char* keep = std::getenv("FACEDROP_TEST_SHOTS")) {
    // The folder must already exist, since copy_file throws when it cannot write there.
    // Overwriting lets the test run again into the same folder.
    std::filesystem::copy_file(shot, std::filesystem::path(keep) / "mediation_interstitial.png",
                               std::filesystem::copy_options::overwrite_existing);
    Mediation::ShowDebugger();
    world->Step();
    render->Screenshot(std::filesystem::path(keep) / "mediation_debugger.png");
  }
  // The renderer is a local and goes before the fixture's world, so it is detached while both are
  // still alive.
  render->Detach();
}

}  // namespace
