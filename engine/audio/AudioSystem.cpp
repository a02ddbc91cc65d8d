#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
struct State {
  std::unique_ptr<AudioBackend> backend = std::make_unique<RecordingAudioBackend>();
  std::vector<AudioSource*> sources;
  uint64_t removals = 0;                  // Unregister calls so far
  std::vector<AudioSource*> passScratch;  // the frame pass's copy of `sources`, kept for its storage
  bool inPass = false;
  uint64_t nextVoice = 0;
  bool paused = false;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

FACEDROP_ON_RESET(AudioSystem) {
  auto& s = S();
  AudioSystem::StopAll();
  s.backend = std::make_unique<RecordingAudioBackend>();
  s.paused = false;
}

Subscription AudioSystem::Install(World& world) {
  return world.onEndFrame.Add([] { Update(); });
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) return;
  auto& s = S();
  StopAll();
  s.backend = std::move(backend);
  if (s.paused) s.backend->SetDevicePaused(true);
}

AudioBackend& AudioSystem::backend() { return *S().backend; }
RecordingAudioBackend* AudioSystem::recorder() {
  return dynamic_cast<RecordingAudioBackend*>(S().backend.get());
}

void AudioSystem::SetPaused(bool paused) {
  auto& s = S();
  if (s.paused == paused) return;
  Update();  // the time up to now still counts
  s.paused = paused;
  s.backend->SetDevicePaused(paused);
}
bool AudioSystem::paused() { return S().paused; }

void AudioSystem::Update() {
  auto& s = S();
  const double now = Time::realtimeSinceStartupAsDouble();
  // Sources registered during the pass wait for the next one; one unregistered meanwhile is skipped. The
  // search for it is needed only once something was unregistered.
  const uint64_t removals = s.removals;
  auto advance = [&](const std::vector<AudioSource*>& pass) {
    for (AudioSource* src : pass)
      if (s.removals == removals || std::find(s.sources.begin(), s.sources.end(), src) != s.sources.end())
        src->Advance(now, s.paused);
  };
  if (s.inPass) {
    advance(std::vector(s.sources));  // a nested pass (a pause from a source's callback)
  } else {
    struct Pass {
      State& s;
      ~Pass() { s.inPass = false; }
    } pass{s};
    s.inPass = true;
    s.passScratch.assign(s.sources.begin(), s.sources.end());
    advance(s.passScratch);
  }
  s.backend->Update();
}

void AudioSystem::Shutdown() { SetBackend(std::make_unique<RecordingAudioBackend>()); }

void AudioSystem::StopAll() {
  for (AudioSource* src : std::vector(S().sources)) src->StopVoices();
}
uint64_t AudioSystem::NextVoiceId() { return ++S().nextVoice; }
void AudioSystem::Register(AudioSource* src) { S().sources.push_back(src); }
void AudioSystem::Unregister(AudioSource* src) {
  ++S().removals;
  std::erase(S().sources, src);
}

}  // namespace engine
