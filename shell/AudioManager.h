// The game's one sound player. A persistent object built from the "AudioManager" template owns three
// sources (music, effects, voice) routed to the template's mixer; effect and voice clips are loaded by
// name from their resource folders into a name-keyed cache, music is loaded on demand and released when
// replaced. Three process-wide levels (0..1) live in the settings store ("BGM_VOLUME", "SFX_VOLUME",
// "VOICE_VOLUME") and reach the mixer's exposed parameters "BGM" and "SFX" as decibels.
//
// The levels follow the settings screen's sound switch: while the progress value "Sound" is not 1 the
// music and effect levels are read as 0, so a switch turned off stays silent across launches.
// Template configuration, assets/AudioManager.json: the mixer in its JSON form (engine/audio/AudioMixer.h)
// plus the group each source plays through:
//   {"groups": [{"name": "BGM", "exposed": "BGM"}, {"name": "SFX", "exposed": "SFX"}, {"name": "Voice"}],
//    "sources": {"Bgm": "BGM", "Sfx": "SFX", "Voice": "Voice"}}
// A missing or broken configuration logs a line and uses that same built-in routing.
// A missing template logs an error and yields a manager with plain sources and no mixer, so sound calls
// never crash. Main thread only.
// Depends on: engine audio, resources, templates, prefs; the progress store (the "Sound" value).
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace shell {

class AudioManager : public engine::Component {
 public:
  using Clip = std::shared_ptr<engine::AudioClip>;

  // ---- class-wide values (reset with the engine's statics)
  static float DefaultBgmVolume;         // 1.0: music level when the store has no "BGM_VOLUME"
  static float DefaultSfxVolume;         // 1.0: effect level when the store has no "SFX_VOLUME"
  static float DefaultVoiceVolume;       // 1.0: voice level when the store has no "VOICE_VOLUME"
  static float DefaultBgmVolumeScale;    // 1.0: fixed multiplier on the music source volume
  static float DefaultSfxVolumeScale;    // 1.0: fixed multiplier on every effect play
  static float DefaultVoiceVolumeScale;  // 1.0: fixed multiplier on every voice play
  static float bgmVolume;                // -1: not read from the store yet
  static float sfxVolume;                // -1: not read from the store yet
  static float voiceVolume;              // -1: not read from the store yet
  static float bgmVolumeScale;           // 1.0: scale of the music now playing (set by each music play)
  static constexpr std::string_view PREF_SFX_VOLUME = "SFX_VOLUME";
  static constexpr std::string_view PREF_BGM_VOLUME = "BGM_VOLUME";
  static constexpr std::string_view PREF_VOICE_VOLUME = "VOICE_VOLUME";
  static constexpr std::string_view TEMPLATE_NAME = "AudioManager";

  // ---- access
  // The live manager; built from the template when there is none. nullptr only without a world.
  static AudioManager* Instance();
  // (Re-)registers the "AudioManager" template (registered at start; tests that replace it restore it).
  static void RegisterTemplate();
  // Builds a manager object: mixer and routing from `config` (the template's JSON; nullptr = built-in
  // routing), or with no mixer at all when `withMixer` is false.
  static engine::GameObject* Build(const nlohmann::ordered_json* config, bool withMixer = true);

  // ---- levels (static properties; setters go through Instance)
  static float BgmVolume();
  static void SetBgmVolume(float v);
  static float SfxVolume();
  static void SetSfxVolume(float v);
  static float VoiceVolume();
  static void SetVoiceVolume(float v);
  // Stores the three levels (reading unread ones first) and makes the store durable at once.
  static void Save();
  // 20 × ln(max(level, 0.001)) decibels.
  static float PercentToMixerVolume(float level);

  // ---- effects
  void PlayButtonTapSfx();
  void PlaySfx(const std::string& audioName, float volumeScale = 1, bool oneShot = true, bool isLoop = false);
  // One name of the list at random, as a one-shot; nothing for an empty list.
  void PlaySfx(const std::vector<std::string>& names, float volumeScale = 1);
  // One clip of the list at random; nothing for an empty list.
  void PlaySfx(const std::vector<Clip>& clips, float volumeScale = 1);
  // A one-shot of the clip at DefaultSfxVolumeScale × volumeScale; the source volume stays.
  void PlaySfx(const Clip& clip, float volumeScale = 1);
  void StopSfx();
  // Length in seconds of a cached clip; 0 when the name is not cached (nothing is loaded).
  [[nodiscard]] float GetLength(const std::string& audioName) const;

  // ---- voice
  // Returns the clip's length in seconds (0 for none).
  float PlayVoice(const Clip& clip, float volumeScale = 1);
  void PlayVoice(const std::string& audioName, float volumeScale = 1, bool playOneShot = true);
  void SetVoicePitch(float pitch);

  // ---- music
  void PlayBgm(const Clip& clip, float volumeScale = 1);
  void PlayBgm(const std::string& audioName, float volumeScale = 1);
  // Stops the music; with clearClip also releases its asset and empties the source.
  void StopBgm(bool clearClip);
  void SetPauseBgm(bool pause);  // the write-only `pauseBgm`
  void SetPauseSfx(bool pause);  // the write-only `pauseSfx`

  // ---- clip cache (keyed by clip name; a missing clip is cached as none)
  void CacheClip(const Clip& clip, const std::string& audioName);
  void CacheClip(const std::string& path, const std::string& audioName);
  void CacheSfx(const std::vector<std::string>& names);
  void CacheSfx(const std::string& audioName);
  void ClearCacheClip(const std::string& audioName, bool unloadClip);
  void ClearCacheClip();
  [[nodiscard]] bool IsCached(const std::string& audioName) const { return m_AudioDict.count(audioName) > 0; }

  // ---- read-only accessors
  [[nodiscard]] const std::string& sfxPath() const { return m_SfxPath; }
  [[nodiscard]] const std::string& bgmPath() const { return m_BgmPath; }
  [[nodiscard]] const std::string& voicePath() const { return m_VoicePath; }
  [[nodiscard]] engine::AudioSource* voiceSource() const { return m_VoiceSource.get(); }
  [[nodiscard]] engine::AudioSource* bgmSource() const { return m_BgmSource.get(); }
  [[nodiscard]] engine::AudioSource* sfxSource() const { return m_SfxSource.get(); }
  [[nodiscard]] const std::shared_ptr<engine::AudioMixer>& mixer() const { return m_AudioMixer; }

  // ---- assigned by the template (before the object is activated)
  std::shared_ptr<engine::AudioMixer>
      m_AudioMixer;  // exposes "BGM" and "SFX" (dB); none: levels reach no mixer
  engine::Ref<engine::AudioSource> m_BgmSource;
  engine::Ref<engine::AudioSource> m_SfxSource;
  engine::Ref<engine::AudioSource> m_VoiceSource;

 protected:
  void Awake() override;
  void Start() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  // A level as stored, or 0 for music and effects while the sound switch is off.
  static float StoredLevel(std::string_view key, float defaultValue, bool followsSoundSwitch);
  void ReleaseBgmClip();

  std::string m_BgmPath = "Sounds/Bgm";
  std::string m_SfxPath = "Sounds/Sfx";
  std::string m_VoicePath = "Sounds/Voice";
  std::string m_ButtonTapSfx = "sfx_button_tap";
  std::unordered_map<std::string, Clip> m_AudioDict;
  std::unordered_map<std::string, std::string> _cachedFrom;  // name → resource path it was loaded from
  bool m_PauseBgm = false;
};

}  // namespace shell
