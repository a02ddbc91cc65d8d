// The pool of face-list elements. Building an element costs a resource load and one image per face part,
// so every element is built once per process — by the start-up preload, the face list or the challenge
// list, whichever asks first — and reused by both lists. The pool is a persistent object; elements not
// shown are hidden children of it. Each in-game face id has at most one element: everything goes
// through Spawn.
//
//   PreloadSelectFaceElement* pool = PreloadSelectFaceElement::Instance();
//   for (FaceElement* e : pool->Spawn(ids)) e->transform()->SetParent(container, false);
//   pool->SpawnAsyn({"s_1", "s_2"}, cancel.Token());  // one new element per 0.1 s of game time
//
// The element template is a registered template (default "FaceElement", built in FaceElementTemplate.cpp).
// Main thread only.
#pragma once
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "game/FaceElement.h"

namespace game {

class PreloadSelectFaceElement : public engine::Component {
 public:
  static constexpr const char* TEMPLATE_NAME = "PreloadSelectFaceElement";
  static constexpr const char* ELEMENT_TEMPLATE_NAME = "FaceElement";
  static constexpr float SPAWN_INTERVAL_SECONDS = 0.1f;  // game time between two preloaded elements

  // The live pool, else one found among the loaded objects, else a new one from its template.
  static PreloadSelectFaceElement* Instance();
  // The registered pool or nullptr; never creates one (for code that runs while objects are going).
  static PreloadSelectFaceElement* Existing();
  // Registers the pool's and the element's templates (idempotent; done by the start-up scene).
  static void RegisterTemplates();

  std::string _elementTemplate = ELEMENT_TEMPLATE_NAME;  // the template an element is cloned from

  // Spawn of several ids, produced lazily in id order as the caller walks it; ids without a stage
  // asset are skipped (their error line is logged as the walk reaches them).
  class SpawnSequence {
   public:
    class iterator {
     public:
      using iterator_category = std::input_iterator_tag;
      using value_type = FaceElement*;
      using difference_type = std::ptrdiff_t;
      using pointer = FaceElement**;
      using reference = FaceElement*;
      iterator() = default;
      FaceElement* operator*() const { return _current; }
      iterator& operator++() {
        Advance();
        return *this;
      }
      void operator++(int) { Advance(); }
      bool operator==(const iterator& o) const { return _seq == o._seq && _index == o._index; }

     private:
      friend class SpawnSequence;
      iterator(const SpawnSequence* seq, size_t index) : _seq(seq), _index(index) {}
      void Advance();
      const SpawnSequence* _seq = nullptr;
      size_t _index = 0;
      FaceElement* _current = nullptr;
    };
    iterator begin() const;
    iterator end() const { return iterator(this, _ids.size()); }

   private:
    friend class PreloadSelectFaceElement;
    SpawnSequence(PreloadSelectFaceElement* pool, std::vector<std::string> ids)
        : _pool(pool), _ids(std::move(ids)) {}
    engine::Ref<PreloadSelectFaceElement> _pool;
    std::vector<std::string> _ids;
  };

  // The pooled element of that id, created and set up on first use, shown. nullptr (with an error line)
  // when the id has no stage asset; nothing is pooled for it then.
  FaceElement* Spawn(const std::string& inGameFaceId);
  SpawnSequence Spawn(std::vector<std::string> inGameFaceIds);
  // Background preloading on the pool's own routine: walks the ids from the last to the first and creates
  // each missing element hidden, one per SPAWN_INTERVAL_SECONDS of game time; stops as soon as the token
  // is cancelled. Elements that already exist are left as they are, so an element a list shows is
  // never hidden under it.
  engine::Coroutine SpawnAsyn(std::vector<std::string> inGameFaceIds,
                              engine::CancellationToken cancellationToken);
  // Hides the element and makes it a child of the pool again.
  void Despawn(FaceElement* e);
  void Despawn(const std::vector<engine::Ref<FaceElement>>& faceElements);
  // After a win: refreshes the first element showing the asset faceId, when the player has a saved
  // layout for it.
  void UpdateFaceElementFollowUser(const std::string& faceId);

  // Every element ever created, in creation order.
  [[nodiscard]] const std::vector<engine::Ref<FaceElement>>& pool() const { return _pool; }
  // The pooled element of an id, or nullptr; creates nothing.
  [[nodiscard]] FaceElement* Find(const std::string& inGameFaceId) const;

 protected:
  void Awake() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::Routine Co_SpawnAsyn(std::vector<std::string> ids, engine::CancellationToken token);
  std::vector<engine::Ref<FaceElement>> _pool;
};

}  // namespace game
