// Scene objects: GameObject (name, layer, active state, transform, components, children) and
// Component with its lifecycle hooks. Objects are owned by their scene or parent; destruction is
// deferred to the end of the frame. Hold other objects through Ref<T>, never by raw pointer across
// frames.
//
// Lifecycle of a component: Awake (when first active in the hierarchy) → OnEnable → Start (before its
// first Update) → Update/LateUpdate each frame → OnDisable → OnDestroy.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Scene;

// Handle of a started routine (StopCoroutine).
struct Coroutine {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  [[nodiscard]] GameObject* gameObject() const { return _gameObject; }
  [[nodiscard]] Transform* transform() const;
  [[nodiscard]] const std::string& name() const;

  // Behaviour's enabled flag: a disabled component gets no Start/Update; its routines go on (they stop
  // when the object is deactivated).
  [[nodiscard]] bool enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  [[nodiscard]] bool isActiveAndEnabled() const;
  [[nodiscard]] bool IsDestroyed() const { return _destroyed; }

  // Starts a routine: it runs at once until its first wait. Returns a handle for StopCoroutine.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(Coroutine c);
  void StopAllCoroutines();
  [[nodiscard]] size_t RunningCoroutines() const;

  template <typename T>
  T* GetComponent() const;

 protected:
  friend class GameObject;
  friend class World;
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  // Whether the frame loop should call Update/LateUpdate (saves the call for passive components). Asked
  // once, when the component joins the world: the answer must not change.
  [[nodiscard]] virtual bool WantsUpdate() const { return true; }
  // Which of Update and LateUpdate the class overrides (below Component), told by AddComponent from the
  // component's own type: the frame passes skip the calls that would land in Component's empty bodies.
  // An override is found through any base class and whatever its access; an override that is not
  // accessible here counts as one.
  enum FrameHooks : uint8_t { HOOK_UPDATE = 1, HOOK_LATE_UPDATE = 2 };
  template <typename T>
  static constexpr uint8_t FrameHooksOf() {
    uint8_t hooks = 0;
    if (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; })
      hooks |= HOOK_UPDATE;
    if (!requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; })
      hooks |= HOOK_LATE_UPDATE;
    return hooks;
  }
  uint8_t _frameHooks = HOOK_UPDATE | HOOK_LATE_UPDATE;
  // Counts enabled-flag changes, so the frame's start pass can tell that nothing became startable.
  static inline uint64_t s_enableSerial = 0;
  uint8_t _kindBits = 0;  // KindBits, set by a base class's constructor

 public:
  // Type marks, so the walks over every component of a tree (the UI's drawing and hit tests) test a bit
  // instead of a dynamic_cast per component.
  enum KindBits : uint8_t { KIND_GRAPHIC = 1, KIND_CANVAS_GROUP = 2, KIND_RECT_MASK = 4 };
  [[nodiscard]] uint8_t kindBits() const { return _kindBits; }

 protected:
 private:
  void TickRoutines();
  struct RoutineSlot {
    uint64_t id;
    Routine routine;
    bool stopped = false;
  };
  GameObject* _gameObject = nullptr;
  uint64_t _order = 0;  // creation order: components update in it
  bool _enabled = true;
  bool _awoken = false;
  bool _enabledCalled = false;  // OnEnable delivered and OnDisable not yet
  bool _started = false;
  bool _destroyed = false;  // Destroy() requested
  bool _tickingRoutines = false;
  bool _anyStopped = false;
  void MarkStopped(RoutineSlot& s);
  void SweepRoutines();
  std::vector<std::unique_ptr<RoutineSlot>> _routines;
};

class Transform {
 public:
  explicit Transform(GameObject* owner) : _owner(owner) {}
  virtual ~Transform() = default;

  [[nodiscard]] GameObject* gameObject() const { return _owner; }
  // Shares its object's lifetime, so Ref<Transform> reads as null once the object is destroyed.
  [[nodiscard]] std::shared_ptr<Transform> shared_from_this() const;
  [[nodiscard]] Transform* parent() const;
  void SetParent(Transform* parent, bool worldPositionStays = true);
  [[nodiscard]] int childCount() const;
  [[nodiscard]] Transform* GetChild(int index) const;
  [[nodiscard]] Transform* Find(std::string_view path) const;  // "Child/Grandchild"
  [[nodiscard]] int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();

  // Local space (relative to the parent). Rotation is Euler degrees; the 2D engine turns about z.
  Vector3 localPosition;
  Vector3 localScale = Vector3::one();
  Vector3 localEulerAngles;

  [[nodiscard]] Vector3 position() const;
  void SetPosition(Vector3 world);
  [[nodiscard]] Vector3 lossyScale() const;
  [[nodiscard]] float rotationZ() const;  // world rotation about z, degrees
  void SetRotationZ(float worldDegrees);
  // Maps a local point to world space and back.
  [[nodiscard]] Vector3 TransformPoint(Vector3 local) const;
  [[nodiscard]] Vector3 InverseTransformPoint(Vector3 world) const;
  // Whether this is a RectTransform (the layout asks for every node each frame; cheaper than a cast).
  [[nodiscard]] bool isRect() const { return _isRect; }
  // Called when its object is switched on and is now active in the hierarchy.
  virtual void OnActivated() {}
  // Called when its object has a new parent (or became a root).
  virtual void OnParentChanged() {}

 protected:
  bool _isRect = false;

