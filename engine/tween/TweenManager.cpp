#include "engine/tween/TweenManager.h"

#include <exception>
#include <memory>
#include <vector>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {

using CoreList = std::vector<std::shared_ptr<detail::TweenCore>>;

struct State {
  CoreList active;   // in creation order
  CoreList pending;  // created since the last update; they join `active` at the next one
  bool updating = false;
  Ease defaultEase = Ease::OutQuad;
};

State& S() {
  static State s;
  return s;
}

bool IsLiveRoot(const detail::TweenCore& c) { return !c.killed && !c.nested; }

bool HasId(const detail::TweenCore& c, std::string_view id) { return c.extras && c.extras->id == id; }

// Kills matching live top-level tweens. Sizes are taken first: a callback may create tweens (even one
// that matches again), and those are not part of this call.
template <typename Match>
int KillWhere(bool complete, Match match) {
  int count = 0;
  for (CoreList* list : {&S().active, &S().pending}) {
    const size_t n = list->size();
    for (size_t i = 0; i < n; ++i) {
      std::shared_ptr<detail::TweenCore> c = (*list)[i];  // the list may grow while callbacks run
      if (!IsLiveRoot(*c) || !match(*c)) continue;
      c->Kill(complete);
      ++count;
    }
  }
  return count;
}

}  // namespace

namespace detail {
void RegisterTween(std::shared_ptr<TweenCore> core) { S().pending.push_back(std::move(core)); }
Ease DefaultEase() { return S().defaultEase; }
}  // namespace detail

void Tweens::SetDefaultEase(Ease ease) { S().defaultEase = ease; }
Ease Tweens::DefaultEase() { return S().defaultEase; }

void TweenManager::Update(float scaledDt, float unscaledDt) {
  State& s = S();
  if (s.updating) {
    Log::Warning("TweenManager::Update called from inside a tween callback; ignored");
    return;
  }
  struct Guard {
    State& s;
    ~Guard() { s.updating = false; }
  } guard{s};
  s.updating = true;

  // Tweens appended to a sequence meanwhile belong to it, not to the manager.
  for (auto& p : s.pending)
    if (!p->nested) s.active.push_back(std::move(p));
  s.pending.clear();

  if (!(scaledDt > 0)) scaledDt = 0;
  if (!(unscaledDt > 0)) unscaledDt = 0;
  // Only flags change during the pass (new tweens go to `pending`), so indices stay valid.
  const size_t n = s.active.size();
  for (size_t i = 0; i < n; ++i) {
    detail::TweenCore* c = s.active[i].get();
    if (c->killed || c->nested || !c->playing) continue;
    try {
      c->Advance(c->unscaled ? unscaledDt : scaledDt);
    } catch (const std::exception& e) {
      Log::Errorf("A tween callback failed, tween killed: {}", e.what());
      c->KillSilently();
    } catch (...) {
      Log::Error("A tween callback failed, tween killed");
      c->KillSilently();
    }
  }

  // Drop the dead (and those now inside a sequence), keeping the creation order. Releasing here, with
  // no callback running, is what makes killing a tween from its own callback safe.
  CoreList& a = s.active;
  size_t w = 0;
  for (size_t r = 0; r < a.size(); ++r) {
    if (a[r]->killed && !a[r]->nested) {
      a[r]->Release();
    } else if (!a[r]->nested) {
      if (w != r) a[w] = std::move(a[r]);
      ++w;
    }
  }
  a.resize(w);
}

int TweenManager::KillAll(bool complete) {
  return KillWhere(complete, [](const detail::TweenCore&) { return true; });
}

int TweenManager::Kill(std::string_view id, bool complete) {
  return KillWhere(complete, [id](const detail::TweenCore& c) { return HasId(c, id); });
}

bool TweenManager::IsTweening(std::string_view id) {
  for (const CoreList* list : {&S().active, &S().pending})
    for (const auto& c : *list)
      if (IsLiveRoot(*c) && HasId(*c, id) && c->IsPlaying()) return true;
  return false;
}

size_t TweenManager::ActiveCount() {
  size_t count = 0;
  for (const CoreList* list : {&S().active, &S().pending})
    for (const auto& c : *list)
      if (IsLiveRoot(*c)) ++count;
  return count;
}

FACEDROP_ON_RESET(TweenManager) {
  State& s = S();
  for (CoreList* list : {&s.active, &s.pending})
    for (auto& c : *list)
      if (!c->nested) c->KillSilently();
  s.defaultEase = Ease::OutQuad;
  if (s.updating) return;  // the running update drops them at its end
  for (CoreList* list : {&s.active, &s.pending})
    for (auto& c : *list)
      if (!c->nested) c->Release();
  s.active.clear();
  s.pending.clear();
}

}  // namespace engine
