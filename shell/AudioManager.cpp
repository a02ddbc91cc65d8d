/*
 * Plays music, effects and voice through three audio sources on one manager object that survives
 * scene changes and is created on first use. The volume levels are static, with -1 meaning not
 * read yet; the first use reads them from Prefs, the setters pass music and effect levels to the
 * mixer, and Save writes them back. Effects and voices played by name go through a cache that
 * keeps each clip until it is cleared. Music bypasses that cache: the old track is released before
 * the next is loaded.
 */
#include "shell/AudioManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Templates.h"
#include "game/Const.h"
#include "game/User.h"

namespace shell {
using engine::AudioSource;
using engine::GameObject;
using engine::Log;
using game::Const;
using game::User;

// The first three are fallbacks for levels missing from Prefs. The three scales multiply into the
// source volume or gain at play time and are not saved.
float AudioManager::DefaultBgmVolume = 1.f;
float AudioManager::DefaultSfxVolume = 1.f;
float AudioManager::DefaultVoiceVolume = 1.f;
float AudioManager::DefaultBgmVolumeScale = 1.f;
float AudioManager::DefaultSfxVolumeScale = 1.f;
float AudioManager::DefaultVoiceVolumeScale = 1.f;
// Compared exactly with -1, so a setter must not be given -1 as a level: the next read would
// replace it from Prefs.
float AudioManager::bgmVolume = -1.f;
float AudioManager::sfxVolume = -1.f;
float AudioManager::voiceVolume = -1.f;
// The scale given to the last PlayBgm that set it, kept so that SetBgmVolume can recompute the
// source volume while a track plays.
float AudioManager::bgmVolumeScale = 1.f;

namespace {
engine::Ref<AudioManager> instance;

// The routing used when the template's JSON is missing or broken; the shipped asset says the same.
constexpr const char* kBuiltinConfig = R"({
  "groups": [{"name": "BGM", "exposed": "BGM"}, {"name": "SFX", "exposed": "SFX"}, {"name": "Voice"}],
  "sources": {"Bgm": "BGM", "Sfx": "SFX", "Voice": "Voice"}
})";

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Resources hand out shared read-only assets; a source plays (and may unload) its clip, so it takes
// the same object without const.
AudioManager::Clip LoadClip(const std::string& path) {
  return std::const_pointer_cast<engine::AudioClip>(engine::Resources::Load<engine::AudioClip>(path));
}

// The comma expression runs the registration while static variables are initialised; the stored
// true has no other use.
const bool templateRegistered = (AudioManager::RegisterTemplate(), true);
}  // namespace

// Repeats the initial values of the definitions above, so the two lists must be kept equal. The -1
// levels make the next use read Prefs again, and the cleared reference makes Instance create a new
// manager.
FACEDROP_ON_RESET(AudioManager) {
  AudioManager::DefaultBgmVolume = 1.f;
  AudioManager::DefaultSfxVolume = 1.f;
  AudioManager::DefaultVoiceVolume = 1.f;
  AudioManager::DefaultBgmVolumeScale = 1.f;
  AudioManager::DefaultSfxVolumeScale = 1.f;
  AudioManager::DefaultVoiceVolumeScale = 1.f;
  AudioManager::bgmVolume = -1.f;
  AudioManager::sfxVolume = -1.f;
  AudioManager::voiceVolume = -1.f;
  AudioManager::bgmVolumeScale = 1.f;
  instance.Reset();
}

// ------------------------------------------------------------------------------------------ access

void AudioManager::RegisterTemplate() {
  (void)templateRegistered;
  engine::Templates::Register(std::string(TEMPLATE_NAME),
                              [](const nlohmann::ordered_json* config) { return Build(config, true); });
}

