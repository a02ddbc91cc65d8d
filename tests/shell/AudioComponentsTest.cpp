/*
 * Drives the sound toggle, volume slider and button sound through simulated presses on a canvas.
 * Each test attaches one of the shell's audio components to a stock control, operates it as a
 * player would, then compares the control with AudioManager's static levels, the stored
 * preferences or the recorded plays. The toggle and slider get their component while inactive, so
 * it is in place before the control wakes.
 */
#include <gtest/gtest.h>

#include "ShellTestUtil.h"
#include "engine/audio/AudioSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "shell/AudioManager.h"
#include "shell/AudioSetting.h"
#include "shell/AudioToggle.h"
#include "shell/ButtonAudio.h"

using shell::AudioManager;
using shell::AudioSetting;
using shell::AudioToggle;
using shell::ButtonAudio;

namespace {
class AudioComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override { canvas = engine::DefaultControls::CreateCanvas(); }
  engine::Transform* root() { return canvas->gameObject()->transform(); }
  // An effect toggle as a layout builds it: configured while inactive, then woken.
  engine::Toggle* EffectToggle(const std::string& name) {
    engine::Toggle* t = engine::DefaultControls::CreateToggle(root(), name, "Sound", {300, 80});
    t->gameObject()->SetActive(false);
    t->gameObject()->AddComponent<AudioToggle>(true, false);
    t->gameObject()->SetActive(true);
    return t;
  }
  // Built with the fixture, so the world already exists when SetUp creates the canvas, and each
  // test gets its own.
  engine::testing::TestWorld w;
  engine::Canvas* canvas = nullptr;
};
}  // namespace

TEST_F(AudioComponentsTest, EffectToggleOffWritesTheLevelToDiskAtOnceAndTheNextToggleShowsIt) {
  engine::Toggle* toggle = EffectToggle("SfxToggle");
  EXPECT_TRUE(toggle->isOn());
  ASSERT_TRUE(w.Press("Background"));  // the toggle's box
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(AudioManager::SfxVolume(), 0.f);
  engine::Prefs::Close();  // what is on disk, not the store's memory
  // The default of -1 tells a missing key apart from a stored 0.
  EXPECT_EQ(engine::Prefs::GetFloat("SFX_VOLUME", -1), 0.f);

  engine::GameObject::Destroy(toggle->gameObject());
  w.Step();
  // Nothing here switches the new toggle off; it takes its state from the level the first one left
  // at 0.
  EXPECT_FALSE(EffectToggle("NextScreenToggle")->isOn());
}

TEST_F(AudioComponentsTest, SliderSetsTheLevelWithoutSaving) {
  engine::Slider* slider = engine::DefaultControls::CreateSlider(root(), "Music", {600, 60});
  slider->gameObject()->SetActive(false);
  slider->gameObject()->AddComponent<AudioSetting>(false, true);
  slider->gameObject()->SetActive(true);
  EXPECT_EQ(slider->value(), 1.f);
  // Press at a quarter of the track.
  engine::Canvas::ForceUpdateCanvases();
  // Corners 0 and 2 are diagonal opposites. With x at 100 and 700, the tap lands at 100 + 600 ×
  // 0.25 = 250, halfway up the track.
  const auto corners = engine::RectTransform::Of(slider)->GetWorldCorners();
  w.Tap(corners[0].x + (corners[2].x - corners[0].x) * 0.25f, (corners[0].y + corners[2].y) / 2);
  EXPECT_NEAR(AudioManager::BgmVolume(), slider->value(), 1e-6);
  // Only an upper bound, so the exact mapping from track position to value does not matter.
  EXPECT_LT(slider->value(), 0.5f);
  EXPECT_FALSE(engine::Prefs::HasKey("BGM_VOLUME"));
}

TEST_F(AudioComponentsTest, ButtonPlaysTheTapSoundAndPulsesBackToItsScale) {
  engine::Button* button = engine::DefaultControls::CreateButton(root(), "Play", "Play", {300, 120});
  button->gameObject()->AddComponent<ButtonAudio>(true);
  w.Step();  // started: listening to the button
  w.Press("Play");
  EXPECT_EQ(engine::AudioSystem::recorder()->PlayCount("sfx_button_tap"), 1);
  float peak = 1;
  for (int i = 0; i < 30; ++i) {
    w.Step();
    peak = std::max(peak, button->transform()->localScale.x);
  }
  // The scale is sampled once per frame, which can miss the exact top, hence the tolerance.
  EXPECT_NEAR(peak, 1.1f, 0.01f);
  EXPECT_FLOAT_EQ(button->transform()->localScale.x, 1.f);
  // Taps in quick succession still end at the starting scale.
  w.Press("Play");
  w.Press("Play");
  w.Advance(0.5f);
  // A pulse that took the still enlarged scale as its base would end above 1.
  EXPECT_FLOAT_EQ(button->transform()->localScale.x, 1.f);
  // The count is cumulative: one earlier tap plus these two.
  EXPECT_EQ(engine::AudioSystem::recorder()->PlayCount("sfx_button_tap"), 3);
}
