/*
 * Works the settings screen over a game screen: the switches, the audio levels behind the sound
 * switch, the consent button and the ways of closing. Open adds the screen and settles it, so
 * anything that shapes its first look, such as a stored value or the region hook, has to be set
 * before. A press changes the state and the sprites at once, while the handle slides for 0.2 s, so
 * the tests advance the clock before checking positions or pressing the same switch again.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ShellTestUtil.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Graphic.h"
#include "game/User.h"
#include "shell/AudioManager.h"
#include "shell/SettingController.h"
#include "shell/ToggleSetting.h"

using game::User;
using shell::AudioManager;
using shell::SettingController;
using shell::ToggleSetting;

namespace {
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { shelltest::OpenGame(w); }
  // The hooks are static and outlive a test. Left in place, the region would leak into the next
  // test and the form hook would keep references to locals that are gone.
  void TearDown() override {
    SettingController::isUserInGdprGeography = [] { return false; };
    SettingController::showConsentForm = [](std::function<void(bool)>) {};
  }
  void Open() {
    engine::ScreenManager::Add(SettingController::SETTING_SCENE_NAME);
    shelltest::Settle(w);
    ASSERT_EQ(engine::ScreenManager::TopName(), "Setting");
  }
  // Null when the object is not found or has no ToggleSetting on it.
  ToggleSetting* Switch(const char* name) {
    engine::GameObject* go = w.world().Find(name);
    return go ? go->GetComponent<ToggleSetting>() : nullptr;
  }
  float HandleX(const char* name) {
    return engine::RectTransform::Of(w.world().Find(name)->transform()->Find("Handle")->gameObject())
        ->anchoredPosition()
        .x;
  }
  std::string BgSprite(const char* name) {
    auto* img = w.world().Find(name)->GetComponent<engine::Image>();
    return img && img->sprite ? img->sprite->name() : "";
  }
  engine::testing::TestWorld w;
};
}  // namespace

TEST_F(SettingsTest, SwitchFlipsOncePerSlideAndSavesItsProgressValue) {
  Open();
  ToggleSetting* haptic = Switch("Haptic");
  ASSERT_NE(haptic, nullptr);
  EXPECT_EQ(haptic->isOn(), 1);  // a fresh progress store has the switches on
  EXPECT_EQ(BgSprite("Haptic"), "Bg_On");
  EXPECT_EQ(HandleX("Haptic"), 52.f);

  w.Press("Haptic");
  w.Press("Haptic");  // within the 0.2 s slide: ignored
  EXPECT_EQ(haptic->isOn(), 0);
  EXPECT_EQ(BgSprite("Haptic"), "Bg_Off");  // the sprites change at once
  EXPECT_FALSE(haptic->canInteract());
  w.Advance(0.2f);
  EXPECT_TRUE(haptic->canInteract());
  EXPECT_EQ(HandleX("Haptic"), -52.f);
  EXPECT_EQ(User::GetValue("Haptic"), 0);
  // Parses the stored text itself, so the check does not depend on what User holds in memory.
  const auto saved = nlohmann::json::parse(engine::Prefs::GetString("UserData"), nullptr, false);
  EXPECT_EQ(saved["Own"]["Haptic"], 0);  // saved

  w.Press("Haptic");
  w.Advance(0.25f);
  EXPECT_EQ(haptic->isOn(), 1);
  EXPECT_EQ(HandleX("Haptic"), 52.f);
}

TEST_F(SettingsTest, AStoredValueOtherThanOneShowsOffAndTurnsOn) {
  // Stored before opening, because the screen takes its first look from it. Only 1 counts as on,
  // so 2 shows as off and a press stores 1.
  User::SetValue("Haptic", 2);
  Open();
  EXPECT_EQ(BgSprite("Haptic"), "Bg_Off");
  EXPECT_EQ(HandleX("Haptic"), -52.f);
  w.Press("Haptic");
  w.Advance(0.25f);
  EXPECT_EQ(Switch("Haptic")->isOn(), 1);
  EXPECT_EQ(User::GetValue("Haptic"), 1);
  EXPECT_EQ(BgSprite("Haptic"), "Bg_On");
}

TEST_F(SettingsTest, SoundSwitchSilencesMusicAndEffectsAndStoresTheLevels) {
  AudioManager::Instance();
  Open();
  w.Press("Sound");
  EXPECT_EQ(AudioManager::SfxVolume(), 0.f);
  EXPECT_EQ(AudioManager::BgmVolume(), 0.f);
  float dB = 0;
  ASSERT_TRUE(AudioManager::Instance()->mixer()->GetFloat("SFX", dB));
  // A volume of zero ends at a finite decibel level in the mixer.
  EXPECT_NEAR(dB, -138.1551f, 1e-3);
  engine::Prefs::Close();  // on disk already
  EXPECT_EQ(engine::Prefs::GetFloat("SFX_VOLUME", -1), 0.f);
  EXPECT_EQ(engine::Prefs::GetFloat("BGM_VOLUME", -1), 0.f);
  EXPECT_EQ(User::GetValue("Sound"), 0);

  // Waits out the slide, or the second press would be ignored.
  w.Advance(0.25f);
  w.Press("Sound");
  EXPECT_EQ(AudioManager::SfxVolume(), 1.f);
  EXPECT_EQ(engine::Prefs::GetFloat("BGM_VOLUME", -1), 1.f);
}

TEST_F(SettingsTest, ConsentButtonOnlyInsideTheConsentRegion) {
  Open();
  EXPECT_EQ(w.world().Find("Consent"), nullptr);  // hidden
  engine::ScreenManager::Close();
  shelltest::Settle(w);

  int forms = 0;
  // Starts as true, so a false afterwards can only come from the hook being called with an empty
  // function.
  bool hadCompletion = true;
  SettingController::isUserInGdprGeography = [] { return true; };
  SettingController::showConsentForm = [&](std::function<void(bool)> done) {
    ++forms;
    hadCompletion = static_cast<bool>(done);
  };
  Open();
  ASSERT_TRUE(w.Press("Consent"));
  EXPECT_EQ(forms, 1);
  EXPECT_FALSE(hadCompletion);
}

TEST_F(SettingsTest, BackKeyKeepsTheScreenAndCloseButtonClosesIt) {
  Open();
  w.input().Key(engine::KeyCode::Escape);
  shelltest::Settle(w);
  EXPECT_EQ(engine::ScreenManager::TopName(), "Setting");
  w.Press("Close");
  shelltest::Settle(w);
  EXPECT_EQ(engine::ScreenManager::StackNames(), std::vector<std::string>{"Game"});
}
