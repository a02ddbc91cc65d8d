// The shell's screens drawn headless over a game screen. Set FACEDROP_SHOTS=<folder> to keep the PNGs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ShellTestUtil.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/DefaultControls.h"
#include "shell/PopupController.h"
#include "shell/SettingController.h"
#include "shell/ShellUI.h"

using shell::PopupController;
using shell::PopupData;
using shell::PopupType;
using shell::SettingController;

namespace {
// Uses a game screen of its own with a full background picture, since the dimming can only be
// measured against something drawn. The renderer is 540 by 960, half the 1080 by 1920 of the
// background in both directions.
class ShellScreensRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::RegisterShellScreens();
    engine::ScreenManager::Register("Game", [] {
      engine::Canvas* c = engine::DefaultControls::CreateCanvas("Game");
      engine::Image* bg = shell::ui::SpriteImage(c->gameObject()->transform(), "GameBackground",
                                                 "UI/Backgrounds/Gameplay", {1080, 1920});
      engine::RectTransform::Of(bg)->Stretch();
      return c->gameObject()->AddComponent<GameScreen>();
    });
    render->Attach(w.world());
    engine::ScreenManager::Load("Game");
    shelltest::Settle(w);
  }
  struct GameScreen : engine::Controller {
    [[nodiscard]] std::string SceneName() const override { return "Game"; }
  };

  // Saves the screen and returns it.
  engine::PixelBuffer Shot(const std::string& name) {
    // Without the variable the pictures go to the test world's data folder.
    const char* dir = std::getenv("FACEDROP_SHOTS");
    const auto folder = dir ? std::filesystem::path(dir) : w.dataDir();
    const auto path = folder / (name + ".png");
    std::string error;
    EXPECT_TRUE(render->Screenshot(path, &error)) << error;
    engine::PixelBuffer p;
    // Reads the written file back, so the brightness checks see what the PNG holds. A failure here
    // does not stop the test.
    EXPECT_TRUE(engine::DecodeImageFile(path, p, &error)) << error;
    return p;
  }

  engine::testing::TestWorld w;
  // Declared after the world, so it is destroyed before the world it is attached to.
  std::unique_ptr<engine::RenderSystem> render = engine::RenderSystem::CreateHeadless(540, 960);
};

// Mean brightness of a block of pixels, image coordinates from the top left.
float Brightness(const engine::PixelBuffer& p, int x0, int y0, int size = 8) {
  float sum = 0;
  for (int y = y0; y < y0 + size; ++y)
    for (int x = x0; x < x0 + size; ++x) {
      // GetPixel counts rows from the bottom. In a picture 960 high, y = 60 from the top is row
      // 899.
      auto c = p.GetPixel(x, p.height - 1 - y);
      sum += (float(c.r) + float(c.g) + float(c.b)) / 3.f;
    }
  // The default block of 8 by 8 averages 64 pixels, so a single odd pixel hardly moves the result.
  return sum / float(size * size);
}
}  // namespace

TEST_F(ShellScreensRenderTest, SettingsPopupAndOfflineScreensDrawOverTheGame) {
  const engine::PixelBuffer game = Shot("game");
  // Stops early if the picture could not be read, before pixels are taken from it.
  ASSERT_EQ(game.width, 540);

  engine::ScreenManager::Add(SettingController::SETTING_SCENE_NAME);
  shelltest::Settle(w);
  const engine::PixelBuffer setting = Shot("setting");
  // The game is dimmed around the panel; the panel's body is light.
  EXPECT_LT(Brightness(setting, 20, 60), Brightness(game, 20, 60) * 0.6f);
  // Near the middle of the 540 pixel width, on the panel.
  EXPECT_GT(Brightness(setting, 270, 560), 200.f);
  engine::ScreenManager::Close();
  shelltest::Settle(w);

  // Inside the consent region, with the sound switched off.
  auto region = SettingController::isUserInGdprGeography;
  SettingController::isUserInGdprGeography = [] { return true; };
  engine::ScreenManager::Add(SettingController::SETTING_SCENE_NAME);
  shelltest::Settle(w);
  // Put back as soon as the screen is open, ahead of the assertion that could leave the test early
  // with the hook changed.
  SettingController::isUserInGdprGeography = region;
  ASSERT_TRUE(w.Press("Sound"));
  // Longer than the 0.2 s slide, so the picture shows the switch at rest.
  w.Advance(0.3f);
  Shot("setting_consent_sound_off");
  engine::ScreenManager::Close();
  shelltest::Settle(w);

  engine::ScreenManager::Add(
      PopupController::POPUP_SCENE_NAME,
      PopupData(PopupType::YES_NO, "Leave the game?", "Your progress on this face will be lost.", {}, {})
          .SetOkText("Leave")
          .SetCancelText("Stay"));
  shelltest::Settle(w);
  // This picture and the next are checked for being written and read back, not for their pixels.
  Shot("popup_yes_no");
  engine::ScreenManager::Close();
  shelltest::Settle(w);

  engine::ScreenManager::Add(PopupController::POPUP_SCENE_NAME,
                             PopupData(PopupType::OK, "No ad to show. Please try again later", {}, {}));
  shelltest::Settle(w);
  Shot("popup_ok");
  engine::ScreenManager::Close();
  shelltest::Settle(w);

  engine::ScreenManager::Add("CheckNoInternet");
  shelltest::Settle(w);
  const engine::PixelBuffer offline = Shot("offline");
  // The offline screen covers the game entirely (its own background, no dimmed game showing).
  EXPECT_GT(Brightness(offline, 20, 60), 150.f);
}
