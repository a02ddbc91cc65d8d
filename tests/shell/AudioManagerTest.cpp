#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Templates.h"
#include "engine/testing/TestWorld.h"
#include "game/User.h"
#include "shell/AudioManager.h"

using engine::AudioRecord;
using engine::Prefs;
using game::User;
using shell::AudioManager;

namespace {
class AudioManagerTest : public ::testing::Test {
 protected:
  engine::testing::TestWorld w;
  engine::RecordingAudioBackend* rec = engine::AudioSystem::recorder();

  static float Param(const char* name) {
    float dB = 12345;
    EXPECT_TRUE(AudioManager::Instance()->mixer()->GetFloat(name, dB)) << name;
    return dB;
  }
  int Count(AudioRecord::Kind kind, std::string_view clip) const {
    int n = 0;
    for (auto& r : rec->records())
      if (r.kind == kind && r.clip == clip) ++n;
    return n;
  }
};
}  // namespace

TEST_F(AudioManagerTest, FirstRunReadsDefaultLevelsAndStoresNothingUntilSave) {
  AudioManager* m = AudioManager::Instance();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->mixer(), nullptr);
  EXPECT_EQ(AudioManager::BgmVolume(), 1.f);
  EXPECT_EQ(Param("BGM"), 0.f);
  EXPECT_EQ(m->bgmSource()->volume, 1.f);
  w.Step();  // the manager's start reads the effect level too
  EXPECT_EQ(AudioManager::sfxVolume, 1.f);
  EXPECT_EQ(AudioManager::voiceVolume, -1.f);  // read on first use only
  EXPECT_FALSE(Prefs::HasKey("BGM_VOLUME"));
  EXPECT_FALSE(Prefs::HasKey("SFX_VOLUME"));

  AudioManager::Save();
  Prefs::Close();  // what Save made durable is on disk
  EXPECT_EQ(Prefs::GetFloat("BGM_VOLUME", -1), 1.f);
  EXPECT_EQ(Prefs::GetFloat("SFX_VOLUME", -1), 1.f);
  EXPECT_EQ(Prefs::GetFloat("VOICE_VOLUME", -1), 1.f);
  // The manager is persistent and routes music and effects to the exposed groups.
  EXPECT_TRUE(m->gameObject()->survivesSceneLoads());
  EXPECT_EQ(m->bgmSource()->outputAudioMixerGroup, m->mixer()->FindGroup("BGM"));
  EXPECT_EQ(m->sfxSource()->outputAudioMixerGroup, m->mixer()->FindGroup("SFX"));
}

TEST_F(AudioManagerTest, LevelsBecomeNaturalLogDecibels) {
  struct Case {
    float level, dB;
  };
  for (Case c : {Case{1, 0}, Case{0.5f, -13.8629f}, Case{0, -138.1551f}, Case{0.0005f, -138.1551f},
                 Case{0.001f, -138.1551f}, Case{-1.5f, -138.1551f}}) {
    SCOPED_TRACE(c.level);
    AudioManager::SetSfxVolume(c.level);
    EXPECT_NEAR(Param("SFX"), c.dB, 1e-3);
    AudioManager::SetBgmVolume(c.level);
    EXPECT_NEAR(Param("BGM"), c.dB, 1e-3);
  }
  // The music source follows level × scales; the effect source is left to each play.
  AudioManager::bgmVolumeScale = 0.5f;
  AudioManager::SetBgmVolume(0.8f);
  EXPECT_FLOAT_EQ(AudioManager::Instance()->bgmSource()->volume, 0.4f);
}

TEST_F(AudioManagerTest, StoredLevelsAreReadOnceAndFollowTheSoundSwitch) {
  Prefs::SetFloat("BGM_VOLUME", 0.25f);
  Prefs::SetFloat("SFX_VOLUME", 0.5f);
  EXPECT_EQ(AudioManager::BgmVolume(), 0.25f);
  Prefs::SetFloat("BGM_VOLUME", 0.75f);
  EXPECT_EQ(AudioManager::BgmVolume(), 0.25f);  // read at most once per process
  w.Step();
  EXPECT_EQ(AudioManager::sfxVolume, 0.5f);
  EXPECT_NEAR(Param("SFX"), -13.8629f, 1e-3);
}

TEST_F(AudioManagerTest, TheSoundSwitchOffStartsMusicAndEffectsSilent) {
  Prefs::SetFloat("BGM_VOLUME", 1);
  Prefs::SetFloat("SFX_VOLUME", 1);
  User::SetValue("Sound", 0);
  AudioManager::Instance();
  w.Step();
  EXPECT_EQ(AudioManager::bgmVolume, 0.f);
  EXPECT_EQ(AudioManager::sfxVolume, 0.f);
  EXPECT_NEAR(Param("SFX"), -138.1551f, 1e-3);
  EXPECT_EQ(AudioManager::VoiceVolume(), 1.f);  // voice has no switch
}