GameObject* AudioManager::Build(const nlohmann::ordered_json* config, bool withMixer) {
  nlohmann::ordered_json cfg;
  if (config && config->is_object()) {
    cfg = *config;
  } else {
    // Silent without a mixer, because Instance passes null on purpose for its fallback and has
    // already logged an error.
    if (withMixer) Log::Warning("AudioManager: no usable template configuration; using the built-in routing");
    cfg = nlohmann::ordered_json::parse(kBuiltinConfig);
  }
  std::shared_ptr<engine::AudioMixer> mixer;
  if (withMixer) {
    mixer = engine::AudioMixer::FromJson(cfg.dump(), "AudioManager");
    // Only the mixer falls back here; the source routing is still taken from `cfg`, so its group
    // names are looked up in the built-in groups.
    if (!mixer) mixer = engine::AudioMixer::FromJson(kBuiltinConfig, "AudioManager");
  }
  const nlohmann::ordered_json sources = cfg.contains("sources") && cfg["sources"].is_object()
                                             ? cfg["sources"]
                                             : nlohmann::ordered_json::object();

  // Built inactive, so the manager wakes with its sources and mixer assigned, as a template would.
  GameObject* root = GameObject::Create(std::string(TEMPLATE_NAME));
  root->SetActive(false);
  auto makeSource = [&](const char* name, bool loop) {
    GameObject* go = GameObject::Create(name, root->transform());
    auto* s = go->AddComponent<AudioSource>();
    s->loop = loop;
    // A source with no usable entry is left without a mixer group, and without a mixer the routing
    // is skipped altogether.
    if (mixer && sources.contains(name) && sources[name].is_string()) {
      s->outputAudioMixerGroup = mixer->FindGroup(sources[name].get<std::string>());
      if (!s->outputAudioMixerGroup)
        Log::Warningf("AudioManager: source '{}' names an unknown mixer group '{}'", name,
                      sources[name].get<std::string>());
    }
    return s;
  };
  auto* manager = root->AddComponent<AudioManager>();
  manager->m_AudioMixer = mixer;
  manager->m_BgmSource = makeSource("Bgm", true);  // the music tracks are seamless loops
  manager->m_SfxSource = makeSource("Sfx", false);
  manager->m_VoiceSource = makeSource("Voice", false);
  // Waking runs Awake, which registers this manager, or destroys the new object when another one
  // is live.
  root->SetActive(true);
  return root;
}

AudioManager* AudioManager::Instance() {
  // A reference can still lead to an object already marked as destroyed, so both tests are needed.
  if (AudioManager* live = instance.get(); live && !live->IsDestroyed()) return live;
  // Without a world no object can be created, so callers must handle null; the volume setters
  // still keep the level.
  if (!engine::World::Current()) return nullptr;
  GameObject* go = nullptr;
  if (engine::Templates::Has(std::string(TEMPLATE_NAME)))
    go = engine::Templates::Instantiate(std::string(TEMPLATE_NAME));
  AudioManager* m = go ? go->GetComponent<AudioManager>() : nullptr;
  if (!m) {
    Log::Error("AudioManager: the template \"AudioManager\" could not be loaded; playing without a mixer");
    // A template object without the component is removed, so it does not stay behind beside the
    // fallback built next.
    if (go) GameObject::Destroy(go);
    m = Build(nullptr, false)->GetComponent<AudioManager>();
  }
  if (!instance.get()) instance = m;  // normally registered by its own creation already
  return instance.get();
}

void AudioManager::Awake() {
  AudioManager* live = instance.get();
  // The first live manager wins: a later one destroys its own object, leaving the cache and the
  // playing track undisturbed.
  if (live && live != this && !live->IsDestroyed()) {
    GameObject::Destroy(gameObject());
    return;
  }
  if (!live) {
    GameObject::DontDestroyOnLoad(gameObject());
    instance = this;
  }
}

void AudioManager::Start() {
  // Reading the levels here sends them to the mixer before the first sound asks for them. Levels
  // already set are left alone. Voice is absent because its level is applied to the source at each
  // play.
  if (bgmVolume == -1.f) SetBgmVolume(StoredLevel(PREF_BGM_VOLUME, DefaultBgmVolume, true));
  if (sfxVolume == -1.f) SetSfxVolume(StoredLevel(PREF_SFX_VOLUME, DefaultSfxVolume, true));
}

