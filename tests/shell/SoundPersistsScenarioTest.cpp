// A player switches the sound off in the settings over a game screen, closes them, quits; the game is
// started again headless on the same data folder: the sound is still off.
#include <gtest/gtest.h>

#include <filesystem>

#include "ShellTestUtil.h"
#include "engine/app/Runtime.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Statics.h"
#include "engine/input/InputDriver.h"
#include "engine/log/Log.h"
#include "engine/ui/UIQuery.h"
#include "game/User.h"
#include "shell/AudioManager.h"
#include "shell/SettingController.h"
#include "shell/ToggleSetting.h"

using shell::AudioManager;
using shell::SettingController;
using shell::ToggleSetting;

namespace {
// One launch of the game: fresh process state, the engine runtime on the given data folder.
struct Session {
  explicit Session(const std::filesystem::path& dataDir) {
    engine::Statics::ResetAll();
    engine::Log::SetConsoleEnabled(false);
    engine::Runtime::Options o;
    o.dataDir = dataDir;
    runtime = std::make_unique<engine::Runtime>(o);
    input = std::make_unique<engine::testing::InputDriver>(runtime->world());
    shell::RegisterShellScreens();
    shelltest::RegisterGameScreen();
    AudioManager::Instance();  // the start-up scene creates the manager
    engine::ScreenManager::Load("Game");
    shelltest::Settle(*this);
  }
  ~Session() {
    input.reset();
    runtime.reset();
    engine::Statics::ResetAll();
  }
  engine::World& world() { return runtime->world(); }
  void Step() { runtime->Step(); }
  // Taps the centre of a UI object as a player would, once it can be pressed.
  bool Press(const std::string& name) {
    for (int i = 0; i < 120; ++i) {
      if (auto at = engine::PressablePoint(name)) {
        input->Tap(*at);
        return true;
      }
      Step();
    }
    return false;
  }
  std::unique_ptr<engine::Runtime> runtime;
  std::unique_ptr<engine::testing::InputDriver> input;
};

std::filesystem::path MakeDataDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "facedrop-shell-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary data folder");
  return tmpl;
}
}  // namespace

TEST(SoundPersistsScenario, SoundSwitchedOffStaysOffAfterARestart) {
  const auto dataDir = MakeDataDir();
  {
    Session first(dataDir);
    AudioManager::Instance()->PlayBgm("Theme_select_level");
    EXPECT_GT(engine::AudioSystem::recorder()->voices().at(0).gain, 0.f);
    engine::ScreenManager::Add(SettingController::SETTING_SCENE_NAME);
    shelltest::Settle(first);
    ASSERT_TRUE(first.Press("Sound"));
    for (int i = 0; i < 20; ++i) first.Step();
    ASSERT_TRUE(first.Press("Close"));
    shelltest::Settle(first);
    EXPECT_EQ(engine::ScreenManager::StackNames(), std::vector<std::string>{"Game"});
    EXPECT_EQ(engine::AudioSystem::recorder()->voices().at(0).gain, 0.f);  // the music went silent
  }
  {
    Session second(dataDir);
    EXPECT_EQ(AudioManager::BgmVolume(), 0.f);
    EXPECT_EQ(AudioManager::SfxVolume(), 0.f);
    float dB = 0;
    ASSERT_TRUE(AudioManager::Instance()->mixer()->GetFloat("BGM", dB));
    EXPECT_NEAR(dB, -138.1551f, 1e-3);
    AudioManager::Instance()->PlayBgm("Theme_select_level");
    EXPECT_EQ(engine::AudioSystem::recorder()->voices().at(0).gain, 0.f);
    // The switch shows off, and turning it on brings the sound back.
    engine::ScreenManager::Add(SettingController::SETTING_SCENE_NAME);
    shelltest::Settle(second);
    EXPECT_EQ(second.world().Find("Sound")->GetComponent<ToggleSetting>()->isOn(), 0);
    ASSERT_TRUE(second.Press("Sound"));
    EXPECT_EQ(AudioManager::BgmVolume(), 1.f);
  }
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
}
