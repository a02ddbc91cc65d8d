/*
 * Keeps one pool of face list elements, looked up by in-game face id, so that an element is hidden
 * and shown again instead of being rebuilt. Spawn returns the pooled element or instantiates and
 * sets up a new one; Despawn hides it and takes it back under the pool's own object, which
 * survives scene loads. Co_SpawnAsyn fills the same pool ahead of time, one element per interval,
 * while the lazy sequence spawns as it is iterated. Awake registers the pool and hooks it to the
 * FaceElementPool updater; OnDestroy undoes both.
 */
#include "game/PreloadSelectFaceElement.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/resources/Templates.h"
#include "engine/time/Time.h"
#include "engine/ui/WarmPictures.h"
#include "game/FaceElementPool.h"
#include "game/User.h"

namespace game {

namespace {
// The registered pool; a later duplicate destroys itself at creation.
engine::Ref<PreloadSelectFaceElement>& Registered() {
  static engine::Ref<PreloadSelectFaceElement> r;
  return r;
}
}  // namespace

// ---- lazy sequence --------------------------------------------------------------------------------------

PreloadSelectFaceElement::SpawnSequence::iterator PreloadSelectFaceElement::SpawnSequence::begin() const {
  iterator it(this, 0);
  // The largest size_t wraps to 0 at Advance's first increment, so the first id is tried too.
  // begin() therefore already spawns an element.
  it._index = static_cast<size_t>(-1);
  it.Advance();
  return it;
}

void PreloadSelectFaceElement::SpawnSequence::iterator::Advance() {
  _current = nullptr;
  PreloadSelectFaceElement* pool = _seq->_pool.get();
  // Ids that yield no element are skipped: if the second of three fails, the iterator goes from
  // index 0 to 2, then to 3, the end position. Without a pool it runs straight to the end.
  while (++_index < _seq->_ids.size()) {
    if (!pool) continue;
    if ((_current = pool->Spawn(_seq->_ids[_index]))) return;
  }
  _index = _seq->_ids.size();
}

// ---- pool -----------------------------------------------------------------------------------------------

PreloadSelectFaceElement* PreloadSelectFaceElement::Existing() {
  PreloadSelectFaceElement* live = Registered().get();
  return live && !live->IsDestroyed() ? live : nullptr;
}

PreloadSelectFaceElement* PreloadSelectFaceElement::Instance() {
  if (auto* live = Existing()) return live;
  engine::World* w = engine::World::Current();
  if (!w) return nullptr;
  // A pool can be in the world without being registered, so the world is searched before another
  // is made.
  for (auto* found : w->FindObjectsOfType<PreloadSelectFaceElement>(true))
    if (!found->IsDestroyed() && !found->gameObject()->IsDestroyed()) return found;
  if (!engine::Templates::Has(TEMPLATE_NAME)) RegisterTemplates();
  engine::GameObject* go = engine::Templates::Instantiate(TEMPLATE_NAME);
  return go ? go->GetComponent<PreloadSelectFaceElement>() : nullptr;
}

void PreloadSelectFaceElement::RegisterTemplates() {
  engine::Templates::Register(TEMPLATE_NAME, [](const nlohmann::ordered_json*) {
    engine::GameObject* go = engine::GameObject::CreateUI(TEMPLATE_NAME);
    go->AddComponent<PreloadSelectFaceElement>();
    return go;
  });
  FaceElement::RegisterTemplate();
}

void PreloadSelectFaceElement::Awake() {
  PreloadSelectFaceElement* live = Registered().get();
  // A duplicate leaves before it touches the registration or the updater, which stay with the
  // first pool.
  if (live && live != this && !live->IsDestroyed()) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  Registered() = engine::Ref<PreloadSelectFaceElement>(this);
  engine::GameObject::DontDestroyOnLoad(gameObject());
  // The stage result refreshes won faces through this.
  FaceElementPool::SetUpdater([](const std::string& assetFaceId) {
    // The pool is looked up at each call instead of captured, so a call without a live pool does
    // nothing.
    if (PreloadSelectFaceElement* pool = Existing()) pool->UpdateFaceElementFollowUser(assetFaceId);
  });
}

void PreloadSelectFaceElement::OnDestroy() {
  // A destroyed duplicate comes through here as well and must not unregister the live pool.
  if (Registered().get() != this) return;
  Registered().Reset();
  FaceElementPool::SetUpdater(nullptr);
}

FaceElement* PreloadSelectFaceElement::Find(const std::string& inGameFaceId) const {
  for (const auto& ref : _pool)
    if (FaceElement* e = ref.get(); e && e->FaceInGame() == inGameFaceId) return e;
  return nullptr;
}

FaceElement* PreloadSelectFaceElement::Spawn(const std::string& inGameFaceId) {
  // An element destroyed by some other route (its screen went with it) no longer counts.
  std::erase_if(_pool, [](const engine::Ref<FaceElement>& r) { return r.IsNull(); });
  FaceElement* e = Find(inGameFaceId);
  if (!e) {
    engine::GameObject* go = engine::Templates::Instantiate(_elementTemplate);
    e = go ? go->GetComponent<FaceElement>() : nullptr;
    if (!e) {
      engine::Log::Errorf("face list: the element template '{}' made no FaceElement; '{}' is left out",
                          _elementTemplate, inGameFaceId);
      if (go) engine::GameObject::Destroy(go);
      return nullptr;
    }
    go->SetName(inGameFaceId);
    go->transform()->SetParent(transform(), false);
    // The element joins the pool only after Setup succeeds, so Find cannot return one whose setup
    // failed.
    if (!e->Setup(inGameFaceId)) {
      engine::GameObject::Destroy(go);
      return nullptr;
    }
    _pool.emplace_back(e);
  }
  // A pooled element may be hidden, by Despawn or by preloading. Spawning an id that is already on
  // show returns that same element, not a second one.
  e->gameObject()->SetActive(true);
  return e;
}

PreloadSelectFaceElement::SpawnSequence PreloadSelectFaceElement::Spawn(
    std::vector<std::string> inGameFaceIds) {
  return SpawnSequence(this, std::move(inGameFaceIds));
}

engine::Coroutine PreloadSelectFaceElement::SpawnAsyn(std::vector<std::string> inGameFaceIds,
                                                      engine::CancellationToken cancellationToken) {
  return StartCoroutine(Co_SpawnAsyn(std::move(inGameFaceIds), std::move(cancellationToken)));
}

engine::Routine PreloadSelectFaceElement::Co_SpawnAsyn(std::vector<std::string> ids,
                                                       engine::CancellationToken token) {
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (token.IsCancellationRequested()) co_return;
    // Besides saving the wait, this keeps an element already on show from being hidden below.
    if (Find(*it)) continue;
    if (FaceElement* e = Spawn(*it)) {
      e->gameObject()->SetActive(false);
      // Its pictures are decoded while it waits, so the list that shows it draws it at once.
      engine::WarmPictures(*e->gameObject());
    }
    // Measured in game time, and also waited after a failed spawn. Cancelling ends the wait early;
    // the check at the top of the loop then stops the routine, and elements made so far stay
    // pooled.
    const double start = engine::Time::timeAsDouble();
    // A named awaitable: GCC 12 may destroy a co_await operand's temporaries twice.
    engine::WaitUntil interval([start, token] {
      return token.IsCancellationRequested() ||
             engine::Time::timeAsDouble() - start >= SPAWN_INTERVAL_SECONDS;
    });
    co_await interval;
  }
}

void PreloadSelectFaceElement::Despawn(FaceElement* e) {
  // An element already going with its screen cannot be saved any more; the pool forgets it.
  if (!e || e->IsDestroyed() || e->gameObject()->IsDestroyed()) return;
  e->gameObject()->SetActive(false);
  // Moving it out of the screen's hierarchy keeps it from being destroyed with that screen. It
  // never left _pool, so the next Spawn finds it.
  e->transform()->SetParent(transform(), false);
}

void PreloadSelectFaceElement::Despawn(const std::vector<engine::Ref<FaceElement>>& faceElements) {
  for (const auto& e : faceElements) Despawn(e.get());
}

void PreloadSelectFaceElement::UpdateFaceElementFollowUser(const std::string& faceId) {
  const auto& saved = User::StageSaveInfo();
  if (saved.find(faceId) == saved.end()) return;
  for (const auto& ref : _pool)
    if (FaceElement* e = ref.get(); e && e->SetDetail() && e->SetDetail()->faceId == faceId) {
      e->Refresh();
      return;
    }
}

}  // namespace game
