/*
 * Plays one main voice and any number of one-shots by telling the backend what to do while keeping
 * position and gain here. A voice is started through StartVoice and listed only if its data could
 * be loaded. Advance then moves it along on real time, reports its end and forwards gain changes.
 * Pausing and resuming work on both lists, and stopping empties them.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
double Now() { return Time::realtimeSinceStartupAsDouble(); }
}  // namespace

AudioSource::AudioSource() { AudioSystem::Register(this); }
AudioSource::~AudioSource() {
  StopVoices();
  AudioSystem::Unregister(this);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}
void AudioSource::OnDisable() { StopVoices(); }
void AudioSource::OnDestroy() { StopVoices(); }

float AudioSource::GainOf(const Voice& v) const {
  if (mute) return 0;
  // Volume 0.5 with a one-shot scale of 0.5 gives 0.25, and a group at -20 dB brings it to 0.025.
  // A result that is not finite counts as silence.
  float g = Mathf::Clamp01(volume) * std::max(0.f, v.scale);
  if (outputAudioMixerGroup) g *= outputAudioMixerGroup->gain();
  return std::isfinite(g) ? g : 0.f;
}

bool AudioSource::StartVoice(Voice& v, bool oneShot) {
  if (v.clip->loadState() != AudioClip::LoadState::Loaded && !v.clip->LoadAudioData()) return false;
  // Position counts from this moment, so the first Advance adds only the time since the start.
  v.clockAt = Now();
  v.sentGain = GainOf(v);
  VoiceStart start;
  start.voice = v.id;
  start.clip = v.clip;
  start.source = gameObject() ? gameObject()->name() : std::string();
  start.gain = v.sentGain;
  start.pitch = v.pitch;
  start.loop = v.loop;
  start.oneShot = oneShot;
  AudioSystem::backend().Start(start);
  return true;
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warningf("audio source '{}': cannot play while disabled", name());
    return;
  }
  if (_paused && !_main.empty() && _main.front().clip == clip) {
    UnPause();
    return;
  }
  // Clears the paused flag before a fresh start, which also resumes any paused one-shots.
  UnPause();
  for (Voice& v : _main) AudioSystem::backend().Stop(v.id);
  _main.clear();
  if (!clip) return;  // a missing clip plays nothing
  Voice v;
  v.id = AudioSystem::NextVoiceId();
  v.clip = clip;
  v.pitch = std::isfinite(pitch) ? std::max(0.f, pitch) : 1.f;
  v.loop = loop;
  if (StartVoice(v, false)) _main.push_back(std::move(v));
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!isActiveAndEnabled()) {
    Log::Warningf("audio source '{}': cannot play while disabled", name());
    return;
  }
  if (!oneShot) return;
  Voice v;
  v.id = AudioSystem::NextVoiceId();
  v.clip = oneShot;
  v.scale = std::isfinite(volumeScale) ? volumeScale : 0.f;
  v.pitch = std::isfinite(pitch) ? std::max(0.f, pitch) : 1.f;
  if (StartVoice(v, true)) _oneShots.push_back(std::move(v));
}

void AudioSource::Stop() { StopVoices(); }

void AudioSource::StopVoices() {
  for (Voice& v : _main) AudioSystem::backend().Stop(v.id);
  for (Voice& v : _oneShots) AudioSystem::backend().Stop(v.id);
  _main.clear();
  _oneShots.clear();
  _paused = false;
}

void AudioSource::Pause() {
  if (_paused || (_main.empty() && _oneShots.empty())) return;
  // Without this, the time since the last Advance would be lost, because resuming restarts the
  // clock.
  Advance(Now(), AudioSystem::paused());  // position up to now counts
  _paused = true;
  auto pause = [](Voice& v) {
    if (v.paused) return;
    v.paused = true;
    AudioSystem::backend().Pause(v.id);
  };
  std::for_each(_main.begin(), _main.end(), pause);
  std::for_each(_oneShots.begin(), _oneShots.end(), pause);
}

void AudioSource::UnPause() {
  if (!_paused) return;
  _paused = false;
  const double now = Now();
  auto resume = [now](Voice& v) {
    if (!v.paused) return;
    v.paused = false;
    // The time spent paused must not count towards the position.
    v.clockAt = now;
    AudioSystem::backend().Resume(v.id);
  };
  std::for_each(_main.begin(), _main.end(), resume);
  std::for_each(_oneShots.begin(), _oneShots.end(), resume);
}

bool AudioSource::isPlaying() const { return !_main.empty() && !_main.front().paused; }
float AudioSource::time() const { return _main.empty() ? 0.f : float(_main.front().position); }

void AudioSource::Advance(double now, bool frozen) {
  auto step = [&](std::vector<Voice>& voices) {
    for (auto it = voices.begin(); it != voices.end();) {
      Voice& v = *it;
      // Position is in clip seconds, so 0.1 s of real time at pitch 2 adds 0.2. The lower bound of
      // 0 keeps a voice from moving backwards.
      if (!v.paused && !frozen) v.position += std::max(0.0, now - v.clockAt) * v.pitch;
      v.clockAt = now;
      const double length = v.clip->length();
      // A looping clip of zero length ends as well, since the fmod below would otherwise divide by
      // zero and give NaN.
      if (v.position >= length && (!v.loop || length <= 0)) {
        AudioSystem::backend().Finished(v.id);
        it = voices.erase(it);
        continue;
      }
      // Keeps the overshoot: position 2.5 in a 2-second loop becomes 0.5.
      if (v.loop) v.position = std::fmod(v.position, length);
      const float g = GainOf(v);
      // Tells the backend only about real changes, not about rounding noise on each pass.
      if (std::fabs(g - v.sentGain) > 1e-6f) {
        v.sentGain = g;
        AudioSystem::backend().SetGain(v.id, g);
      }
      ++it;
    }
  };
  step(_main);
  step(_oneShots);
}

}  // namespace engine