// ------------------------------------------------------------------------------------------ levels

float AudioManager::StoredLevel(std::string_view key, float defaultValue, bool followsSoundSwitch) {
  // The switch shows "on" only for 1 (any other value is drawn as off), so the sound does the same.
  if (followsSoundSwitch && User::GetValue(Const::KEY_SOUND) != 1) return 0.f;
  // Callers keep the result, so flipping the sound switch later changes nothing until a volume
  // setter is called.
  return engine::Prefs::GetFloat(key, defaultValue);
}

// std::log is the natural logarithm: level 1 gives 0, 0.5 gives about -13.9, and the floor of
// 0.001 about -138.2. Without the floor, level 0 would give minus infinity.
float AudioManager::PercentToMixerVolume(float level) { return 20.f * std::log(std::max(level, 0.001f)); }

float AudioManager::BgmVolume() {
  if (bgmVolume == -1.f) SetBgmVolume(StoredLevel(PREF_BGM_VOLUME, DefaultBgmVolume, true));
  return bgmVolume;
}

void AudioManager::SetBgmVolume(float v) {
  // Stored before Instance is called, because creating the manager can lead to Start, which would
  // read Prefs and come back here if the level were still -1.
  bgmVolume = v;
  AudioManager* m = Instance();
  if (!m) return;
  // A track scale of 0.8, a default scale of 1 and a level of 0.5 give a source volume of 0.4. The
  // mixer receives the level alone.
  if (AudioSource* s = m->m_BgmSource.get()) s->volume = bgmVolumeScale * DefaultBgmVolumeScale * v;
  if (m->m_AudioMixer) m->m_AudioMixer->SetFloat("BGM", PercentToMixerVolume(v));
}

float AudioManager::SfxVolume() {
  if (sfxVolume == -1.f) SetSfxVolume(StoredLevel(PREF_SFX_VOLUME, DefaultSfxVolume, true));
  return sfxVolume;
}

void AudioManager::SetSfxVolume(float v) {
  sfxVolume = v;
  AudioManager* m = Instance();
  // The effect level acts through the mixer only; PlaySfx builds its source volume from the
  // scales.
  if (m && m->m_AudioMixer) m->m_AudioMixer->SetFloat("SFX", PercentToMixerVolume(v));
}

float AudioManager::VoiceVolume() {
  // Assigned directly, as there is no mixer parameter to update, and read without regard to the
  // sound switch.
  if (voiceVolume == -1.f) voiceVolume = StoredLevel(PREF_VOICE_VOLUME, DefaultVoiceVolume, false);
  return voiceVolume;
}

// Heard from the next PlayVoice on, which multiplies the level into the source volume.
void AudioManager::SetVoiceVolume(float v) { voiceVolume = v; }

void AudioManager::Save() {
  // Going through the getters loads a level that was never read, so the -1 marker is not written
  // to Prefs.
  engine::Prefs::SetFloat(PREF_BGM_VOLUME, BgmVolume());
  engine::Prefs::SetFloat(PREF_SFX_VOLUME, SfxVolume());
  engine::Prefs::SetFloat(PREF_VOICE_VOLUME, VoiceVolume());
  engine::Prefs::Save();
}

// ----------------------------------------------------------------------------------------- effects

void AudioManager::PlayButtonTapSfx() { PlaySfx(m_ButtonTapSfx, 1, true, false); }

void AudioManager::PlaySfx(const std::string& audioName, float volumeScale, bool oneShot, bool isLoop) {
  CacheClip(m_SfxPath, audioName);
  AudioSource* s = m_SfxSource.get();
  if (!s) return;
  s->volume = DefaultSfxVolumeScale * volumeScale;
  // CacheClip has already made this entry, so the lookup adds nothing; the clip is null if loading
  // failed.
  const Clip& clip = m_AudioDict[audioName];
  // With a default scale of 1 and a volumeScale of 0.5, the source volume is 0.5 and the gain
  // 0.25, so the clip is heard at 0.125 before the mixer.
  if (oneShot) {
    // The gain argument is the source volume × scale, and the source multiplies by its volume again.
    s->PlayOneShot(clip, s->volume * volumeScale);
  } else {
    // This branch uses the source's single clip slot, so a new looping or plain effect takes the
    // place of the previous one.
    s->loop = isLoop;
    s->clip = clip;
    s->Play();
  }
}

