// The singleton accessor for scene components: the live instance of T, or a new one on an object of
// its own (kept across screen loads) when there is none.
#pragma once
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

template <typename T>
class Singleton {
 public:
  static T* Instance() {
    World* w = World::Current();
    if (!w) return nullptr;
    if (T* live = w->FindObjectOfType<T>(true)) return live;
    GameObject* go = GameObject::Create(Name());
    GameObject::DontDestroyOnLoad(go);
    return go->AddComponent<T>();
  }
  [[nodiscard]] static bool Exists() {
    World* w = World::Current();
    return w && w->FindObjectOfType<T>(true) != nullptr;
  }

 private:
  static std::string Name() {
    std::string n = typeid(T).name();
    return "[" + n + "]";
  }
};

}  // namespace engine
