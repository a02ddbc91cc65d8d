/*
 * Keeps the scene tree and its components consistent while objects are created, moved, switched
 * and torn down. Parents hold their children and scenes hold their roots by shared pointer; a root
 * carries the scene pointer and descendants climb to it. Changes to a parent link or active flag
 * are followed by HierarchyChanged, because activeInHierarchy answers from a cache keyed by the
 * epoch. PropagateActivation then walks the subtree and delivers the hooks, and Attach does the
 * same for one new component. Creating, attaching and queueing for destruction need a current
 * World.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {
namespace {
// While this is null, the constructor falls back to a plain Transform even for UI objects.
GameObject::TransformFactory rectFactory = nullptr;

World& RequireWorld() {
  World* w = World::Current();
  if (!w) throw std::logic_error("no engine world: create an engine::World before creating objects");
  return *w;
}
}  // namespace

// ---------------------------------------------------------------------------------------- Component

Component::~Component() {
  if (World* w = World::Current(); w && _order != 0) w->Unregister(this);
}

// Returns a reference, so an unattached component needs a static empty string to refer to.
const std::string& Component::name() const {
  static const std::string none;
  return _gameObject ? _gameObject->name() : none;
}

// On an inactive object just the flag and the serial change; PropagateActivation reads the flag
// once the object becomes active.
void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  ++s_enableSerial;
  if (!_gameObject || !_gameObject->activeInHierarchy() || _destroyed) return;
  if (enabled && !_enabledCalled) {
    // Set before the hook runs, so that an OnEnable which calls SetEnabled(false) gets its
    // matching OnDisable at once.
    _enabledCalled = true;
    World::Guard("OnEnable", [this] { OnEnable(); });
  } else if (!enabled && _enabledCalled) {
    _enabledCalled = false;
    World::Guard("OnDisable", [this] { OnDisable(); });
  }
}

namespace {
uint64_t nextRoutineId = 0;
}

// A refused routine yields a handle with id 0. One that finishes in its first step still yields a
// real id, which later matches no slot.
Coroutine Component::StartCoroutine(Routine routine) {
  if (!routine.Valid()) return {};
  if (!_gameObject || !_gameObject->activeInHierarchy() || _destroyed) {
    Log::Warning("Coroutine couldn't be started because the game object '" + name() + "' is inactive");
    return {};
  }
  // Each slot has its own heap allocation, so raw stays valid when the routine starts others and
  // the vector grows.
  auto slot = std::make_unique<RoutineSlot>(RoutineSlot{++nextRoutineId, std::move(routine)});
  RoutineSlot* raw = slot.get();
  // Copied now because the sweep below may free the slot before the handle is returned.
  const uint64_t id = raw->id;
  _routines.push_back(std::move(slot));
  if (World* w = World::Current(); w && _order != 0) w->MarkRoutines(this);
  // Runs until its first wait; a stop requested meanwhile is applied after it returns.
  const bool outer = !_tickingRoutines;
  // While this is set, sweeps do nothing, so a routine that stops itself is not destroyed in the
  // middle of its own run. A start nested in another start or in a tick leaves clearing and
  // sweeping to the outer call.
  _tickingRoutines = true;
  raw->routine.Start();
  if (raw->routine.Done()) MarkStopped(*raw);
  if (outer) {
    _tickingRoutines = false;
    SweepRoutines();
  }
  return Coroutine{id};
}

void Component::MarkStopped(RoutineSlot& s) {
  s.stopped = true;
  _anyStopped = true;
}

void Component::SweepRoutines() {
  if (!_anyStopped || _tickingRoutines) return;
  _anyStopped = false;
  std::erase_if(_routines, [](auto& s) { return s->stopped; });
}

// An empty handle stops nothing, since routine ids begin at 1.
void Component::StopCoroutine(Coroutine c) {
  for (auto& s : _routines)
    if (s->id == c.id) MarkStopped(*s);
  SweepRoutines();
}

void Component::StopAllCoroutines() {
  for (auto& s : _routines) MarkStopped(*s);
  SweepRoutines();
}

size_t Component::RunningCoroutines() const {
  return static_cast<size_t>(
      std::count_if(_routines.begin(), _routines.end(), [](auto& s) { return !s->stopped; }));
}

// The count is taken on entry: with two routines, one started during the pass lands at index 2 and
// waits for the next tick, having already run to its first wait.
void Component::TickRoutines() {
  if (_routines.empty() || _tickingRoutines) return;
  _tickingRoutines = true;
  const size_t n = _routines.size();
  for (size_t i = 0; i < n && i < _routines.size(); ++i) {
    RoutineSlot* s = _routines[i].get();
    if (s->stopped) continue;
    // Stays true unless Tick returns a value, so a routine whose tick is cut short is stopped
    // rather than resumed.
    bool done = true;
    World::GuardInline("routine", [&] { done = s->routine.Tick(); });
    if (done) MarkStopped(*s);
  }
  _tickingRoutines = false;
  SweepRoutines();
}

// ---------------------------------------------------------------------------------------- Transform

std::shared_ptr<Transform> Transform::shared_from_this() const {
  // Aliasing constructor: the pointer is the transform, but the count is the game object's, which
  // must therefore already be owned by a shared_ptr.
  return std::shared_ptr<Transform>(_owner->shared_from_this(), const_cast<Transform*>(this));
}

int Transform::childCount() const { return static_cast<int>(_owner->_children.size()); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return _owner->_children[static_cast<size_t>(index)]->transform();
}

// Matches one path segment per level among direct children. For "Body/Arm", head is "Body" and
// path becomes "Arm", then empty, which ends the loop. An empty path returns this transform; a
// missing segment returns null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto& ch : cur->_owner->_children)
      if (!ch->_destroyed && ch->name() == head) {
        next = ch->transform();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

namespace {
std::vector<std::shared_ptr<GameObject>>& SiblingList(GameObject* g) {
  // Roots live in their scene, children in their parent.
  return g->parent() ? const_cast<std::vector<std::shared_ptr<GameObject>>&>(g->parent()->children())
                     : const_cast<std::vector<std::shared_ptr<GameObject>>&>(g->scene()->roots());
}
}  // namespace

int Transform::GetSiblingIndex() const {
  auto& list = SiblingList(_owner);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == _owner) return static_cast<int>(i);
  return -1;
}

// The index is the position in the final list, as it is clamped after the removal. Moving A to 2
// in A B C D leaves B C D, then gives B C A D; anything above 3 puts it last.
void Transform::SetSiblingIndex(int index) {
  auto& list = SiblingList(_owner);
  const int cur = GetSiblingIndex();
  if (cur < 0) return;
  auto self = list[static_cast<size_t>(cur)];
  list.erase(list.begin() + cur);
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, std::move(self));
}

// Relies on the clamp to turn a huge index into the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// Climbs to the root, applying scale, then rotation, then translation at each level. With scale 2,
// rotation 90 and position (5,0), the point (1,0) becomes (2,0), (0,2) and finally (5,2).
Vector3 Transform::TransformPoint(Vector3 p) const {
  for (const Transform* t = this; t; t = t->parent()) {
    p = Vector3::Scale(p, t->localScale);
    const float r = t->localEulerAngles.z * Mathf::Deg2Rad;
    if (r != 0) {
      const float c = std::cos(r), s = std::sin(r);
      p = {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
    }
    p += t->localPosition;
  }
  return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  // The root's inverse first, down to this one: recursion rather than a chain on the heap (asked every
  // frame by scroll views and falling parts).
  if (const Transform* p = parent()) world = p->InverseTransformPoint(world);
  // Undoes TransformPoint in the opposite order: (5,2) becomes (0,2), then (2,0), then (1,0) for
  // the same transform.
  world -= localPosition;
  const float r = -localEulerAngles.z * Mathf::Deg2Rad;
  if (r != 0) {
    const float c = std::cos(r), s = std::sin(r);
    world = {world.x * c - world.y * s, world.x * s + world.y * c, world.z};
  }
  // An axis scaled to 0 has lost its coordinate, so it yields 0 instead of a division by zero.
  return {localScale.x != 0 ? world.x / localScale.x : 0, localScale.y != 0 ? world.y / localScale.y : 0,
          localScale.z != 0 ? world.z / localScale.z : 0};
}

Vector3 Transform::position() const { return TransformPoint(Vector3::zero()); }

void Transform::SetPosition(Vector3 world) {
  Transform* p = parent();
  localPosition = p ? p->InverseTransformPoint(world) : world;
}

// Multiplies axis by axis and ignores rotation, so it is not exact below a rotated parent with
// unequal axes.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale;
  for (const Transform* t = parent(); t; t = t->parent()) s = Vector3::Scale(s, t->localScale);
  return s;
}

// A plain sum that is not wrapped: 200 under 200 gives 400.
float Transform::rotationZ() const {
  float r = 0;
  for (const Transform* t = this; t; t = t->parent()) r += t->localEulerAngles.z;
  return r;
}

void Transform::SetRotationZ(float worldDegrees) {
  const Transform* p = parent();
  localEulerAngles.z = worldDegrees - (p ? p->rotationZ() : 0.f);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* self = _owner;
  GameObject* np = newParent ? newParent->_owner : nullptr;
  if (np == self->_parent && (np || self->_scene)) return;
  // The climb starts at the new parent itself, so parenting an object to itself is refused too.
  for (GameObject* g = np; g; g = g->_parent)
    if (g == self) {
      Log::Error("SetParent: '" + self->name() + "' cannot become a child of its own descendant");
      return;
    }
  // Taken before any link changes, since all three are computed through the old ancestors.
  const Vector3 worldPos = position();
  const Vector3 worldScale = lossyScale();
  const float worldRot = rotationZ();
  const bool wasActive = self->activeInHierarchy();

  // The list entry erased below may be the last owner; this reference keeps the object alive until
  // it is in its new list.
  std::shared_ptr<GameObject> keep = self->shared_from_this();
  // Read while the old parent link still stands, so a child that becomes a root stays in the scene
  // of its former tree.
  Scene* scene = self->scene();
  auto& from = self->_parent ? self->_parent->_children : scene->_roots;
  std::erase_if(from, [self](auto& p) { return p.get() == self; });
  if (np) {
    np->_children.push_back(keep);
    self->_parent = np;
    GameObject::HierarchyChanged();
    self->_scene = nullptr;
  } else {
    self->_parent = nullptr;
    GameObject::HierarchyChanged();
    self->_scene = scene ? scene : World::Current()->activeScene();
    self->_scene->_roots.push_back(keep);
  }
  if (worldPositionStays) {
    // Local values are re-derived against the new parent: a world scale of 6 under a parent scale
    // of 2 gives 3. Without this step they stay as they are and the object may move in the world.
    SetPosition(worldPos);
    const Vector3 ps = np ? np->transform()->lossyScale() : Vector3::one();
    localScale = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                  ps.z != 0 ? worldScale.z / ps.z : 0};
    SetRotationZ(worldRot);
  }
  OnParentChanged();
  const bool nowActive = self->activeInHierarchy();
  // Moving below an inactive parent, or out of one, changes activity without touching the object's
  // own flag.
  if (wasActive != nowActive) self->PropagateActivation(nowActive);
}

// --------------------------------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name)
    : _name(std::move(name)), _transform(std::make_unique<Transform>(this)) {}
// The transform is made once, of its final kind: a UI object used to get a plain one first, made and freed.
GameObject::GameObject(std::string name, bool rect)
    : _name(std::move(name)),
      _transform(rect && rectFactory ? rectFactory(this) : std::make_unique<Transform>(this)) {}
GameObject::~GameObject() = default;

// The returned pointer does not own the object; the parent's or scene's list does.
GameObject* GameObject::CreateWith(std::string name, Transform* parent, bool rect) {
  World& w = RequireWorld();
  auto obj = std::make_shared<GameObject>(std::move(name), rect);
  GameObject* raw = obj.get();
  if (parent) {
    GameObject* p = parent->gameObject();
    raw->_parent = p;
    GameObject::HierarchyChanged();
    if (rect) raw->_layer = 5;
    p->_children.push_back(std::move(obj));
    raw->_transform->OnParentChanged();
  } else {
    // The epoch can stay put here: a new object's cached epoch is 0 and the shared one starts at
    // 1, so its first activity query computes the answer.
    raw->_scene = w.activeScene();
    if (rect) raw->_layer = 5;
    raw->_scene->_roots.push_back(std::move(obj));
  }
  return raw;
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return CreateWith(std::move(name), parent, false);
}
GameObject* GameObject::CreateUI(std::string name, Transform* parent) {
  return CreateWith(std::move(name), parent, true);
}

void GameObject::SetRectTransformFactory(TransformFactory f) { rectFactory = f; }

// Asks the parent through its own cache, so siblings share the ancestors' answers within an epoch.
bool GameObject::ComputeActiveInHierarchy() const {
  _activeCached = _activeSelf && (!_parent || _parent->activeInHierarchy());
  _activeEpoch = s_hierarchyEpoch;
  return _activeCached;
}

Scene* GameObject::scene() const {
  const GameObject* g = this;
  while (g->_parent) g = g->_parent;
  return g->_scene;
}

void GameObject::SetLayerRecursively(int layer) {
  _layer = layer;
  for (auto& c : _children) c->SetLayerRecursively(layer);
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  const bool was = activeInHierarchy();
  _activeSelf = active;
  // Passing the flag on means that switching off moves the epoch but not the activation serial.
  GameObject::HierarchyChanged(active);
  const bool now = activeInHierarchy();
  // The transform is told before the components receive Awake and OnEnable. Below an inactive
  // parent neither happens.
  if (active && now && _transform) _transform->OnActivated();
  if (was != now) PropagateActivation(now);
}

void GameObject::PropagateActivation(bool nowActive) {
  if (_destroyed) return;
  const size_t n = _components.size();
  // Walked by index because hooks may add components and reallocate the vector. Those added
  // meanwhile lie beyond n and are handled by Attach.
  for (size_t i = 0; i < n && i < _components.size(); ++i) {
    Component* c = _components[i].get();
    if (c->_destroyed) continue;
    if (nowActive) {
      if (!c->_awoken) {
        c->_awoken = true;
        World::Guard("Awake", [c] { c->Awake(); });
      }
      // Activity is asked again because Awake may have switched the object off.
      if (c->_enabled && !c->_enabledCalled && activeInHierarchy()) {
        c->_enabledCalled = true;
        World::Guard("OnEnable", [c] { c->OnEnable(); });
      }
    } else {
      if (c->_enabledCalled) {
        c->_enabledCalled = false;
        World::Guard("OnDisable", [c] { c->OnDisable(); });
      }
      c->StopAllCoroutines();  // routines stop with their object's deactivation
    }
  }
  // Children whose own flag is off do not change state.
  auto kids = _children;
  for (auto& ch : kids)
    if (ch->_activeSelf && ch->activeInHierarchy() == nowActive) ch->PropagateActivation(nowActive);
}

void GameObject::Attach(std::shared_ptr<Component> c) {
  World& w = RequireWorld();
  Component* raw = c.get();
  raw->_gameObject = this;
  // Added before Awake runs, so GetComponent already finds it there. On an inactive object, Awake
  // waits for PropagateActivation.
  _components.push_back(std::move(c));
  w.Register(raw);
  if (activeInHierarchy() && !_destroyed) {
    raw->_awoken = true;
    World::Guard("Awake", [raw] { raw->Awake(); });
    // Awake may already have caused OnEnable by turning the component off and on, and the flag
    // prevents a second delivery.
    if (raw->_enabled && !raw->_destroyed && !raw->_enabledCalled && activeInHierarchy()) {
      raw->_enabledCalled = true;
      World::Guard("OnEnable", [raw] { raw->OnEnable(); });
    }
  }
}

void GameObject::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  while (obj->_parent) obj = obj->_parent;  // only roots can survive; the whole tree goes along
  World& w = RequireWorld();
  Scene* from = obj->_scene;
  obj->_dontDestroyOnLoad = true;
  if (from == w.persistentScene()) return;
  // Holds the object between leaving its old scene's list and joining the persistent one.
  auto keep = obj->shared_from_this();
  std::erase_if(from->_roots, [obj](auto& p) { return p.get() == obj; });
  obj->_scene = w.persistentScene();
  obj->_scene->_roots.push_back(std::move(keep));
}

void GameObject::Destroy(GameObject* obj) {
  if (!obj || obj->_destroyed) return;
  RequireWorld().QueueDestroy(obj);
}

void GameObject::Destroy(Component* c) {
  if (!c || c->_destroyed) return;
  RequireWorld().QueueDestroy(c);
}

// Looks at roots alone, not their children, and returns the first match in sibling order.
GameObject* Scene::FindRoot(std::string_view name) const {
  for (auto& r : _roots)
    if (!r->_destroyed && r->name() == name) return r.get();
  return nullptr;
}

}  // namespace engine
