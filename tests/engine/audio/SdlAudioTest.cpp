// The SDL_mixer backend against SDL's own stand-in devices: "disk" writes the mixed output to a file,
// so what the backend made of gains and pitch can be read back. No sound card needed.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/sdl/SdlAudioBackend.h"
#include "engine/testing/TestWorld.h"

using namespace engine;

namespace {
class SdlAudioTest : public ::testing::Test {
 protected:
  engine::testing::TestWorld w;
  ScopedSubscription audio = AudioSystem::Install(w.world());
  AudioSource* source = GameObject::Create("Sfx")->AddComponent<AudioSource>();

  std::filesystem::path file = w.dataDir() / "out.raw";

  // The disk device; a delay of 1 ms per buffer runs about 20 × faster than real time.
  bool OpenDisk(const char* delayMs) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", delayMs, 1);
    return sdl::UseSdlAudio();
  }

  // Plays what `play` starts on the disk device and returns the mixed 16-bit samples.
  std::vector<int16_t> Render(const std::function<void()>& play, float seconds) {
    if (!OpenDisk("1")) return {};
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    EXPECT_EQ(format, AUDIO_S16SYS);
    play();
    const auto needed = std::uintmax_t(float(frequency * channels * 2) * (seconds + 0.5f));
    for (int i = 0; i < 400; ++i) {
      std::error_code ec;
      if (std::filesystem::file_size(file, ec) > needed) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    AudioSystem::Shutdown();  // closes the device
    std::ifstream in(file, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
  }
};

std::pair<int, size_t> PeakAndLoudSamples(const std::vector<int16_t>& s) {
  int peak = 0;
  size_t loud = 0;
  for (int16_t v : s) {
    peak = std::max(peak, std::abs(int(v)));
    loud += std::abs(int(v)) > 100;
  }
  return {peak, loud};
}
}  // namespace

TEST_F(SdlAudioTest, WithoutASoundDeviceFallsBackToRecordingWithOneWarning) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(sdl::UseSdlAudio());
  EXPECT_NE(AudioSystem::recorder(), nullptr);
  EXPECT_EQ(w.LogCount("no sound device"), 1);
  source->PlayOneShot(AudioClip::Create("Win", std::vector<float>(100), 1, 8000));
  EXPECT_EQ(AudioSystem::recorder()->PlayCount("Win"), 1);
}

TEST_F(SdlAudioTest, MixerGainAndPitchReachTheDeviceOutput) {
  // 0.2 s of a constant half-scale signal, stereo at 44.1 kHz: the device's own format, no conversion.
  auto clip = AudioClip::Create("Tone", std::vector<float>(2 * 8820, 0.5f), 2, 44100);
  AudioMixer mixer;
  auto sfx = mixer.AddGroup("Sfx");
  mixer.ExposeVolume("SFX", sfx);
  mixer.SetFloat("SFX", -6.0206f);
  source->outputAudioMixerGroup = sfx;

  auto out = Render([&] { source->PlayOneShot(clip); }, 0.2f);
  if (out.empty()) GTEST_SKIP() << "SDL has no disk audio driver here";
  auto [peak, loud] = PeakAndLoudSamples(out);
  EXPECT_NEAR(peak, 16384 / 2, 100);         // −6 dB: half the amplitude
  EXPECT_NEAR(double(loud), 2 * 8820, 200);  // every sample of the clip, once

  source->pitch = 2;
  out = Render([&] { source->PlayOneShot(clip); }, 0.2f);
  std::tie(peak, loud) = PeakAndLoudSamples(out);
  EXPECT_NEAR(peak, 16384 / 2, 100);
  EXPECT_NEAR(double(loud), 8820, 200);  // twice as fast: half as long

  source->pitch = 1;
  mixer.SetFloat("SFX", -138.1551f);
  out = Render([&] { source->PlayOneShot(clip); }, 0.2f);
  EXPECT_EQ(PeakAndLoudSamples(out).first, 0);  // silent
}

TEST_F(SdlAudioTest, OverlappingOneShotsAndALoopShareTheDevice) {
  if (!OpenDisk("23")) GTEST_SKIP() << "SDL has no disk audio driver here";  // real time
  // The mixer marks a paused channel with SDL's millisecond count, and a count of 0 reads as not paused:
  // a pause within the first millisecond after SDL starts would not hold.
  while (SDL_GetTicks() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto clip = AudioClip::Create("Tap", std::vector<float>(44100, 0.1f), 1, 44100);
  source->clip = clip;
  source->loop = true;
  source->Play();
  for (int i = 0; i < 40; ++i) source->PlayOneShot(clip);  // more than the first 32 channels
  EXPECT_GE(Mix_Playing(-1), 41);
  source->Pause();
  EXPECT_EQ(Mix_Paused(-1), 41);
  source->UnPause();
  clip->UnloadAudioData();  // playing voices keep their decoded data until they stop
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the device reads on meanwhile
  source->Stop();
  EXPECT_EQ(Mix_Playing(-1), 0);
  source->Play();  // decodes again
  EXPECT_EQ(Mix_Playing(-1), 1);
}

// Without a sound device the sound library's own complaints stay off standard error: the game's one
// warning says it all. A card that does not exist makes the library fail wherever the test runs.
TEST_F(SdlAudioTest, ANoSoundDeviceLeavesTheWarningAloneOnStandardError) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CARD", "no_such_card_here", 1);
  const std::filesystem::path captured = w.dataDir() / "stderr.txt";
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, STDERR_FILENO);
  const bool opened = sdl::UseSdlAudio();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(fd);
  close(saved);
  unsetenv("ALSA_CARD");
  unsetenv("SDL_AUDIODRIVER");
  AudioSystem::Shutdown();
  if (opened) GTEST_SKIP() << "the sound library opened a device anyway";
  std::ifstream in(captured);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
  EXPECT_EQ(w.LogCount("audio: no sound device"), 1);
}
