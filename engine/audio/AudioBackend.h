// What a sound device does for the audio sources: start, stop, pause and re-gain voices. The engine
// keeps each voice's position and gain itself (AudioSystem), so backends stay thin: SDL_mixer in a
// window (engine/audio/sdl), and the recording backend headless and in tests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AudioClip;

struct VoiceStart {
  uint64_t voice = 0;               // unique for the process
  std::shared_ptr<AudioClip> clip;  // never null
  std::string source;               // the source's object name (records, logs)
  float gain = 1;                   // effective: volume × one-shot scale × mixer groups, 0 when muted
  float pitch = 1;
  bool loop = false;
  bool oneShot = false;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  virtual void Start(const VoiceStart& v) = 0;
  // Stopped by the game (Stop, a restart, the source's end).
  virtual void Stop(uint64_t voice) = 0;
  // Reached the end of its clip (the device may still be playing the last few milliseconds).
  virtual void Finished(uint64_t voice) = 0;
  virtual void Pause(uint64_t voice) = 0;
  virtual void Resume(uint64_t voice) = 0;
  virtual void SetGain(uint64_t voice, float gain) = 0;
  // The application went to the background (true) or came back.
  virtual void SetDevicePaused(bool paused) = 0;
  // Once per frame after the voices were updated.
  virtual void Update() {}
};

}  // namespace engine
