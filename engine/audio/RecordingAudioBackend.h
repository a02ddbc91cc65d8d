// The recording sound backend: plays nothing and remembers what would have played, when (real time
// since start-up) and at which effective gain. Used headless, in tests, and when no sound device can be
// opened. Keeps the last kMaxRecords events, so long simulations stay bounded.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

struct AudioRecord {
  enum class Kind { Play, Stop, Finish, Pause, Resume, Gain, DevicePause, DeviceResume };
  Kind kind = Kind::Play;
  double time = 0;  // Time::realtimeSinceStartupAsDouble
  uint64_t voice = 0;
  std::string clip;    // clip name
  std::string source;  // source object name
  float gain = 0;      // effective gain after this event
  float pitch = 1;
  bool loop = false;
  bool oneShot = false;
};

class RecordingAudioBackend final : public AudioBackend {
 public:
  static constexpr size_t kMaxRecords = 10000;

  // A voice that is sounding now (started, not stopped, finished or paused).
  struct Voice {
    uint64_t voice;
    std::string clip, source;
    float gain;
    bool loop, oneShot, paused;
  };

  [[nodiscard]] std::string_view name() const override { return "recording"; }
  void Start(const VoiceStart& v) override;
  void Stop(uint64_t voice) override;
  void Finished(uint64_t voice) override;
  void Pause(uint64_t voice) override;
  void Resume(uint64_t voice) override;
  void SetGain(uint64_t voice, float gain) override;
  void SetDevicePaused(bool paused) override;

  [[nodiscard]] const std::deque<AudioRecord>& records() const { return _records; }
  // Plays of a clip (by name) so far, one-shots included.
  [[nodiscard]] int PlayCount(std::string_view clip) const;
  // Voices started and not yet stopped or finished, paused ones included, in start order.
  [[nodiscard]] std::vector<Voice> voices() const;
  [[nodiscard]] bool devicePaused() const { return _devicePaused; }
  void Clear() { _records.clear(); }

 private:
  void Add(AudioRecord r);
  AudioRecord From(uint64_t voice, AudioRecord::Kind kind) const;
  std::deque<AudioRecord> _records;
  std::map<uint64_t, Voice> _voices;
  bool _devicePaused = false;
};

}  // namespace engine
