/*
 * Plays voices on SDL_mixer channels, using a table whose index is the channel number and whose
 * entries tie a voice id to the chunk being read. UseSdlAudio opens the device and hands the
 * backend to AudioSystem, or a recording one if opening fails. Start gets a decoded or resampled
 * chunk, picks a channel and plays; later calls find the channel by voice id and do nothing when
 * there is none. Finished gives up only the id, and the chunk is released once the channel is
 * silent. The device must be open before the backend is constructed, and the destructor closes it.
 */
#include "engine/audio/sdl/SdlAudioBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Math.h"
#include "engine/log/Log.h"

namespace engine::sdl {
namespace {

constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;

using ChunkPtr = std::shared_ptr<Mix_Chunk>;

// What a clip keeps of ours: the decoded chunk and the last resampled copy.
struct ClipData {
  ChunkPtr chunk;
  float pitch = 1;
  ChunkPtr pitched;
};

// Three states: a voice id with its chunk is in use, id 0 with a chunk is playing its tail, and id
// 0 without a chunk is free.
struct Channel {
  uint64_t voice = 0;  // 0: free once the device has played the tail
  ChunkPtr chunk;      // kept alive while the device may read it
  bool paused = false;
};

class SdlAudioBackend final : public AudioBackend {
 public:
  SdlAudioBackend() {
    // Asks for the real values, since the device may have been opened with another frequency or
    // channel count than requested.
    Mix_QuerySpec(&_frequency, &_format, &_channelsPerFrame);
    _channels.resize(size_t(Mix_AllocateChannels(kFirstChannels)));
  }
  ~SdlAudioBackend() override {
    // Channel -1 means all of them. Playback ends before the chunks are released, and the mixer
    // closes last.
    Mix_HaltChannel(-1);
    _channels.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  std::string_view name() const override { return "SDL_mixer"; }

  void Start(const VoiceStart& v) override {
    ChunkPtr chunk = ChunkFor(*v.clip, v.pitch);
    if (!chunk) return;
    const int ch = FreeChannel();
    if (ch < 0) {
      Log::Warningf("audio: no free channel for '{}'", v.clip->name());
      return;
    }
    // Set before playing, so that the first buffer already has the right gain.
    Mix_Volume(ch, Volume(v.gain));
    if (Mix_PlayChannel(ch, chunk.get(), v.loop ? -1 : 0) < 0) {
      Log::Warningf("audio: cannot play '{}': {}", v.clip->name(), Mix_GetError());
      return;
    }
    // Playing a channel clears its pause state, so a voice started during a device pause has to be
    // paused after the play call.
    if (_devicePaused) Mix_Pause(ch);
    _channels[size_t(ch)] = Channel{v.voice, std::move(chunk), false};
  }

  void Stop(uint64_t voice) override {
    if (int ch = Find(voice); ch >= 0) {
      // Halted first, because resetting the entry may drop the last reference to the samples being
      // read.
      Mix_HaltChannel(ch);
      _channels[size_t(ch)] = Channel{};
    }
  }

  void Finished(uint64_t voice) override {
    // The device may still be playing the last buffer: the channel frees itself in Update.
    if (int ch = Find(voice); ch >= 0) _channels[size_t(ch)].voice = 0;
  }

  void Pause(uint64_t voice) override {
    if (int ch = Find(voice); ch >= 0) {
      _channels[size_t(ch)].paused = true;
      Mix_Pause(ch);
    }
  }

  void Resume(uint64_t voice) override {
    if (int ch = Find(voice); ch >= 0) {
      _channels[size_t(ch)].paused = false;
      // During a device pause only the flag changes; SetDevicePaused(false) then starts the
      // channel.
      if (!_devicePaused) Mix_Resume(ch);
    }
  }

  void SetGain(uint64_t voice, float gain) override {
    if (int ch = Find(voice); ch >= 0) Mix_Volume(ch, Volume(gain));
  }

  void SetDevicePaused(bool paused) override {
    _devicePaused = paused;
    if (paused) {
      Mix_Pause(-1);
      return;
    }
    // Voices paused on their own stay paused. The test is on the chunk, not the voice id, so a
    // tail cut off by the pause plays on too.
    for (size_t ch = 0; ch < _channels.size(); ++ch)
      if (_channels[ch].chunk && !_channels[ch].paused) Mix_Resume(int(ch));
  }

  void Update() override {
    for (size_t ch = 0; ch < _channels.size(); ++ch) {
      Channel& c = _channels[ch];
      // A paused channel still counts as playing, so a tail keeps its chunk through a device
      // pause.
      if (c.voice == 0 && c.chunk && !Mix_Playing(int(ch))) c.chunk.reset();
    }
  }

 private:
  // Maps gain 0..1 to the mixer's 0..128, rounded: 0.3 gives 38.4, so 38. Gains above 1 play at
  // full volume.
  static int Volume(float gain) { return int(std::lround(Mathf::Clamp01(gain) * MIX_MAX_VOLUME)); }

  // Voice ids from AudioSystem start at 1, so none matches the 0 of a channel given up.
  int Find(uint64_t voice) const {
    for (size_t ch = 0; ch < _channels.size(); ++ch)
      if (_channels[ch].voice == voice) return int(ch);
    return -1;
  }

  // Reuses the first silent channel without a voice, else doubles the table (32, 64, 128, 256) and
  // returns the first new one. Returns -1 at the limit or when the mixer grants no more.
  int FreeChannel() {
    for (size_t ch = 0; ch < _channels.size(); ++ch) {
      Channel& c = _channels[ch];
      if (c.voice == 0 && !Mix_Playing(int(ch))) {
        c.chunk.reset();
        return int(ch);
      }
    }
    if (_channels.size() >= size_t(kMaxChannels)) return -1;
    const size_t first = _channels.size();
    _channels.resize(size_t(Mix_AllocateChannels(int(std::min<size_t>(first * 2, kMaxChannels)))));
    return _channels.size() > first ? int(first) : -1;
  }

  ChunkPtr ChunkFor(AudioClip& clip, float pitch) {
    auto data = std::static_pointer_cast<ClipData>(clip.backendData);
    if (!data) {
      const auto& bytes = clip.bytes();
      Mix_Chunk* raw =
          bytes.empty() ? nullptr : Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
      if (!raw) {
        // A failed clip stores nothing, so each start tries again, but the warning appears once
        // per clip name.
        if (_undecodable.insert(clip.name()).second)
          Log::Warningf("audio: cannot decode '{}': {}", clip.name(),
                        bytes.empty() ? "no data" : Mix_GetError());
        return nullptr;
      }
      data = std::make_shared<ClipData>();
      data->chunk = ChunkPtr(raw, Mix_FreeChunk);
      clip.backendData = data;
    }
    // A pitch within 0.001 of 1 is played as it is; a pitch of 0 or below must not reach the
    // division in Resample.
    if (std::fabs(pitch - 1.f) < 1e-3f || pitch <= 0) return data->chunk;
    // One copy is kept per clip, so voices alternating between pitches 0.9 and 1.1 resample at
    // each start. A replaced copy lives on while a channel holds it.
    if (!data->pitched || data->pitch != pitch) {
      data->pitched = Resample(data->chunk, pitch);
      data->pitch = pitch;
    }
    // Without a resampled copy the voice plays at its original rate.
    return data->pitched ? data->pitched : data->chunk;
  }

  // A copy at another playback rate (linear interpolation); only for 16-bit devices, the format we open.
  ChunkPtr Resample(const ChunkPtr& src, float pitch) const {
    if (_format != AUDIO_S16SYS || _channelsPerFrame < 1) return nullptr;
    const auto* in = reinterpret_cast<const int16_t*>(src->abuf);
    const size_t channels = size_t(_channelsPerFrame);
    // `alen` is in bytes, two per sample: 400 bytes of stereo are 100 frames.
    const size_t inFrames = src->alen / (2 * channels);
    const size_t outFrames = size_t(double(inFrames) / pitch);
    // Interpolation reads frames i and i + 1, and `inFrames - 2` below would wrap around with
    // fewer than two.
    if (inFrames < 2 || outFrames < 1) return nullptr;
    auto buffer = std::make_shared<std::vector<int16_t>>(outFrames * channels);
    for (size_t f = 0; f < outFrames; ++f) {
      const double pos = double(f) * pitch;
      // Keeps i + 1 inside the input. With 4 frames at pitch 0.5, output frame 7 has pos 3.5, i 2
      // and t capped at 1, which repeats the last input frame.
      const size_t i = std::min(size_t(pos), inFrames - 2);
      const double t = std::min(1.0, pos - double(i));
      for (size_t c = 0; c < channels; ++c)
        (*buffer)[f * channels + c] =
            int16_t(std::lround(in[i * channels + c] * (1 - t) + in[(i + 1) * channels + c] * t));
    }
    Mix_Chunk* raw = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(buffer->data()), Uint32(buffer->size() * 2));
    if (!raw) return nullptr;
    // Mix_FreeChunk leaves samples passed to Mix_QuickLoad_RAW alone; the captured `buffer` frees
    // them along with the deleter.
    return ChunkPtr(raw, [buffer](Mix_Chunk* c) { Mix_FreeChunk(c); });  // the chunk borrows buffer
  }