void AudioManager::PlaySfx(const std::vector<std::string>& names, float volumeScale) {
  // An empty list returns early, since there would be no valid index to draw.
  if (names.empty()) return;
  PlaySfx(names[size_t(engine::Random::Range(0, int(names.size())))], volumeScale, true, false);
}

void AudioManager::PlaySfx(const std::vector<Clip>& clips, float volumeScale) {
  if (clips.empty()) return;
  PlaySfx(clips[size_t(engine::Random::Range(0, int(clips.size())))], volumeScale);
}

void AudioManager::PlaySfx(const Clip& clip, float volumeScale) {
  // Sets only the gain; the source keeps the volume that the last effect played by name gave it.
  if (AudioSource* s = m_SfxSource.get()) s->PlayOneShot(clip, DefaultSfxVolumeScale * volumeScale);
}

void AudioManager::StopSfx() {
  if (AudioSource* s = m_SfxSource.get()) s->Stop();
}

// Looks in the cache without loading, so a clip that is not cached and one that is missing both
// give 0.
float AudioManager::GetLength(const std::string& audioName) const {
  auto it = m_AudioDict.find(audioName);
  return it != m_AudioDict.end() && it->second ? it->second->length() : 0.f;
}

// ------------------------------------------------------------------------------------------- voice

float AudioManager::PlayVoice(const Clip& clip, float volumeScale) {
  AudioSource* s = m_VoiceSource.get();
  if (!s) return 0.f;
  s->volume = VoiceVolume() * DefaultVoiceVolumeScale * volumeScale;
  // The volume serves as gain too, so it counts twice: a level of 0.5 with scales of 1 gives 0.5 ×
  // 0.5 = 0.25.
  s->PlayOneShot(clip, s->volume);
  // Gives callers the clip's length for timing what follows; a null clip or a missing source gives
  // 0.
  return clip ? clip->length() : 0.f;
}

void AudioManager::PlayVoice(const std::string& audioName, float volumeScale, bool playOneShot) {
  CacheClip(m_VoicePath, audioName);
  AudioSource* s = m_VoiceSource.get();
  if (!s) return;
  s->volume = VoiceVolume() * DefaultVoiceVolumeScale * volumeScale;
  const Clip& clip = m_AudioDict[audioName];
  if (playOneShot) {
    s->PlayOneShot(clip, s->volume);
  } else {
    s->clip = clip;
    s->Play();
  }
}

void AudioManager::SetVoicePitch(float pitch) {
  if (AudioSource* s = m_VoiceSource.get()) s->pitch = pitch;
}

// ------------------------------------------------------------------------------------------- music

void AudioManager::PlayBgm(const Clip& clip, float volumeScale) {
  AudioSource* s = m_BgmSource.get();
  if (!s) return;
  // Updated before the same-track check, so asking again for the playing track changes its volume
  // without restarting it.
  bgmVolumeScale = volumeScale;
  s->volume = bgmVolumeScale * BgmVolume() * DefaultBgmVolumeScale;
  if (s->clip) {
    // Tracks are compared by name, not by object, so a reloaded copy of the current track does not
    // restart the music.
    if (clip && s->clip->name() == clip->name()) {
      if (!s->isPlaying()) s->Play();
      return;
    }
    StopBgm(true);
  }
  s->clip = clip;
  s->Play();
}

