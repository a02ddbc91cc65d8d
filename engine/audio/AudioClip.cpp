/*
 * Turns WAV or Ogg bytes into clips by reading only the headers, and manages whether a clip's
 * bytes are in memory. The factories pick a parser by the first four bytes, and the parser yields
 * format, frame count, channels and rate, or a reason that is logged before nullptr is returned.
 * Generated samples skip parsing, since Create writes the WAV header itself. Unloading drops the
 * bytes only when a reloader can bring them back, and LoadAudioData is the way back to the Loaded
 * state.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/core/FileBytes.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// Assembles the value byte by byte, low byte first, so neither the pointer's alignment nor the
// host's byte order matters: 0x80 0xBB gives 0xBB80, which is 48000. Callers check the bounds.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would not
  // fit a signed int.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t U64(const uint8_t* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }

// What both parsers report. Frames count one sample per channel and stay 64-bit until the
// factories clamp them to int.
struct Info {
  AudioClip::Format format;
  int64_t frames;
  int channels;
  int frequency;
};

// Headers only: the sound backend decodes, this tells the length and checks that it is a sound at all.
std::optional<Info> ParseWav(std::span<const uint8_t> b, std::string& why) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    why = "not a WAV file";
    return std::nullopt;
  }
  int format = -1, channels = 0, blockAlign = 0;
  uint32_t rate = 0;
  std::optional<uint32_t> factFrames;
  std::optional<uint64_t> dataSize;
  // Walks the chunks in whatever order they come, each an id and a size of four bytes followed by
  // the body. Unknown chunks are stepped over, and the loop ends when no full chunk header is
  // left.
  for (size_t pos = 12; pos + 8 <= b.size();) {
    const uint32_t size = U32(b.data() + pos + 4);
    const uint8_t* body = b.data() + pos + 8;
    const size_t available = b.size() - (pos + 8);
    if (std::memcmp(b.data() + pos, "fmt ", 4) == 0 && size >= 16 && available >= 16) {
      format = U16(body);
      channels = U16(body + 2);
      rate = U32(body + 4);
      blockAlign = U16(body + 12);
      // The extensible form keeps the real encoding in the first two bytes of its sub-format
      // field, so the checks below see the plain format number.
      if (format == 0xFFFE && size >= 40 && available >= 40)
        format = U16(body + 24);  // extensible: sub-format
    } else if (std::memcmp(b.data() + pos, "fact", 4) == 0 && size >= 4 && available >= 4) {
      factFrames = U32(body);
    } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
      dataSize = std::min<uint64_t>(size, available);  // a truncated file plays what it has
    }
    // Chunks are padded to an even length, so a size of 5 advances 8 + 5 + 1 = 14 bytes. The
    // 64-bit sum keeps a huge size from wrapping back into the file.
    pos += 8 + uint64_t(size) + (size & 1);
  }
  if (format < 0 || !dataSize) {
    why = "WAV file without format or data";
    return std::nullopt;
  }
  if (channels < 1 || channels > 8 || rate < 1 || rate > 384000 || blockAlign < 1) {
    why = "WAV file with an impossible format";
    return std::nullopt;
  }
  int64_t frames;
  if (format == 1 || format == 3 || format == 6 || format == 7) {  // PCM, float, A-law, µ-law
    // These encodings have a fixed size per frame: 176400 bytes with a block of 4 are 44100
    // frames. A partial last block is dropped.
    frames = int64_t(*dataSize / uint64_t(blockAlign));
  } else if ((format == 2 || format == 0x11) && factFrames) {  // MS and IMA ADPCM
    // An ADPCM block holds many frames, so the block size does not give the length and the fact
    // chunk's count is required.
    frames = *factFrames;
  } else {
    why = "unsupported WAV encoding " + std::to_string(format);
    return std::nullopt;
  }
  return Info{AudioClip::Format::Wav, frames, channels, int(rate)};
}

std::optional<Info> ParseOgg(std::span<const uint8_t> b, std::string& why) {
  auto pageAt = [&](size_t pos) {
    return pos + 27 <= b.size() && std::memcmp(b.data() + pos, "OggS", 4) == 0;
  };
  if (!pageAt(0)) {
    why = "not an Ogg file";
    return std::nullopt;
  }
  const uint32_t serial = U32(b.data() + 14);
  const size_t segments = b[26];
  // The page header is 27 bytes plus one byte per segment, and the first packet follows. The 19
  // bytes demanded next cover every field read from either codec's header.
  const size_t packet = 27 + segments;
  if (packet + 19 > b.size()) {
    why = "Ogg file cut short";
    return std::nullopt;
  }
  const uint8_t* p = b.data() + packet;
  Info info{};
  int64_t preSkip = 0;
  if (p[0] == 1 && std::memcmp(p + 1, "vorbis", 6) == 0) {
    info.format = AudioClip::Format::Vorbis;
    info.channels = p[11];
    info.frequency = int(U32(p + 12));
  } else if (std::memcmp(p, "OpusHead", 8) == 0) {
    info.format = AudioClip::Format::Opus;
    info.channels = p[9];
    preSkip = U16(p + 10);
    info.frequency = 48000;  // Opus always decodes at 48 kHz
  } else {
    why = "Ogg file that is neither Vorbis nor Opus";
    return std::nullopt;
  }
  if (info.channels < 1 || info.frequency < 1) {
    why = "Ogg file with an impossible format";
    return std::nullopt;
  }
  // The length is the granule position of the stream's last page.
  std::optional<int64_t> granule;
  // Searches backwards from the last position where a page header still fits, so the first match
  // is the stream's final page. Pages of other streams are skipped by serial, and so are negative
  // granules, which mark a page where no packet ends.
  for (size_t pos = b.size() >= 27 ? b.size() - 27 : 0;; --pos) {
    if (pageAt(pos) && U32(b.data() + pos + 14) == serial) {
      const int64_t g = int64_t(U64(b.data() + pos + 6));
      if (g >= 0) {
        granule = g;
        break;
      }
    }
    if (pos == 0) break;
  }
  if (!granule) {
    why = "Ogg file without a length";
    return std::nullopt;
  }
  // Opus counts its pre-skip in the granule but does not play it: 48312 with a pre-skip of 312
  // leaves 48000 frames, one second. Vorbis has a pre-skip of 0 here.
  info.frames = std::max<int64_t>(0, *granule - preSkip);
  return info;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) return {};
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

void Put16(std::vector<uint8_t>& o, uint16_t v) { o.insert(o.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  o.insert(o.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<uint8_t> bytes, Format format, int frames, int channels,
                     int frequency, Reloader reload)
    : _name(std::move(name)),
      _bytes(std::move(bytes)),
      _format(format),
      _frames(frames),
      _channels(channels),
      _frequency(frequency),
      _reload(std::move(reload)) {}

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string name, std::vector<uint8_t> bytes,
                                                Reloader reload) {
  std::string why;
  std::optional<Info> info = bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0
                                 ? ParseOgg(bytes, why)
                                 : ParseWav(bytes, why);
  if (!info) {
    Log::Errorf("audio clip '{}': {}", name, bytes.empty() ? "no data" : why);
    return nullptr;
  }
  const int frames = int(std::min<int64_t>(info->frames, INT32_MAX));
  return std::make_shared<AudioClip>(std::move(name), std::move(bytes), info->format, frames, info->channels,
                                     info->frequency, std::move(reload));
}

std::shared_ptr<AudioClip> AudioClip::FromShared(std::string name, std::shared_ptr<const std::string> bytes,
                                                 Reloader reload) {
  if (!bytes) return FromBytes(std::move(name), {}, std::move(reload));
  const std::span<const uint8_t> b(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  std::string why;
  std::optional<Info> info =
      b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0 ? ParseOgg(b, why) : ParseWav(b, why);
  if (!info) {
    Log::Errorf("audio clip '{}': {}", name, b.empty() ? "no data" : why);
    return nullptr;
  }
  const int frames = int(std::min<int64_t>(info->frames, INT32_MAX));
  auto clip = std::make_shared<AudioClip>(std::move(name), std::vector<uint8_t>{}, info->format, frames,
                                          info->channels, info->frequency, std::move(reload));
  // Set after construction, with _bytes left empty: bytes() prefers the shared buffer, and holding
  // the pointer keeps it alive.
  clip->_shared = std::move(bytes);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromFile(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes = ReadFile(path);
  if (bytes.empty()) {
    Log::Errorf("audio clip '{}': cannot read {}", path.stem().string(), path.string());
    return nullptr;
  }
  // The reloader captures its own copy of the path, so the file can be read again after an unload.
  return FromBytes(path.stem().string(), std::move(bytes), [path] { return ReadFile(path); });
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, const std::vector<float>& samples,
                                             int channels, int frequency) {
  channels = std::clamp(channels, 1, 8);
  frequency = std::clamp(frequency, 1, 384000);
  // Samples that do not fill a whole frame are dropped: 5 samples in stereo make 2 frames. The
  // clamp above keeps the divisor at 1 or more.
  const uint32_t frames = uint32_t(samples.size() / size_t(channels));
  const uint32_t dataBytes = frames * uint32_t(channels) * 2;
  std::vector<uint8_t> w;
  w.reserve(44 + dataBytes);
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own id and size field, hence 36 rather than the full 44 header
  // bytes.
  Put32(w, 36 + dataBytes);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(w, 16);
  Put16(w, 1);
  Put16(w, uint16_t(channels));
  Put32(w, uint32_t(frequency));
  Put32(w, uint32_t(frequency * channels * 2));
  Put16(w, uint16_t(channels * 2));
  Put16(w, 16);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put32(w, dataBytes);
  for (size_t i = 0; i < size_t(frames) * size_t(channels); ++i) {
    // Non-finite samples become silence, and the clamp keeps the scaled value within 16 bits: 1
    // gives 32767 and -1 gives -32767.
    const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.f, 1.f) : 0.f;
    Put16(w, uint16_t(int16_t(std::lround(s * 32767.f))));
  }
  return std::make_shared<AudioClip>(std::move(name), std::move(w), Format::Wav, int(frames), channels,
                                     frequency, Reloader{});
}

float AudioClip::length() const { return _frequency > 0 ? float(double(_frames) / _frequency) : 0.f; }

bool AudioClip::LoadAudioData() {
  // Bytes survive an unload when there is no reloader, so restoring the state is enough then.
  if (!bytes().empty()) {
    _state = LoadState::Loaded;
    return true;
  }
  if (_reload) _bytes = _reload();
  _state = _bytes.empty() ? LoadState::Failed : LoadState::Loaded;
  if (_state == LoadState::Failed) Log::Errorf("audio clip '{}': cannot load its data again", _name);
  return _state == LoadState::Loaded;
}

void AudioClip::UnloadAudioData() {
  backendData.reset();
  if (_reload) {
    _bytes.clear();
    _bytes.shrink_to_fit();
    // The shared buffer must go too, or bytes() would keep returning it instead of reloaded data.
    _shared.reset();
  }
  _state = LoadState::Unloaded;
}

}  // namespace engine
