// The audio manager through the SDL_mixer backend on SDL's "disk" device, which writes the mixed output
// to a file: the shipped effect is heard, and the sound switch's level 0 silences it at the device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/sdl/SdlAudioBackend.h"
#include "engine/testing/TestWorld.h"
#include "shell/AudioManager.h"

using shell::AudioManager;

namespace {
// Plays what `play` starts and returns the peak of the mixed 16-bit output.
int PeakOf(engine::testing::TestWorld& w, const std::function<void()>& play, float seconds) {
  const auto file = w.dataDir() / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);  // about 20 × faster than real time
  if (!engine::sdl::UseSdlAudio()) return -1;
  play();
  const auto needed = std::uintmax_t(44100.f * 2 * 2 * (seconds + 0.3f));
  for (int i = 0; i < 400; ++i) {
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > needed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  engine::AudioSystem::Shutdown();
  std::ifstream in(file, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  EXPECT_GT(samples.size(), size_t(44100 * seconds)) << "the device wrote too little";
  int peak = 0;
  for (int16_t v : samples) peak = std::max(peak, std::abs(int(v)));
  return peak;
}
}  // namespace

TEST(AudioDevice, TheButtonTapIsHeardAndLevelZeroSilencesItAtTheDevice) {
  engine::testing::TestWorld w;
  AudioManager* m = AudioManager::Instance();
  const int loud = PeakOf(
      w, [&] { m->PlayButtonTapSfx(); }, 0.1f);
  if (loud < 0) GTEST_SKIP() << "SDL has no disk audio driver here";
  EXPECT_GT(loud, 16000);  // peaks at -3 dBFS
  AudioManager::SetSfxVolume(0);
  EXPECT_EQ(PeakOf(
                w, [&] { m->PlayButtonTapSfx(); }, 0.1f),
            0);
}
