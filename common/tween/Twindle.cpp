/*
 * Builds one tween from a component's steps when it is first needed, keeps it paused and replays
 * it forwards or backwards on demand. Awake builds it and registers the component by id; OnEnable
 * or Start then calls Play if the chosen play time says so. The tween survives its own completion,
 * so it can be replayed until Release or OnDestroy kills it and gives up the map entry.
 */
#include "common/tween/Twindle.h"

#include <fmt/format.h>

#include <random>
#include <unordered_map>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"

namespace Zeltor::Twindle {
namespace {

std::unordered_map<std::string, engine::Ref<Twindle>>& allTwindles() {
  static std::unordered_map<std::string, engine::Ref<Twindle>> map;
  return map;
}

FACEDROP_ON_RESET(Twindle) { allTwindles().clear(); }

}  // namespace

std::string NewGuid() {
  // Ids only need to be unique, not reproducible: a process-wide generator seeded from the device.
  static std::mt19937_64 rng{std::random_device{}()};
  const uint64_t hi = rng(), lo = rng();
  // Bits 12 to 15 become 4, so the third group starts with 4. The top two bits of the other half
  // become binary 10, so the fourth starts with 8, 9, a or b.
  const uint64_t version = (hi & ~0xF000ull) | 0x4000ull;        // version 4
  const uint64_t variant = (lo & ~(3ull << 62)) | (2ull << 62);  // RFC 4122 variant
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", version >> 32, (version >> 16) & 0xFFFF,
                     version & 0xFFFF, variant >> 48, variant & 0xFFFFFFFFFFFFull);
}

Twindle::Twindle() : _id(NewGuid()) {}

Twindle::Twindle(Settings settings)
    : _id(settings.id.empty() ? NewGuid() : std::move(settings.id)),
      _playAtTime(settings.playAtTime),
      _hideOnCreate(settings.hideOnCreate),
      _twindleSteps(std::move(settings.steps)) {}

Twindle* Twindle::FindTweenById(std::string_view id) {
  auto& map = allTwindles();
  if (const auto it = map.find(std::string(id)); it != map.end())
    if (Twindle* t = it->second.get(); t && !t->IsDestroyed()) return t;
  engine::Log::Info(fmt::format("Can't find tween id {}", id));
  return nullptr;
}

void Twindle::Add(Twindle* component) {
  if (component) allTwindles()[component->_id] = engine::Ref<Twindle>(component);
}

void Twindle::Remove(Twindle* component) {
  // Only the component that holds the entry gives it up: a screen loaded over another registers the same
  // id before the old one is destroyed, and the old one's destruction must not take the new one's entry.
  if (!component) return;
  auto& map = allTwindles();
  const auto it = map.find(component->_id);
  if (it != map.end() && (it->second.get() == component || !it->second)) map.erase(it);
}

void Twindle::CreateTween() {
  engine::Tween tween;
  // A lone step is played as it is, without a sequence, and its link is not looked at.
  if (_twindleSteps.size() == 1) {
    if (_twindleSteps.front()) tween = _twindleSteps.front()->Play();
  } else {
    auto sequence = engine::Tweens::Sequence();
    for (const auto& step : _twindleSteps) {
      if (!step) continue;
      switch (step->Link()) {
        case TweenLink::Appear:
          if (auto t = step->Play(); t.IsActive()) sequence.Append(t);
          break;
        case TweenLink::Join:
          if (auto t = step->Play(); t.IsActive()) sequence.Join(t);
          break;
        case TweenLink::Await:
          sequence.AppendInterval(step->Duration());
          break;
      }
    }
    tween = sequence;
  }
  // Nothing is marked as built here, so the next call to Tween() tries again.
  if (!tween.IsActive()) return;
  // The callback holds the component weakly, so the tween neither keeps it alive nor calls into a
  // destroyed one.
  std::weak_ptr<Component> self = weak_from_this();
  tween.OnComplete([self] {
    if (auto alive = self.lock()) static_cast<Twindle*>(alive.get())->onComplete.Invoke();
  });
  // A tween killed on completion could not be rewound by Play or run back by PlayBackwards.
  tween.SetAutoKill(false);
  tween.SetLink(self);  // never outlives its component
  _tween = tween;
  _built = true;
  _tween.Pause();
}

engine::Tween Twindle::Tween() {
  if (!_built) CreateTween();
  return _tween;
}

float Twindle::Duration() {
  const engine::Tween t = Tween();
  return t.IsActive() ? t.Duration(true) : 0.f;
}

void Twindle::Awake() {
  if (!_built) CreateTween();
  _tween.Pause();
  Add(this);
  // Hiding comes last, when the id is registered, so FindTweenById can still find the component
  // and Play can show it.
  if (_hideOnCreate) gameObject()->SetActive(false);
}

void Twindle::OnEnable() {
  if (_playAtTime == PlayAtTime::OnActivate) Play();
}

void Twindle::Start() {
  if (_playAtTime == PlayAtTime::AtStart) Play();
}

void Twindle::Play() {
  gameObject()->SetActive(true);
  // This fires before the tween is checked, so listeners hear it even when there is nothing to
  // play.
  onBegin.Invoke();
  engine::Tween t = Tween();
  if (!t.IsActive()) return;
  // A finished tween starts over; one stopped midway goes on from where it is.
  if (t.IsComplete()) t.Rewind(true);
  t.PlayForward();
}

void Twindle::PlayBackwards() {
  engine::Tween t = Tween();
  if (!t.IsActive()) return;
  // Jumping to the end first makes the backward run cover the whole length.
  if (!t.IsComplete()) t.Complete();
  t.PlayBackwards();
}

void Twindle::Release(bool destroyGo) {
  if (!_built) return;
  Remove(this);
  _tween.Kill(false);
  if (destroyGo)
    engine::GameObject::Destroy(gameObject());
  else
    engine::GameObject::Destroy(this);
}

void Twindle::OnDestroy() {
  // Covers components destroyed without Release. After a Release it is harmless, as Remove leaves
  // an entry held by another live component alone.
  Remove(this);
  _tween.Kill(false);
}

}  // namespace Zeltor::Twindle
