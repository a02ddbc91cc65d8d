#include "engine/core/World.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/MainThread.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
World* current = nullptr;
}

World* World::Current() { return current; }

World::World() : World(Options{}) {}

World::World(Options options) {
  _previous = current;
  current = this;
  if (options.virtualClock)
    Time::Install(std::make_shared<VirtualClock>(options.fixedDt, options.interactive));
  else
    Time::Install(std::make_shared<RealClock>());
  MainThread::BindToCurrentThread();
  _persistent = CreateScene("DontDestroyOnLoad");
  _active = CreateScene("Main");
}

World::~World() {
  _tearingDown = true;
  Guard("OnApplicationQuit", [this] { DispatchQuit(); });
  // Everything goes, persistent objects included, with OnDisable/OnDestroy delivered.
  for (auto& s : _scenes)
    for (auto& r : std::vector(s->_roots)) DestroyNow(r.get());
  ProcessDestroyQueue();
  _scenes.clear();
  current = _previous;
}

void World::Guard(const char* what, const std::function<void()>& fn) { GuardInline(what, fn); }

void World::GuardFailed(const char* what, const char* exceptionText) {
  if (exceptionText)
    Log::Error(std::string("exception in ") + what + ": " + exceptionText);
  else
    Log::Error(std::string("unknown exception in ") + what);
}

Scene* World::CreateScene(std::string name) {
  _scenes.push_back(std::make_unique<Scene>(++_nextSceneId, std::move(name)));
  return _scenes.back().get();
}

void World::SetActiveScene(Scene* scene) {
  if (scene) _active = scene;
}

std::vector<Scene*> World::scenes() const {
  std::vector<Scene*> out;
  for (auto& s : _scenes) out.push_back(s.get());
  return out;
}

void World::UnloadScene(Scene* scene) {
  if (!scene || scene == _persistent) return;
  if (std::find(_pendingScenes.begin(), _pendingScenes.end(), scene) != _pendingScenes.end()) return;
  _pendingScenes.push_back(scene);
  for (auto& r : scene->_roots) QueueDestroy(r.get());
  if (_active == scene) {
    // New objects go to the newest scene that stays.
    _active = nullptr;
    for (auto it = _scenes.rbegin(); it != _scenes.rend(); ++it)
      if (it->get() != scene && it->get() != _persistent &&
          std::find(_pendingScenes.begin(), _pendingScenes.end(), it->get()) == _pendingScenes.end()) {
        _active = it->get();
        break;
      }
    if (!_active) _active = CreateScene("Scene");
  }
}

void World::UnloadAllScenes() {
  for (Scene* s : scenes())
    if (s != _persistent) UnloadScene(s);
}

GameObject* World::FindIn(GameObject* g, std::string_view name) {
  if (g->_destroyed || !g->_activeSelf) return nullptr;
  if (g->name() == name) return g;
  for (auto& c : g->_children)
    if (auto* f = FindIn(c.get(), name)) return f;
  return nullptr;
}

GameObject* World::Find(std::string_view name) const {
  for (auto& s : _scenes)
    for (auto& r : s->_roots)
      if (auto* f = FindIn(r.get(), name)) return f;
  return nullptr;
}

void World::Register(Component* c) {
  c->_order = ++_nextOrder;
  _components.push_back(c);
  uint8_t skip = 0;
  if (!c->WantsUpdate()) skip |= kPassive;
  if (!(c->_frameHooks & Component::HOOK_UPDATE)) skip |= kNoUpdate;
  if (!(c->_frameHooks & Component::HOOK_LATE_UPDATE)) skip |= kNoLate;
  _skip.push_back(skip);
  _inactiveAt.push_back(0);
  _orders.push_back(c->_order);
  const auto index = static_cast<uint32_t>(_components.size() - 1);
  if (!(skip & _updatePass.skipMask)) _updatePass.idx.push_back(index);
  if (!(skip & _latePass.skipMask)) _latePass.idx.push_back(index);
  _startIdx.push_back(index);
  ++_listVersion;
}

