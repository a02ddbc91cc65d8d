/*
 * Logs sound calls as AudioRecord events instead of playing them. Two stores work together:
 * `_voices` describes the voices still alive, and `_records` holds the event history. Start fills
 * both; later calls name only a voice id, so From copies the remaining details out of the voice's
 * entry, and Add stamps the time and appends. A call for an id that is not in `_voices` leaves no
 * trace.
 */
#include "engine/audio/RecordingAudioBackend.h"

#include "engine/audio/AudioClip.h"
#include "engine/time/Time.h"

namespace engine {

// Callers leave `time` unset, as it is stamped here. When the log is full the oldest record makes
// room, so the 10001st event pushes out the first.
void RecordingAudioBackend::Add(AudioRecord r) {
  r.time = Time::realtimeSinceStartupAsDouble();
  if (_records.size() >= kMaxRecords) _records.pop_front();
  _records.push_back(std::move(r));
}

// Pitch is not kept per voice, so records built here carry the default 1; only Play records hold
// the real one.
AudioRecord RecordingAudioBackend::From(uint64_t voice, AudioRecord::Kind kind) const {
  AudioRecord r;
  r.kind = kind;
  r.voice = voice;
  if (auto it = _voices.find(voice); it != _voices.end()) {
    r.clip = it->second.clip;
    r.source = it->second.source;
    r.gain = it->second.gain;
    r.loop = it->second.loop;
    r.oneShot = it->second.oneShot;
  }
  return r;
}

void RecordingAudioBackend::Start(const VoiceStart& v) {
  _voices[v.voice] = Voice{v.voice, v.clip->name(), v.source, v.gain, v.loop, v.oneShot, false};
  AudioRecord r;
  r.voice = v.voice;
  r.clip = v.clip->name();
  r.source = v.source;
  r.gain = v.gain;
  r.pitch = v.pitch;
  r.loop = v.loop;
  r.oneShot = v.oneShot;
  Add(std::move(r));
}

void RecordingAudioBackend::Stop(uint64_t voice) {
  if (!_voices.count(voice)) return;
  // The record comes before the erase, because From reads clip, source and gain from the entry.
  Add(From(voice, AudioRecord::Kind::Stop));
  _voices.erase(voice);
}

void RecordingAudioBackend::Finished(uint64_t voice) {
  if (!_voices.count(voice)) return;
  Add(From(voice, AudioRecord::Kind::Finish));
  _voices.erase(voice);
}

void RecordingAudioBackend::Pause(uint64_t voice) {
  auto it = _voices.find(voice);
  if (it == _voices.end()) return;
  it->second.paused = true;
  Add(From(voice, AudioRecord::Kind::Pause));
}

void RecordingAudioBackend::Resume(uint64_t voice) {
  auto it = _voices.find(voice);
  if (it == _voices.end()) return;
  it->second.paused = false;
  Add(From(voice, AudioRecord::Kind::Resume));
}

void RecordingAudioBackend::SetGain(uint64_t voice, float gain) {
  auto it = _voices.find(voice);
  if (it == _voices.end()) return;
  // Stored first, so that the record built by From shows the new gain.
  it->second.gain = gain;
  Add(From(voice, AudioRecord::Kind::Gain));
}

void RecordingAudioBackend::SetDevicePaused(bool paused) {
  // Repeating the current state adds no record.
  if (paused == _devicePaused) return;
  _devicePaused = paused;
  AudioRecord r;
  r.kind = paused ? AudioRecord::Kind::DevicePause : AudioRecord::Kind::DeviceResume;
  Add(std::move(r));
}

// Counts the records still held: plays trimmed by Add or dropped by Clear no longer count.
int RecordingAudioBackend::PlayCount(std::string_view clip) const {
  int n = 0;
  for (auto& r : _records)
    if (r.kind == AudioRecord::Kind::Play && r.clip == clip) ++n;
  return n;
}

std::vector<RecordingAudioBackend::Voice> RecordingAudioBackend::voices() const {
  std::vector<Voice> out;
  for (auto& [id, v] : _voices) out.push_back(v);
  return out;
}

}  // namespace engine