TEST_F(AudioManagerTest, EffectsPlayCachedClipsAndRememberMissingOnes) {
  AudioManager* m = AudioManager::Instance();
  m->PlaySfx(std::vector<std::string>{}, 1);  // an empty list plays nothing
  EXPECT_TRUE(rec->records().empty());

  EXPECT_EQ(m->GetLength("Win"), 0.f);  // exists, but not cached
  m->PlaySfx("Win", 0.5f);
  EXPECT_NEAR(m->GetLength("Win"), 2.8f, 0.05f);
  ASSERT_EQ(rec->PlayCount("Win"), 1);
  EXPECT_TRUE(rec->records().back().oneShot);
  // Source volume 0.5, one-shot gain 0.5 × 0.5, which the source multiplies by its volume once more.
  EXPECT_FLOAT_EQ(rec->records().back().gain, 0.125f);
  m->PlayButtonTapSfx();
  EXPECT_EQ(rec->PlayCount("sfx_button_tap"), 1);

  // A missing clip: one error line, remembered as missing, every play silent.
  w.ClearLog();
  m->PlaySfx("Nope");
  m->PlaySfx("Nope", 1, false, true);
  EXPECT_EQ(w.LogCount("audioclip not found Sounds/Sfx/Nope"), 1);
  EXPECT_TRUE(m->IsCached("Nope"));
  EXPECT_EQ(rec->PlayCount("Nope"), 0);
  m->ClearCacheClip("Nope", true);
  EXPECT_FALSE(m->IsCached("Nope"));

  // A random pick from a list of names plays one of them as a one-shot.
  const std::vector<std::string> taps{"Tap_item_1", "Tap_item_2", "Tap_item_3"};
  for (int i = 0; i < 12; ++i) m->PlaySfx(taps, 1);
  EXPECT_EQ(rec->PlayCount("Tap_item_1") + rec->PlayCount("Tap_item_2") + rec->PlayCount("Tap_item_3"), 12);
  EXPECT_GT(rec->PlayCount("Tap_item_1"), 0);
  EXPECT_GT(rec->PlayCount("Tap_item_3"), 0);

  // A looping effect replaces the source's clip; ClearCacheClip unloads and forgets everything.
  m->PlaySfx("Countdown", 1, false, true);
  EXPECT_TRUE(m->sfxSource()->isPlaying());
  EXPECT_TRUE(m->sfxSource()->loop);
  m->StopSfx();
  EXPECT_FALSE(m->sfxSource()->isPlaying());
  m->ClearCacheClip();
  EXPECT_FALSE(m->IsCached("Win"));
  EXPECT_EQ(m->GetLength("Win"), 0.f);
}

TEST_F(AudioManagerTest, MusicRestartsOnlyWhenNotPlayingAndIsReleasedWhenReplaced) {
  AudioManager* m = AudioManager::Instance();
  engine::AudioSource* bgm = m->bgmSource();
  m->PlayBgm("Theme_select_level");
  m->PlayBgm("Theme_select_level");
  EXPECT_EQ(rec->PlayCount("Theme_select_level"), 1);  // the same name keeps running
  EXPECT_TRUE(bgm->loop);
  auto first = bgm->clip;

  m->StopBgm(false);
  m->PlayBgm("Theme_select_level");
  EXPECT_EQ(rec->PlayCount("Theme_select_level"), 2);  // stopped: started again
  m->SetPauseBgm(true);
  m->PlayBgm("Theme_select_level");
  EXPECT_EQ(Count(AudioRecord::Kind::Resume, "Theme_select_level"), 1);  // paused: resumed where it was
  EXPECT_TRUE(bgm->isPlaying());

  m->PlayBgm("Theme_gameplay", 0.5f);
  EXPECT_EQ(first->loadState(), engine::AudioClip::LoadState::Unloaded);  // at most one track resident
  EXPECT_EQ(bgm->clip->name(), "Theme_gameplay");
  EXPECT_FLOAT_EQ(bgm->volume, 0.5f);
  ASSERT_EQ(rec->voices().size(), 1u);
  EXPECT_EQ(rec->voices()[0].clip, "Theme_gameplay");

  // An unknown track: the old one is stopped and released, silence follows.
  auto second = bgm->clip;
  m->PlayBgm("Theme_missing");
  EXPECT_EQ(second->loadState(), engine::AudioClip::LoadState::Unloaded);
  EXPECT_EQ(bgm->clip, nullptr);
  EXPECT_TRUE(rec->voices().empty());
}

TEST_F(AudioManagerTest, ALaterManagerIsDestroyedAtCreation) {
  AudioManager* first = AudioManager::Instance();
  engine::Ref<engine::GameObject> second = AudioManager::Build(nullptr);
  w.Step();
  EXPECT_TRUE(second.IsNull());
  EXPECT_EQ(w.world().FindObjectsOfType<AudioManager>(true).size(), 1u);
  EXPECT_EQ(AudioManager::Instance(), first);
}

TEST_F(AudioManagerTest, AMissingTemplateStillGivesAManagerThatPlays) {
  engine::Templates::Register("AudioManager", nullptr);
  AudioManager* m = AudioManager::Instance();
  AudioManager::RegisterTemplate();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(w.LogContains("the template \"AudioManager\" could not be loaded", engine::LogLevel::Error));
  EXPECT_EQ(m->mixer(), nullptr);
  AudioManager::SetSfxVolume(0.5f);  // no mixer to reach: nothing happens, nothing breaks
  m->PlaySfx("Win");
  m->PlayBgm("Theme_gameplay");
  EXPECT_EQ(rec->PlayCount("Win"), 1);
  EXPECT_EQ(rec->PlayCount("Theme_gameplay"), 1);
  EXPECT_EQ(AudioManager::Instance(), m);
}