void World::RebuildIndexLists() {
  ++_listVersion;
  _updatePass.idx.clear();
  _latePass.idx.clear();
  _startIdx.clear();
  _routineIdx.clear();
  for (size_t i = 0; i < _components.size(); ++i) {
    const auto index = static_cast<uint32_t>(i);
    if (!(_skip[i] & _updatePass.skipMask)) _updatePass.idx.push_back(index);
    if (!(_skip[i] & _latePass.skipMask)) _latePass.idx.push_back(index);
    if (!(_skip[i] & kStarted)) _startIdx.push_back(index);
    if (_skip[i] & kRoutines) _routineIdx.push_back(index);
  }
}

size_t World::IndexOf(const Component* c) const {
  // Entries stay in creation order (holes keep theirs), so the order finds the entry.
  const auto it = std::lower_bound(_orders.begin(), _orders.end(), c->_order);
  const size_t i = static_cast<size_t>(it - _orders.begin());
  return i < _components.size() && _components[i] == c ? i : _components.size();
}

void World::MarkRoutines(const Component* c) {
  const size_t i = IndexOf(c);
  if (i >= _components.size() || (_skip[i] & kRoutines)) return;
  _skip[i] |= kRoutines;
  const auto index = static_cast<uint32_t>(i);
  _routineIdx.insert(std::lower_bound(_routineIdx.begin(), _routineIdx.end(), index), index);
}

bool World::Inactive(size_t i, const Component* c) {
  const uint64_t epoch = GameObject::s_hierarchyEpoch;
  if (_inactiveAt[i] == epoch) return true;
  if (c->_gameObject->activeInHierarchy()) return false;
  _inactiveAt[i] = epoch;
  return true;
}

void World::Unregister(Component* c) {
  size_t i = IndexOf(c);
  if (i >= _components.size()) {
    // Not found by its order (not registered here): look the slow way.
    auto it = std::find(_components.rbegin(), _components.rend(), c);
    if (it == _components.rend()) return;
    i = static_cast<size_t>(_components.rend() - it) - 1;
  }
  _components[i] = nullptr;
  ++_holes;
}

void World::Compact() {
  if (_iterating || _holes * 2 < _components.size()) return;
  size_t kept = 0;
  for (size_t i = 0; i < _components.size(); ++i)
    if (_components[i]) {
      _components[kept] = _components[i];
      _skip[kept] = _skip[i];
      _orders[kept] = _orders[i];
      _inactiveAt[kept++] = _inactiveAt[i];
    }
  _components.resize(kept);
  _skip.resize(kept);
  _orders.resize(kept);
  _inactiveAt.resize(kept);
  RebuildIndexLists();
  _holes = 0;
}

void World::MarkDestroyed(GameObject* g) {
  g->_destroyed = true;
  for (auto& ch : g->_children) MarkDestroyed(ch.get());
}

void World::CollectSubtree(GameObject* g, std::vector<GameObject*>& out) {
  out.push_back(g);
  for (auto& ch : g->_children) CollectSubtree(ch.get(), out);
}

void World::QueueDestroy(GameObject* obj) {
  // The whole subtree stops receiving callbacks at once; it goes at the end of the frame.
  MarkDestroyed(obj);
  _pendingObjects.push_back(obj->weak_from_this());
}

void World::QueueDestroy(Component* c) {
  c->_destroyed = true;
  _pendingComponents.push_back(c->weak_from_this());
}

void World::DestroyComponentNow(Component* c) {
  auto keep = c->shared_from_this();
  c->_destroyed = true;
  if (c->_enabledCalled) {
    c->_enabledCalled = false;
    Guard("OnDisable", [c] { c->OnDisable(); });
  }
  if (c->_awoken) Guard("OnDestroy", [c] { c->OnDestroy(); });
  c->StopAllCoroutines();
  Unregister(c);
  c->_order = 0;
  if (GameObject* g = c->_gameObject) std::erase_if(g->_components, [c](auto& p) { return p.get() == c; });
}