 private:
  GameObject* _owner;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  // Creates an object in the active scene, or under parent. The scene or parent owns it.
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  // Same, with a rect transform (UI objects). The factory is installed by the UI layer.
  static GameObject* CreateUI(std::string name, Transform* parent = nullptr);

  explicit GameObject(std::string name);
  // With a rect transform from the UI layer's factory when `rect` (a plain one without a factory).
  GameObject(std::string name, bool rect);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  [[nodiscard]] const std::string& name() const { return _name; }
  void SetName(std::string n) { _name = std::move(n); }
  [[nodiscard]] int layer() const { return _layer; }
  void SetLayer(int layer) { _layer = layer; }
  void SetLayerRecursively(int layer);
  std::string tag;

  [[nodiscard]] bool activeSelf() const { return _activeSelf; }
  // Asked for every component several times a frame: the kept answer is read inline.
  [[nodiscard]] bool activeInHierarchy() const {
    return _activeEpoch == s_hierarchyEpoch ? _activeCached : ComputeActiveInHierarchy();
  }
  void SetActive(bool active);

  [[nodiscard]] Transform* transform() const { return _transform.get(); }
  [[nodiscard]] GameObject* parent() const { return _parent; }
  [[nodiscard]] const std::vector<std::shared_ptr<GameObject>>& children() const { return _children; }
  [[nodiscard]] Scene* scene() const;
  [[nodiscard]] bool IsDestroyed() const { return _destroyed; }

  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    static constexpr uint8_t kHooks = Component::FrameHooksOf<T>();
    raw->_frameHooks = kHooks;
    Attach(std::move(c));
    return raw;
  }
  template <typename T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (!c->_destroyed)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : _components)
      if (!c->_destroyed)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : _children)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->_parent)
      if (auto* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  [[nodiscard]] const std::vector<std::shared_ptr<Component>>& components() const { return _components; }

  // Keeps a root object (and its children) alive across screen loads.
  static void DontDestroyOnLoad(GameObject* root);
  [[nodiscard]] bool survivesSceneLoads() const { return _dontDestroyOnLoad; }

  // Deferred destruction: the object (or component) goes at the end of the frame.
  static void Destroy(GameObject* obj);
  static void Destroy(Component* c);

  // For the UI layer: installs the factory of rect transforms.
  using TransformFactory = std::unique_ptr<Transform> (*)(GameObject*);
  static void SetRectTransformFactory(TransformFactory f);
  // Moves on whenever any object's active flag or parent changes: what was computed from the hierarchy at
  // one epoch still holds while it stays.
  [[nodiscard]] static uint64_t hierarchyEpoch() { return s_hierarchyEpoch; }

 private:
  friend class World;
  friend class Transform;
  friend class Scene;
  friend class Component;
  void Attach(std::shared_ptr<Component> c);
  static GameObject* CreateWith(std::string name, Transform* parent, bool rect);
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : _components)
      if (!c->_destroyed)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : _children) ch->CollectInChildren<T>(out, includeInactive);
  }
  // Walks the subtree delivering Awake/OnEnable or OnDisable after an activity change.
  void PropagateActivation(bool nowActive);

  std::string _name;
  int _layer = 0;
  bool _activeSelf = true;
  // activeInHierarchy is asked for every component several times a frame; the answer is kept until any
  // object's active flag or parent changes (the epoch moves on).
  mutable bool _activeCached = false;
  mutable uint64_t _activeEpoch = 0;
  bool ComputeActiveInHierarchy() const;
  static inline uint64_t s_hierarchyEpoch = 1;
  // Moves on with the epoch for the changes that can switch an object on (activation, a new parent): the
  // start pass has nothing new to start after the others (deactivation, removal).
  static inline uint64_t s_activationSerial = 1;
  static void HierarchyChanged(bool mayActivate = true) {
    ++s_hierarchyEpoch;
    if (mayActivate) ++s_activationSerial;
  }
  bool _destroyed = false;
  bool _dontDestroyOnLoad = false;
  GameObject* _parent = nullptr;
  Scene* _scene = nullptr;  // set on roots; children ask their root
  std::unique_ptr<Transform> _transform;
  std::vector<std::shared_ptr<Component>> _components;
  std::vector<std::shared_ptr<GameObject>> _children;
};

inline Transform* Component::transform() const { return _gameObject ? _gameObject->transform() : nullptr; }
inline bool Component::isActiveAndEnabled() const {
  return _enabled && !_destroyed && _gameObject && _gameObject->activeInHierarchy();
}
inline Transform* Transform::parent() const {
  return _owner->_parent ? _owner->_parent->transform() : nullptr;
}

template <typename T>
T* Component::GetComponent() const {
  return _gameObject ? _gameObject->GetComponent<T>() : nullptr;
}

// A scene: a set of root objects loaded and unloaded together (a screen is one scene).
class Scene {
 public:
  Scene(int id, std::string name) : _id(id), _name(std::move(name)) {}
  [[nodiscard]] int id() const { return _id; }
  [[nodiscard]] const std::string& name() const { return _name; }
  [[nodiscard]] const std::vector<std::shared_ptr<GameObject>>& roots() const { return _roots; }
  [[nodiscard]] GameObject* FindRoot(std::string_view name) const;

 private:
  friend class GameObject;
  friend class World;
  friend class Transform;
  int _id;
  std::string _name;
  std::vector<std::shared_ptr<GameObject>> _roots;
};

}  // namespace engine
