// The audio system: the sound backend in use and the per-frame bookkeeping of every source's voices
// (position on real time, end of clip, gain from volume and mixer). Headless runs and tests use the
// recording backend (the default); the window installs the SDL_mixer one (engine/audio/sdl), which
// falls back to recording, with one warning line, when no sound device opens.
#pragma once
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Event.h"

namespace engine {

class World;
class AudioSource;

class AudioSystem {
 public:
  // Hooks the per-frame update into the world (World::onEndFrame). Installing twice is harmless.
  [[nodiscard]] static Subscription Install(World& world);
  // Replaces the backend; voices playing on the old one stop.
  static void SetBackend(std::unique_ptr<AudioBackend> backend);
  [[nodiscard]] static AudioBackend& backend();
  // The recording backend when it is the one in use, else nullptr.
  [[nodiscard]] static RecordingAudioBackend* recorder();
  // Application pause (minimised, sent to the background): silences and freezes every voice.
  static void SetPaused(bool paused);
  [[nodiscard]] static bool paused();
  // Stops every voice of every source.
  static void StopAll();
  // Stops everything and closes the sound device (before SDL_Quit); the recording backend takes over.
  static void Shutdown();
  // Advances the voices to the current real time (what the frame hook calls).
  static void Update();

 private:
  friend class AudioSource;
  static uint64_t NextVoiceId();
  static void Register(AudioSource* s);
  static void Unregister(AudioSource* s);
};

}  // namespace engine