void World::DestroyNow(GameObject* obj) {
  auto keep = obj->shared_from_this();
  obj->_destroyed = true;
  // OnDisable for the whole subtree first, then OnDestroy, so a handler sees its siblings still whole.
  // Handlers may add or remove components, so each object's list is walked as a snapshot. The buffers keep
  // their storage between objects and calls (taken while in use: a handler's own destruction gets others).
  thread_local std::vector<GameObject*> spareSubtree;
  thread_local std::vector<std::shared_ptr<Component>> spare;
  std::vector<GameObject*> subtree = std::move(spareSubtree);
  subtree.clear();
  CollectSubtree(obj, subtree);
  std::vector<std::shared_ptr<Component>> snapshot = std::move(spare);
  for (GameObject* g : subtree) {
    g->_destroyed = true;
    snapshot.assign(g->_components.begin(), g->_components.end());
    for (auto& c : snapshot)
      if (c->_enabledCalled) {
        c->_enabledCalled = false;
        Guard("OnDisable", [&] { c->OnDisable(); });
      }
    snapshot.clear();
  }
  for (GameObject* g : subtree) {
    snapshot.assign(g->_components.begin(), g->_components.end());
    for (auto& c : snapshot) {
      c->_destroyed = true;
      if (c->_awoken) Guard("OnDestroy", [&] { c->OnDestroy(); });
      c->StopAllCoroutines();
      Unregister(c.get());
      c->_order = 0;
    }
    snapshot.clear();
  }
  spare = std::move(snapshot);
  spareSubtree = std::move(subtree);
  if (obj->_parent) {
    std::erase_if(obj->_parent->_children, [obj](auto& p) { return p.get() == obj; });
    obj->_parent = nullptr;
    GameObject::HierarchyChanged(false);
  } else if (obj->_scene) {
    std::erase_if(obj->_scene->_roots, [obj](auto& p) { return p.get() == obj; });
  }
}

void World::ProcessDestroyQueue() {
  // OnDestroy handlers may destroy more: loop until nothing is pending.
  while (!_pendingComponents.empty() || !_pendingObjects.empty()) {
    auto comps = std::move(_pendingComponents);
    _pendingComponents.clear();
    for (auto& w : comps)
      if (auto c = w.lock()) DestroyComponentNow(c.get());
    auto objs = std::move(_pendingObjects);
    _pendingObjects.clear();
    for (auto& w : objs)
      if (auto o = w.lock()) DestroyNow(o.get());
  }
  if (!_pendingScenes.empty()) {
    for (Scene* s : _pendingScenes) {
      if (!s->_roots.empty()) continue;  // an object was moved in meanwhile; keep the scene
      std::erase_if(_scenes, [s](auto& p) { return p.get() == s; });
    }
    _pendingScenes.clear();
  }
  Compact();
}

template <typename F>
void World::ForEachActive(F&& f) {
  ++_iterating;
  const size_t n = _components.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = _components[i];
    if (!c || c->_destroyed || !c->_enabled || c->_gameObject->_destroyed ||
        !c->_gameObject->activeInHierarchy())
      continue;
    f(c);
  }
  --_iterating;
}

// ForEachActive over the entries of one pass list; those registered meanwhile wait for the next pass.
template <typename F>
void World::ForEachUpdating(PassList& pass, F&& f) {
  const std::vector<uint32_t>& idx = pass.idx;
  const size_t m = idx.size();
  size_t from = 0;  // where a full scan of idx starts
  if (_iterating == 0) {
    const uint64_t epoch = GameObject::s_hierarchyEpoch;
    if (pass.activeEpoch != epoch || pass.activeVersion != _listVersion) {
      pass.active.clear();
      for (size_t k = 0; k < m; ++k) {
        const uint32_t i = idx[k];
        const Component* c = _components[i];
        if (_inactiveAt[i] == epoch || !c || c->_destroyed || c->_gameObject->_destroyed || Inactive(i, c))
          continue;
        pass.active.push_back(i);
      }
      pass.activeEpoch = epoch;
      pass.activeVersion = _listVersion;
    }
    ++_iterating;
    size_t k = 0;
    const size_t n = pass.active.size();
    for (; k < n; ++k) {
      // A handler switched objects on or off: the rest of the pass asks every entry again, as it would
      // have without the list.
      if (GameObject::s_hierarchyEpoch != epoch) break;
      const uint32_t i = pass.active[k];
      Component* c = _components[i];
      if (!c || c->_destroyed || !c->_enabled || c->_gameObject->_destroyed) continue;
      f(c);
    }
    --_iterating;
    if (k == n) return;
    const uint32_t next = pass.active[k];
    from = static_cast<size_t>(
        std::lower_bound(idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(m), next) - idx.begin());
  }
  ++_iterating;
  for (size_t k = from; k < m; ++k) {
    const size_t i = idx[k];
    if (_inactiveAt[i] == GameObject::s_hierarchyEpoch) continue;
    Component* c = _components[i];
    if (!c || c->_destroyed || !c->_enabled || c->_gameObject->_destroyed || Inactive(i, c)) continue;
    f(c);
  }
  --_iterating;
}

