/*
 * Tests the audio layer against a backend that records instead of sounding: plays, gain changes,
 * stops and finishes become records that can be read back. The fixture installs the audio system
 * into a test world and creates one source and a two-group mixer. Tests set up sources and clips,
 * move time on with Step or Advance, then check the records, the live voices and the source's
 * state. The later ones turn to clip and mixer data: parsing it, rejecting it, and loading a clip
 * again after an unload.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/resources/Resources.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"

using namespace engine;

namespace {
// Makes a mono clip of zeros whose length follows from the sample count: 0.2 s at 8000 Hz is 1600
// samples.
std::shared_ptr<AudioClip> Silence(const std::string& name, float seconds, int frequency = 8000) {
  return AudioClip::Create(name, std::vector<float>(size_t(seconds * float(frequency)), 0.f), 1, frequency);
}

class AudioTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: the world must exist before the
  // audio system is installed into it, and the subscription ends while the world is still there.
  engine::testing::TestWorld w;
  ScopedSubscription audio = AudioSystem::Install(w.world());
  RecordingAudioBackend* rec = AudioSystem::recorder();
  std::shared_ptr<AudioMixer> mixer = AudioMixer::FromJson(R"({"groups": [
      {"name": "Music", "exposed": "BGM"},
      {"name": "Effects", "exposed": "SFX"}]})");
  AudioSource* source = GameObject::Create("Sfx")->AddComponent<AudioSource>();

  // Searches from the newest record back, past records of other kinds. Returns -1 if there is
  // none, a value that no expected gain equals.
  float LastGain(AudioRecord::Kind kind) const {
    for (auto it = rec->records().rbegin(); it != rec->records().rend(); ++it)
      if (it->kind == kind) return it->gain;
    return -1;
  }
};
}  // namespace

TEST_F(AudioTest, RecordingBackendIsTheDefaultHeadless) {
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(AudioSystem::backend().name(), "recording");
}

TEST_F(AudioTest, ExposedDecibelsBecomeGainOnTheSourcesOfTheirGroup) {
  ASSERT_NE(mixer, nullptr);
  source->outputAudioMixerGroup = mixer->FindGroup("Effects");
  auto clip = Silence("Tap_item_1", 0.2f);
  struct Case {
    float dB, gain;
  };
  // The gain is 10^(dB/20): -6.0206 dB gives 0.5 and +6.0206 dB gives 2, so values above 0 dB
  // amplify and are not clamped to 1.
  for (Case c : {Case{0, 1}, Case{-6.0206f, 0.5f}, Case{-13.8629f, 0.2027f}, Case{-80, 0},
                 Case{-138.1551f, 0}, Case{6.0206f, 2}}) {
    SCOPED_TRACE(c.dB);
    EXPECT_NEAR(AudioMixer::DecibelsToGain(c.dB), c.gain, 1e-4);
    ASSERT_TRUE(mixer->SetFloat("SFX", c.dB));
    float back = 1;
    ASSERT_TRUE(mixer->GetFloat("SFX", back));
    // Compared exactly, because the mixer must keep the decibels as set: -138.1551 could not be
    // worked out again from a gain of 0.
    EXPECT_EQ(back, c.dB);
    source->PlayOneShot(clip, 0.5f);
    EXPECT_NEAR(LastGain(AudioRecord::Kind::Play), c.gain * 0.5f, 1e-4);
  }
  // The BGM parameter leaves effects alone; unknown names and NaN change nothing.
  mixer->SetFloat("SFX", 0);
  EXPECT_TRUE(mixer->SetFloat("BGM", -200));
  EXPECT_FALSE(mixer->SetFloat("Voice", -6));
  EXPECT_FALSE(mixer->SetFloat("SFX", std::nanf("")));
  float out = 7;
  EXPECT_FALSE(mixer->GetFloat("Voice", out));
  EXPECT_EQ(out, 7);
  source->PlayOneShot(clip);
  EXPECT_NEAR(LastGain(AudioRecord::Kind::Play), 1, 1e-6);
}

TEST_F(AudioTest, GroupsMultiplyWithTheirParentsAndChangesReachPlayingVoices) {
  auto music = mixer->FindGroup("Music");
  auto bgm = GameObject::Create("Bgm")->AddComponent<AudioSource>();
  bgm->outputAudioMixerGroup = music;
  bgm->volume = 0.8f;
  bgm->loop = true;
  bgm->clip = Silence("Theme_gameplay", 1);
  bgm->Play();
  EXPECT_NEAR(LastGain(AudioRecord::Kind::Play), 0.8f, 1e-6);

  // Master and group each halve the signal, so the playing voice goes from 0.8 to 0.8 * 0.5 * 0.5
  // = 0.2.
  mixer->master()->SetVolumeDb(-6.0206f);
  mixer->SetFloat("BGM", -6.0206f);
  w.Step();  // the next frame's update carries the change to the playing voice
  EXPECT_NEAR(LastGain(AudioRecord::Kind::Gain), 0.8f * 0.25f, 1e-4);
  bgm->mute = true;
  w.Step();
  EXPECT_EQ(LastGain(AudioRecord::Kind::Gain), 0);
  EXPECT_TRUE(bgm->isPlaying());  // muted, not stopped
}

TEST_F(AudioTest, OneShotsOverlapAndFinishOnTheirOwn) {
  auto tap = Silence("Tap", 0.5f);
  source->clip = Silence("Loop", 0.4f);
  source->loop = true;
  source->Play();
  // The taps start at 0, 0.1 and 0.2 s and the last Advance ends at 0.3 s, before the first 0.5 s
  // tap is over, so all three still sound.
  for (int i = 0; i < 3; ++i) {
    source->PlayOneShot(tap);
    w.Advance(0.1f);
  }
  EXPECT_EQ(source->oneShotCount(), 3);
  EXPECT_EQ(rec->voices().size(), 4u);  // the loop and three taps at once
  EXPECT_EQ(rec->PlayCount("Tap"), 3);
  w.Advance(0.5f);  // every tap has ended, the loop goes on
  EXPECT_EQ(source->oneShotCount(), 0);
  ASSERT_EQ(rec->voices().size(), 1u);
  EXPECT_EQ(rec->voices()[0].clip, "Loop");
  EXPECT_TRUE(source->isPlaying());

  source->PlayOneShot(tap);
  source->Stop();  // stops the clip and the one-shots
  EXPECT_TRUE(rec->voices().empty());
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, PlayPauseResumeAndEndFollowRealTimeNotGameTime) {
  source->clip = Silence("Win", 2);
  source->Play();
  Time::SetTimeScale(0);  // the offline screen freezes the game, not its sound
  w.Advance(0.5f);
  EXPECT_NEAR(source->time(), 0.5f, 0.02f);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  w.Advance(1);
  EXPECT_NEAR(source->time(), 0.5f, 0.02f);
  source->Play();  // same clip on a paused source: resumes
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(rec->PlayCount("Win"), 1);
  w.Advance(1);
  EXPECT_NEAR(source->time(), 1.5f, 0.02f);

  AudioSystem::SetPaused(true);  // application in the background
  // Only 0.5 s of the clip is left, so 5 s would finish it if the system-wide pause did not hold
  // it. Unlike Pause() on the source, this pause leaves isPlaying true.
  w.Advance(5);
  EXPECT_TRUE(source->isPlaying());
  AudioSystem::SetPaused(false);
  // More than the 0.5 s left: the clip ends by itself, recorded as Finish rather than Stop, and
  // the position returns to 0.
  w.Advance(0.6f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(rec->records().back().kind, AudioRecord::Kind::Finish);
  EXPECT_EQ(source->time(), 0);

  source->loop = true;
  source->pitch = 2;
  source->Play();
  // Pitch scales the speed through the clip: 1.5 s * 2 = 3 s, which wraps once in the 2 s loop and
  // lands at 1 s.
  w.Advance(1.5f);  // 3 s of a 2 s loop
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 1.0f, 0.04f);
}

TEST_F(AudioTest, DisablingOrDestroyingASourceStopsItsVoices) {
  source->clip = Silence("Theme", 5);
  source->Play();
  source->PlayOneShot(source->clip);
  source->SetEnabled(false);
  EXPECT_TRUE(rec->voices().empty());
  source->Play();  // a disabled source does not play
  EXPECT_TRUE(rec->voices().empty());
  EXPECT_TRUE(w.LogContains("cannot play while disabled", LogLevel::Warning));

  source->SetEnabled(true);
  source->Play();
  GameObject::Destroy(source->gameObject());
  w.Step();
  EXPECT_TRUE(rec->voices().empty());
  EXPECT_EQ(rec->records().back().kind, AudioRecord::Kind::Stop);
}

TEST_F(AudioTest, ClipsParseWavAndOggHeadersAndRejectOtherData) {
  auto wav = AudioClip::Create("Countdown", std::vector<float>(2 * 22050, 0.25f), 2, 22050);
  ASSERT_NE(wav, nullptr);
  EXPECT_EQ(wav->samples(), 22050);
  EXPECT_EQ(wav->channels(), 2);
  EXPECT_FLOAT_EQ(wav->length(), 1.f);
  auto again = AudioClip::FromBytes("copy", {wav->bytes().begin(), wav->bytes().end()});
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->samples(), 22050);

  // An Ogg Vorbis stream reduced to what the header reader looks at: the identification header on the
  // first page and the granule position (sample count) on the last.
  auto page = [](uint64_t granule, std::vector<uint8_t> packet) {
    std::vector<uint8_t> p = {'O', 'g', 'g', 'S', 0, 0};
    for (int i = 0; i < 8; ++i) p.push_back(uint8_t(granule >> (8 * i)));
    // Stream serial 7, page number and checksum as zeros, then one segment whose length byte is
    // the packet size. That single byte keeps a packet below 255 bytes; those here have 30 and 40.
    p.insert(p.end(), {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, uint8_t(packet.size())});
    p.insert(p.end(), packet.begin(), packet.end());
    return p;
  };
  // Packet type 1, the "vorbis" tag, a four-byte version, two channels, then the rate with its
  // lowest byte first: 0x0000AC44 = 44100 Hz.
  std::vector<uint8_t> id = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2, 0x44, 0xAC, 0, 0};
  id.resize(30, 0);
  std::vector<uint8_t> ogg = page(0, id);
  // 66150 samples / 44100 Hz = 1.5 s. The packet itself is filler, as the length comes from the
  // granule position.
  const auto audioPage = page(66150, std::vector<uint8_t>(40, 0x55));
  ogg.insert(ogg.end(), audioPage.begin(), audioPage.end());
  auto vorbis = AudioClip::FromBytes("Theme_select_level", ogg);
  ASSERT_NE(vorbis, nullptr);
  EXPECT_EQ(vorbis->format(), AudioClip::Format::Vorbis);
  EXPECT_EQ(vorbis->frequency(), 44100);
  EXPECT_FLOAT_EQ(vorbis->length(), 1.5f);

  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> noData(wav->bytes().begin(), wav->bytes().begin() + 36);  // header without "data"
  // The last case cuts the stream after 20 bytes, inside the first page's header, which takes 28
  // bytes before its packet.
  for (const Bad& b : {Bad{"empty", {}}, Bad{"text", {'h', 'e', 'l', 'l', 'o'}}, Bad{"no data chunk", noData},
                       Bad{"first ogg page only", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 20)}}) {
    SCOPED_TRACE(b.what);
    w.ClearLog();
    EXPECT_EQ(AudioClip::FromBytes("bad", b.bytes), nullptr);
    EXPECT_TRUE(w.LogContains("audio clip 'bad'", LogLevel::Error));
  }
}

TEST_F(AudioTest, UnloadedClipReloadsFromItsFileOnPlayAndAMissingFilePlaysNothing) {
  const auto path = w.dataDir() / "Theme.wav";
  const auto silence = Silence("x", 1);
  const std::vector<uint8_t> bytes(silence->bytes().begin(), silence->bytes().end());
  // The temporary stream closes at the end of this statement, so the whole file is written before
  // FromFile reads it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  auto clip = AudioClip::FromFile(path);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "Theme");
  clip->UnloadAudioData();
  EXPECT_EQ(clip->loadState(), AudioClip::LoadState::Unloaded);
  EXPECT_TRUE(clip->bytes().empty());
  EXPECT_FLOAT_EQ(clip->length(), 1.f);  // what the game asks of an unloaded clip is still known

  source->clip = clip;
  source->Play();
  EXPECT_EQ(clip->loadState(), AudioClip::LoadState::Loaded);
  EXPECT_TRUE(source->isPlaying());

  source->Stop();
  clip->UnloadAudioData();
  std::filesystem::remove(path);
  // With both the data in memory and the file gone the reload fails, and the source must not count
  // as playing.
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(clip->loadState(), AudioClip::LoadState::Failed);
  EXPECT_TRUE(w.LogContains("cannot load its data again", LogLevel::Error));
  EXPECT_EQ(AudioClip::FromFile(w.dataDir() / "missing.ogg"), nullptr);
}

TEST_F(AudioTest, MalformedMixerJsonYieldsNone) {
  // In order: broken JSON, a root that is no object, an unknown parent, a duplicate name and a
  // group without a name. One bad group rejects the whole mixer.
  for (const char* text :
       {"{", "[]", R"({"groups": [{"name": "A", "parent": "Nowhere"}]})",
        R"({"groups": [{"name": "A"}, {"name": "A"}]})", R"({"groups": [{"volume": 0}]})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(AudioMixer::FromJson(text), nullptr);
  }
  // The group named Master sets the master's own volume. Ui sits under Sfx, which gives no volume
  // and so passes the signal unchanged: 0.5 * 1 * 0.5 = 0.25.
  auto nested = AudioMixer::FromJson(R"({"groups": [{"name": "Master", "volume": -6.0206},
      {"name": "Sfx"}, {"name": "Ui", "parent": "Sfx", "volume": -6.0206, "exposed": "UI"}]})");
  ASSERT_NE(nested, nullptr);
  EXPECT_NEAR(nested->FindGroup("Ui")->gain(), 0.25f, 1e-4);
  // The exposed value replaces the group's own -6.0206 dB instead of adding to it, which leaves
  // the master's 0.5. Clearing it brings the JSON volume back.
  nested->SetFloat("UI", 0);
  EXPECT_NEAR(nested->FindGroup("Ui")->gain(), 0.5f, 1e-4);
  EXPECT_TRUE(nested->ClearFloat("UI"));
  EXPECT_NEAR(nested->FindGroup("Ui")->gain(), 0.25f, 1e-4);
}

namespace {
// Keeps its files and gives the same bytes to every reader, as the simulator's cache does.
class KeepingFileSystem final : public engine::MemoryFileSystem {
 public:
  std::shared_ptr<const std::string> ReadShared(const std::string& path) override {
    // A new path gets a null entry here. If the base class returns null too, the entry stays null
    // and the next call asks again.
    auto& kept = _kept[path];
    if (!kept) kept = MemoryFileSystem::ReadShared(path);
    return kept;
  }

 private:
  std::map<std::string, std::shared_ptr<const std::string>> _kept;
};
}  // namespace

// A clip that keeps the file system's own bytes: the same sound, and unloading it leaves the file's copy
// for the next load (the music of every screen comes back this way).
TEST_F(AudioTest, ClipSharingItsFileBytesPlaysUnloadsAndLoadsAgain) {
  auto fs = std::make_shared<KeepingFileSystem>();
  const auto silence = Silence("x", 1);
  const std::vector<uint8_t> file(silence->bytes().begin(), silence->bytes().end());
  fs->Add("Bgm/Theme.wav", std::string(file.begin(), file.end()));
  engine::Resources::SetFileSystem(fs);
  auto clip = std::const_pointer_cast<AudioClip>(engine::Resources::Load<AudioClip>("Bgm/Theme"));
  ASSERT_NE(clip, nullptr);
  EXPECT_FLOAT_EQ(clip->length(), 1.f);
  EXPECT_TRUE(std::equal(clip->bytes().begin(), clip->bytes().end(), file.begin(), file.end()));
  engine::Resources::Unload("Bgm/Theme");

  clip->UnloadAudioData();
  EXPECT_TRUE(clip->bytes().empty());
  auto again = engine::Resources::Load<AudioClip>("Bgm/Theme");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(std::equal(again->bytes().begin(), again->bytes().end(), file.begin(), file.end()));
  EXPECT_TRUE(clip->LoadAudioData());  // through its reloader
  EXPECT_TRUE(std::equal(clip->bytes().begin(), clip->bytes().end(), file.begin(), file.end()));
  // The file system was set for Resources as a whole, not for this fixture, so the test takes it
  // out again.
  engine::Resources::SetFileSystem(nullptr);
}
