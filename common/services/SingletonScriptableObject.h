// Base of a data asset that exists once: Instance loads it on first access from the resources, by the
// full type name of T as its path, and calls OnInitialize() once. A missing asset throws to the caller
// (std::logic_error) and the next access tries again.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Statics.h"
#include "engine/resources/Resources.h"

namespace Zeltor::Common {

template <typename T>
class SingletonScriptableObject {
 public:
  // The asset, loaded on first access; throws std::logic_error when there is none at T::TypeName().
  virtual ~SingletonScriptableObject() = default;

  static T& Instance() {
    auto& s = slot();
    if (!s) {
      auto loaded = engine::Resources::Load<T>(T::TypeName());
      if (!loaded) {
        engine::Resources::Unload(T::TypeName());  // forget the failure: the next access tries again
        throw std::logic_error("SingletonScriptableObject: no asset at '" + T::TypeName() + "'");
      }
      // Resources hand out shared read-only assets; the singleton owns its own mutable copy.
      s = std::make_shared<T>(*loaded);
      // Through the base: T may keep its override protected.
      static_cast<SingletonScriptableObject&>(*s).OnInitialize();
    }
    return *s;
  }
  [[nodiscard]] static bool HasInstance() { return slot() != nullptr; }

 protected:
  virtual void OnInitialize() {}

 private:
  static std::shared_ptr<T>& slot() {
    static std::shared_ptr<T> instance;
    static const bool registered = (engine::Statics::OnReset([] { instance.reset(); }), true);
    (void)registered;
    return instance;
  }
};

}  // namespace Zeltor::Common
