// An audio clip: a named sound asset (WAV or Ogg Vorbis/Opus) with its length. The clip keeps the
// file's bytes; the sound backend decodes them when the clip first plays and keeps the decoded data on
// the clip until UnloadAudioData (what the game does to a music track it no longer plays). The
// recording backend never decodes, so headless runs only read the headers.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
 public:
  enum class LoadState { Unloaded, Loaded, Failed };
  enum class Format { Wav, Vorbis, Opus };
  // Gives the file's bytes again after UnloadAudioData (empty on failure).
  using Reloader = std::function<std::vector<uint8_t>()>;

  // Parses WAV or Ogg bytes; nullptr with an error line when they are not a sound we can play. With a
  // reloader, UnloadAudioData also frees the bytes and a later play loads them again.
  static std::shared_ptr<AudioClip> FromBytes(std::string name, std::vector<uint8_t> bytes,
                                              Reloader reload = {});
  // The same from bytes shared with their owner (a file system that keeps its files): nothing is copied.
  static std::shared_ptr<AudioClip> FromShared(std::string name, std::shared_ptr<const std::string> bytes,
                                               Reloader reload = {});
  // Reads a file (name = the file's stem); nullptr with an error line when it cannot be read or parsed.
  static std::shared_ptr<AudioClip> FromFile(const std::filesystem::path& path);
  // A clip from samples in [-1, 1], interleaved by channel (stored as 16-bit WAV): generated sounds, tests.
  static std::shared_ptr<AudioClip> Create(std::string name, const std::vector<float>& samples, int channels,
                                           int frequency);

  [[nodiscard]] const std::string& name() const { return _name; }
  [[nodiscard]] float length() const;                    // seconds
  [[nodiscard]] int samples() const { return _frames; }  // per channel
  [[nodiscard]] int channels() const { return _channels; }
  [[nodiscard]] int frequency() const { return _frequency; }
  [[nodiscard]] Format format() const { return _format; }

  [[nodiscard]] LoadState loadState() const { return _state; }
  // Makes the bytes available again after an unload; false (state Failed) when the reloader fails.
  bool LoadAudioData();
  // Frees the decoded sound (and the bytes, when they can be reloaded). Playing voices finish first.
  void UnloadAudioData();

  // --- for the sound backends ---
  // The file's bytes; empty while unloaded.
  [[nodiscard]] std::span<const uint8_t> bytes() const {
    if (_shared) return {reinterpret_cast<const uint8_t*>(_shared->data()), _shared->size()};
    return _bytes;
  }
  // Whatever the backend decoded, kept with the clip until UnloadAudioData.
  std::shared_ptr<void> backendData;

  AudioClip(std::string name, std::vector<uint8_t> bytes, Format format, int frames, int channels,
            int frequency, Reloader reload);

 private:
  std::string _name;
  std::vector<uint8_t> _bytes;
  std::shared_ptr<const std::string> _shared;  // instead of _bytes when they came shared
  Format _format;
  int _frames, _channels, _frequency;
  Reloader _reload;
  LoadState _state = LoadState::Loaded;
};

}  // namespace engine
