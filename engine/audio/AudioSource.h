// An audio source: a component that plays its clip (volume, pitch, loop, mute, pause) and any number
// of overlapping one-shots, routed to a mixer group. Positions and gains are kept by the engine
// (AudioSystem) on real time, so a source sounds the same whatever the game's time scale; the mixer's
// parameters apply to playing voices from the next frame on.
//
// Disabling or destroying the source stops everything it plays. Pitch is taken when a voice starts.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"

namespace engine {

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;  // none: Play sounds nothing
  float volume = 1;                 // 0..1
  float pitch = 1;                  // playback rate, > 0
  bool loop = false;
  bool mute = false;                                       // plays on, silently
  bool playOnAwake = false;                                // Play when enabled
  std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;  // none: straight to the output

  AudioSource();
  ~AudioSource() override;

  // Starts the clip from the beginning; on a paused source with the same clip, resumes instead.
  void Play();
  // Stops the clip and every one-shot.
  void Stop();
  // Pauses the clip and the one-shots; UnPause (or Play) resumes them where they were.
  void Pause();
  void UnPause();
  // Plays a clip once over whatever plays, at volume × volumeScale; one-shots overlap freely.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);

  // Whether the source's own clip is playing (not paused; one-shots do not count).
  [[nodiscard]] bool isPlaying() const;
  [[nodiscard]] bool isPaused() const { return _paused; }
  // Position in the clip in seconds (0 when nothing plays).
  [[nodiscard]] float time() const;
  // One-shots still sounding.
  [[nodiscard]] int oneShotCount() const { return int(_oneShots.size()); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  friend class AudioSystem;
  struct Voice {
    uint64_t id = 0;
    std::shared_ptr<AudioClip> clip;
    double position = 0;  // seconds into the clip
    float scale = 1;      // one-shot volume scale
    float pitch = 1;
    bool loop = false;
    bool paused = false;
    double clockAt = 0;  // real time up to which position counts
    float sentGain = -1;
  };
  [[nodiscard]] float GainOf(const Voice& v) const;
  bool StartVoice(Voice& v, bool oneShot);
  // Brings the voices up to real time `now` (frozen: without moving), ends finished ones and sends gain
  // changes.
  void Advance(double now, bool frozen);
  void StopVoices();

  std::vector<Voice> _main;  // 0 or 1 voice
  std::vector<Voice> _oneShots;
  bool _paused = false;
};

}  // namespace engine
