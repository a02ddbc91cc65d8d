// The world: scenes, the component registry and the frame loop. One world is current at a time (the
// game's, or a test's). One frame:
//   clock tick → input → main-thread queue → Start/Update → routines → tweens → LateUpdate
//   → pending screen change → render → deferred destruction.
// A handler that throws is caught and logged here, and the frame goes on.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace engine {

class World {
 public:
  struct Options {
    bool virtualClock = true;     // fixed step, no sleeping (headless runs and tests)
    double fixedDt = 1.0 / 60.0;  // the virtual clock's step
    bool interactive = false;     // a virtual clock with a player at the controls (a recorded window)
  };

  World();
  explicit World(Options options);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The current world, or nullptr.
  static World* Current();

  // Runs one frame.
  void Step();

  // Scenes. The active scene receives new root objects.
  Scene* CreateScene(std::string name);
  void UnloadScene(Scene* scene);  // deferred like Destroy
  [[nodiscard]] Scene* activeScene() const { return _active; }
  void SetActiveScene(Scene* scene);
  [[nodiscard]] Scene* persistentScene() const { return _persistent; }
  [[nodiscard]] std::vector<Scene*> scenes() const;
  // Unloads every scene but the persistent one (what a screen load does to the old screens).
  void UnloadAllScenes();

  // Active objects by name (first match in scene order, depth first).
  [[nodiscard]] GameObject* Find(std::string_view name) const;
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : _components)
      if (c && !c->_destroyed && (includeInactive || c->gameObject()->activeInHierarchy()))
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : _components)
      if (c && !c->_destroyed && (includeInactive || c->gameObject()->activeInHierarchy()))
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  [[nodiscard]] size_t componentCount() const { return _components.size() - _holes; }

  // Frame hooks for the backends and the engine's own systems, in frame order.
  Event<> onBeginFrame;     // before the clock ticks (a recorder gives or notes the frame's step)
  Event<> onInput;          // poll input
  Event<> onAfterRoutines;  // tweens
  Event<> onScreenChange;   // the screen manager's pending load/close
  Event<> onRender;         // draw
  Event<> onEndFrame;       // after deferred destruction

  // Application notifications to every active component.
  void DispatchPause(bool paused);
  void DispatchFocus(bool focused);
  void DispatchQuit();

  // Calls fn, logging an exception instead of letting it leave the frame.
  static void Guard(const char* what, const std::function<void()>& fn);

 private:
  // Guard for the per-component calls of the frame passes: the callable is called in place, without the
  // std::function a call per component would build.
  template <typename F>
  static void GuardInline(const char* what, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      GuardFailed(what, e.what());
    } catch (...) {
      GuardFailed(what, nullptr);
    }
  }
  static void GuardFailed(const char* what, const char* exceptionText);
  friend class GameObject;
  friend class Component;
  friend class Transform;
  void Register(Component* c);
  void Unregister(Component* c);
  void QueueDestroy(GameObject* obj);
  void QueueDestroy(Component* c);
  static GameObject* FindIn(GameObject* g, std::string_view name);  // depth first, active objects only
  static void MarkDestroyed(GameObject* g);                         // the whole subtree
  static void CollectSubtree(GameObject* g, std::vector<GameObject*>& out);  // depth first, g first
  void ProcessDestroyQueue();
  void DestroyNow(GameObject* obj);
  void DestroyComponentNow(Component* c);
  void Compact();
  template <typename F>
  void ForEachActive(F&& f);
  struct PassList;
  template <typename F>
  void ForEachUpdating(PassList& pass, F&& f);

  std::vector<std::unique_ptr<Scene>> _scenes;
  Scene* _active = nullptr;
  Scene* _persistent = nullptr;
  int _nextSceneId = 0;
  std::vector<Component*> _components;  // creation order; nullptr = removed
  // Beside each entry, what the frame passes can skip without touching the component (its memory is the
  // cost of a frame with thousands of passive UI components).
  static constexpr uint8_t kPassive = 1;   // WantsUpdate() was false when it joined
  static constexpr uint8_t kStarted = 2;   // Start has run
  static constexpr uint8_t kRoutines = 4;  // has started a routine since it last had none
  static constexpr uint8_t kNoUpdate = 8;  // its class leaves Update to Component (an empty call)
  static constexpr uint8_t kNoLate = 16;   // the same for LateUpdate
  std::vector<uint8_t> _skip;
  std::vector<uint64_t> _orders;  // each entry's creation order (kept for holes), to find an entry fast
  // The entries one frame pass (Update or LateUpdate) calls, in ascending index order: branching over
  // every entry costs more than the few that matter.
  struct PassList {
    uint8_t skipMask = 0;       // an entry with any of these bits is not in the list
    std::vector<uint32_t> idx;  // every entry of the pass
    // Those of idx on active objects at one hierarchy epoch: the passes of the frames between two
    // hierarchy changes visit only these.
    std::vector<uint32_t> active;
    uint64_t activeEpoch = 0, activeVersion = ~uint64_t{0};
  };
  PassList _updatePass{kPassive | kNoUpdate, {}, {}};
  PassList _latePass{kPassive | kNoLate, {}, {}};
  std::vector<uint32_t> _startIdx;    // the entries not yet started
  std::vector<uint32_t> _routineIdx;  // those marked kRoutines
  void RebuildIndexLists();
  void MarkRoutines(const Component* c);
  [[nodiscard]] size_t IndexOf(const Component* c) const;  // _components.size() when not there
  uint64_t _listVersion = 0;  // bumped when the pass lists or _startIdx gain entries or are rebuilt
  // What the last start pass saw; while all of it holds, nothing can have become startable.
  uint64_t _startActivation = 0, _startEnable = 0, _startVersion = ~uint64_t{0};
  // The hierarchy epoch at which the entry's object was found inactive: until any object's active flag or
  // parent changes, it still is, and no pass needs to look at it (pools and hidden panels are most of them).
  std::vector<uint64_t> _inactiveAt;
  [[nodiscard]] bool Inactive(size_t i, const Component* c);
  size_t _holes = 0;
  int _iterating = 0;
  std::vector<std::weak_ptr<GameObject>> _pendingObjects;
  std::vector<std::weak_ptr<Component>> _pendingComponents;
  std::vector<Scene*> _pendingScenes;
  std::vector<Subscription> _appSubscriptions;
  uint64_t _nextOrder = 0;
  World* _previous = nullptr;
  bool _tearingDown = false;
};

}  // namespace engine