void World::Step() {
  GuardInline("frame start", [this] { onBeginFrame.Invoke(); });
  Time::BeginFrame();
  GuardInline("input", [this] { onInput.Invoke(); });
  MainThread::Drain();

  // The cheap per-component tests come before the hierarchy test; the outcome is the same.
  ++_iterating;
  // Nothing switched on, enabled or created since the last pass: nothing can start.
  if (_startActivation != GameObject::s_activationSerial || _startEnable != Component::s_enableSerial ||
      _startVersion != _listVersion) {
    _startActivation = GameObject::s_activationSerial;
    _startEnable = Component::s_enableSerial;
    _startVersion = _listVersion;
    // Entries that can never start (removed, destroyed, started) leave the list as the pass goes.
    const size_t m = _startIdx.size();
    size_t kept = 0;
    for (size_t k = 0; k < m; ++k) {
      const size_t i = _startIdx[k];
      // Known inactive (pools, hidden panels): kept for later without touching the component.
      if (_inactiveAt[i] == GameObject::s_hierarchyEpoch) {
        _startIdx[kept++] = static_cast<uint32_t>(i);
        continue;
      }
      Component* c = _components[i];
      if (!c || c->_destroyed || c->_started) continue;
      _startIdx[kept++] = static_cast<uint32_t>(i);
      if (!c->_enabled || c->_gameObject->_destroyed || Inactive(i, c)) continue;
      c->_started = true;
      _skip[i] |= kStarted;
      --kept;
      GuardInline("Start", [c] { c->Start(); });
    }
    // Components registered by a Start joined the list's end: they stay for the next pass.
    _startIdx.erase(_startIdx.begin() + static_cast<std::ptrdiff_t>(kept),
                    _startIdx.begin() + static_cast<std::ptrdiff_t>(m));
  }
  --_iterating;
  ForEachUpdating(_updatePass, [](Component* c) { GuardInline("Update", [c] { c->Update(); }); });
  // Routines run on active objects, whether or not their component is enabled.
  ++_iterating;
  // In creation order; a routine that marks a later component gets it ticked in this pass, as a scan of
  // every entry would.
  for (size_t k = 0; k < _routineIdx.size();) {
    const uint32_t i = _routineIdx[k];
    Component* c = _components[i];
    if (!c || c->_routines.empty()) {
      _skip[i] &= static_cast<uint8_t>(~kRoutines);  // StartCoroutine marks it again
      _routineIdx.erase(_routineIdx.begin() + static_cast<std::ptrdiff_t>(k));
      continue;
    }
    if (_inactiveAt[i] != GameObject::s_hierarchyEpoch && !c->_destroyed && !c->_gameObject->_destroyed &&
        !Inactive(i, c))
      c->TickRoutines();
    // A tick may have marked others, before or after this one.
    k = static_cast<size_t>(std::upper_bound(_routineIdx.begin(), _routineIdx.end(), i) -
                            _routineIdx.begin());
  }
  --_iterating;
  GuardInline("tweens", [this] { onAfterRoutines.Invoke(); });
  ForEachUpdating(_latePass, [](Component* c) { GuardInline("LateUpdate", [c] { c->LateUpdate(); }); });
  GuardInline("screen change", [this] { onScreenChange.Invoke(); });
  GuardInline("render", [this] { onRender.Invoke(); });
  ProcessDestroyQueue();
  GuardInline("end of frame", [this] { onEndFrame.Invoke(); });
}

void World::DispatchPause(bool paused) {
  if (!paused) Time::SkipNextDelta();
  ForEachActive(
      [paused](Component* c) { Guard("OnApplicationPause", [&] { c->OnApplicationPause(paused); }); });
}

void World::DispatchFocus(bool focused) {
  ForEachActive(
      [focused](Component* c) { Guard("OnApplicationFocus", [&] { c->OnApplicationFocus(focused); }); });
}

void World::DispatchQuit() {
  ForEachActive([](Component* c) { Guard("OnApplicationQuit", [&] { c->OnApplicationQuit(); }); });
}

}  // namespace engine
