/*
 * Plays one controller state at a time by writing its tracks' values into transforms and tints.
 * Sync notices a changed controller and enters its default state; Play, Update and the getters
 * call it first, so even a getter can reset the clock and write a pose. Enter restarts the clock
 * and poses the objects at once, and Update then advances time before Apply evaluates the tracks.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/core/Tintable.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
// Gives currentStateName something lasting to return by reference when no state is active.
const std::string kNone;

Tintable* TintableOf(GameObject* g) {
  for (auto& c : g->components())
    if (!c->IsDestroyed())
      if (auto* t = dynamic_cast<Tintable*>(c.get())) return t;
  return nullptr;
}
}  // namespace

void Animator::Sync() const {
  if (_bound == runtimeAnimatorController) return;
  _bound = runtimeAnimatorController;
  _state = nullptr;
  _time = 0;
  _targets.clear();
  if (_bound) Enter(_bound->FindState(_bound->defaultState()));
}

void Animator::Enter(const AnimState* state) const {
  _state = state;
  _time = 0;
  // One target per track, at the same index; fresh entries make Apply look the paths up again.
  _targets.assign(state ? state->tracks.size() : 0, Target{});
  Apply();
}

void Animator::Play(std::string_view stateName) {
  // A pending controller change must be taken up first, or the next Sync would replace the state
  // played here with the default one.
  Sync();
  const AnimState* state = _bound ? _bound->FindState(stateName) : nullptr;
  if (!state) {
    if (_warned.insert("state:" + std::string(stateName)).second)
      Log::Warningf("animator on '{}': no state '{}' in {}; keeps '{}'", name(), stateName,
                    _bound ? "'" + _bound->name() + "'" : std::string("no controller"), currentStateName());
    return;
  }
  Enter(state);
}

const std::string& Animator::currentStateName() const {
  Sync();
  return _state ? _state->name : kNone;
}

float Animator::stateTime() const {
  Sync();
  return _time;
}

float Animator::normalizedTime() const {
  Sync();
  if (!_state) return 0;
  // Loops are not wrapped: 3 seconds into a 2-second state gives 1.5.
  return _state->length > 0 ? _time / _state->length : 1.f;
}

void Animator::Update() {
  Sync();
  if (!_state) return;
  const float dt = (unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()) * speed;
  // A NaN or infinite step is dropped, since it would stay in the clock. Negative speeds run back
  // as far as 0.
  if (std::isfinite(dt)) _time = std::max(0.f, _time + dt);
  Apply();
}

void Animator::Apply() const {
  if (!_state || !gameObject()) return;
  const float length = _state->length;
  // Wrapping works on a copy, so _time keeps growing: at 2.5 in a 2-second state, a loop shows 0.5
  // and a non-loop 2.
  float t = _time;
  if (_state->loop && length > 0) {
    t = std::fmod(t, length);
  } else if (!_state->loop) {
    t = std::min(t, length);  // holds the pose at its end
  }
  for (size_t i = 0; i < _state->tracks.size(); ++i) {
    const AnimTrack& track = _state->tracks[i];
    Target& target = _targets[i];
    if (!target.resolved || !target.object) {
      if (target.resolved) continue;  // destroyed since: until the state is entered again
      // Set before the search, so a missing path is not searched for again each frame.
      target.resolved = true;
      Transform* tr = track.path.empty() ? transform() : transform()->Find(track.path);
      if (!tr) {
        if (_warned.insert("path:" + track.path).second)
          Log::Warningf("animator on '{}': no object at '{}' (state '{}')", name(), track.path, _state->name);
        continue;
      }
      target.object = tr->gameObject();
    }
    GameObject* g = target.object.get();
    const std::array<float, 2> v = track.Evaluate(t);
    Transform* tr = g->transform();
    switch (track.property) {
      case AnimProperty::Position:
        tr->localPosition.x = v[0];
        tr->localPosition.y = v[1];
        break;
      case AnimProperty::Scale:
        tr->localScale.x = v[0];
        tr->localScale.y = v[1];
        break;
      case AnimProperty::Rotation:
        tr->localEulerAngles.z = v[0];
        break;
      case AnimProperty::Alpha:
        if (Tintable* tint = TintableOf(g)) {
          tint->SetAlpha(Mathf::Clamp01(v[0]));
        } else if (_warned.insert("tint:" + track.path).second) {
          Log::Warningf("animator on '{}': '{}' has nothing coloured to fade", name(), track.path);
        }
        break;
    }
  }
}

}  // namespace engine