  int _frequency = 0, _channelsPerFrame = 0;
  Uint16 _format = 0;
  bool _devicePaused = false;
  std::vector<Channel> _channels;
  std::set<std::string> _undecodable;
};

}  // namespace

// The sound library prints a line to standard error for every step of a failed probe (eight with no
// sound card) before SDL reports one error of its own, which our warning carries. Its handler is
// silenced while SDL probes; the library is looked up at run time, as SDL itself loads it.
namespace {
class QuietSoundLibrary {
 public:
  using Handler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
  QuietSoundLibrary() {
    _lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    // Stays null when the library or the symbol is absent, and nothing is silenced then.
    if (_lib) _set = reinterpret_cast<int (*)(Handler)>(dlsym(_lib, "snd_lib_error_set_handler"));
    if (_set) _set(&Silent);
  }
  ~QuietSoundLibrary() {
    // Restored before dlclose, while the function pointer is still valid.
    if (_set) _set(nullptr);  // the library's own handler again
    if (_lib) dlclose(_lib);
  }
  QuietSoundLibrary(const QuietSoundLibrary&) = delete;
  QuietSoundLibrary& operator=(const QuietSoundLibrary&) = delete;

 private:
  static void Silent(const char*, int, const char*, int, const char*, ...) {}
  void* _lib = nullptr;
  int (*_set)(Handler) = nullptr;
};
}  // namespace

std::unique_ptr<AudioBackend> OpenAudioBackend(std::string& error) {
  // Lives until the function returns on either path, so it covers both the SDL start-up and the
  // opening of the device.
  QuietSoundLibrary quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG | MIX_INIT_OPUS);
  if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
    // The message is copied before the calls below, which undo the earlier steps in reverse order.
    error = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<SdlAudioBackend>();
}

bool UseSdlAudio() {
  std::string error;
  if (auto backend = OpenAudioBackend(error)) {
    // SetBackend stops the voices of the previous backend and passes on an application pause in
    // force.
    AudioSystem::SetBackend(std::move(backend));
    return true;
  }
  Log::Warningf("audio: no sound device ({}); sounds are recorded, not played", error);
  AudioSystem::SetBackend(std::make_unique<RecordingAudioBackend>());
  return false;
}

}  // namespace engine::sdl