void AudioManager::PlayBgm(const std::string& audioName, float volumeScale) {
  AudioSource* s = m_BgmSource.get();
  if (!s) return;
  if (s->clip) {
    if (s->clip->name() == audioName) {
      if (!s->isPlaying()) s->Play();
      return;
    }
    // The old track is released before the new one is read, so the two are not in memory together.
    StopBgm(true);
  }
  // Music stays out of every cache: the one track playing is the only one resident.
  const std::string path = Join(m_BgmPath, audioName);
  Clip clip = LoadClip(path);
  // Drops the resource system's entry while `clip` keeps the object alive. The source then becomes
  // its holder, so releasing the track really frees it.
  engine::Resources::Unload(path);
  PlayBgm(clip, volumeScale);
}

void AudioManager::StopBgm(bool clearClip) {
  AudioSource* s = m_BgmSource.get();
  if (!s) return;
  if (s->isPlaying()) s->Stop();
  // Without clearClip the clip stays on the source, and a later PlayBgm of the same name starts it
  // again without loading.
  if (clearClip && s->clip) ReleaseBgmClip();
}

// Needs a source with a clip; StopBgm checks both before calling. The order matters: stop the
// voice, free the audio data, then drop the reference.
void AudioManager::ReleaseBgmClip() {
  AudioSource* s = m_BgmSource.get();
  s->Stop();  // a paused track still holds a voice on the clip
  s->clip->UnloadAudioData();
  s->clip.reset();
}

void AudioManager::SetPauseBgm(bool pause) {
  // The flag is recorded even when there is no source to pause.
  m_PauseBgm = pause;
  AudioSource* s = m_BgmSource.get();
  if (!s) return;
  if (pause)
    s->Pause();
  else
    s->UnPause();
}

void AudioManager::SetPauseSfx(bool pause) {
  AudioSource* s = m_SfxSource.get();
  if (!s) return;
  if (pause)
    s->Pause();
  else
    s->UnPause();
}

// -------------------------------------------------------------------------------------- clip cache

void AudioManager::CacheClip(const Clip& clip, const std::string& audioName) {
  // An existing entry is kept and the new clip ignored. No path is noted, so clearing this entry
  // unloads no resource.
  m_AudioDict.try_emplace(audioName, clip);
}

void AudioManager::CacheClip(const std::string& path, const std::string& audioName) {
  // Keyed by name alone, without the folder: an effect and a voice of the same name would share
  // whichever clip was cached first.
  if (m_AudioDict.count(audioName)) return;
  const std::string joined = Join(path, audioName);
  Clip clip = LoadClip(joined);
  if (!clip) Log::Error("audioclip not found " + joined);
  m_AudioDict.emplace(audioName, clip);  // a missing clip is remembered as missing
  // Remembers the exact path so that clearing can unload the same resource, and does so for a
  // missing clip too.
  _cachedFrom[audioName] = joined;
}

void AudioManager::CacheSfx(const std::vector<std::string>& names) {
  // Loading ahead means a later PlaySfx finds the entry and reads nothing from storage.
  for (const auto& n : names) CacheClip(m_SfxPath, n);
}

void AudioManager::CacheSfx(const std::string& audioName) { CacheClip(m_SfxPath, audioName); }

void AudioManager::ClearCacheClip(const std::string& audioName, bool unloadClip) {
  auto it = m_AudioDict.find(audioName);
  if (it == m_AudioDict.end()) return;
  // Pass false for unloadClip when something else still plays the clip: its audio data stays,
  // while the cache entry and the resource are forgotten.
  if (unloadClip && it->second) it->second->UnloadAudioData();
  // Forgetting the resource too lets a clip that was missing be found again by the next play.
  if (auto from = _cachedFrom.find(audioName); from != _cachedFrom.end()) {
    engine::Resources::Unload(from->second);
    _cachedFrom.erase(from);
  }
  m_AudioDict.erase(it);
}

void AudioManager::ClearCacheClip() {
  // Both maps are walked because they differ: clips handed in directly have no path, and missing
  // clips have a path but no audio data.
  for (auto& [name, clip] : m_AudioDict)
    if (clip) clip->UnloadAudioData();
  for (auto& [name, path] : _cachedFrom) engine::Resources::Unload(path);
  m_AudioDict.clear();
  _cachedFrom.clear();
}

}  // namespace shell
