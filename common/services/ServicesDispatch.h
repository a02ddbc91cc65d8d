// A registry of named callback services by service type and name (names compared exactly). Lives for
// the run; RemoveAll() (and a process-state reset) is the only clearing. Main thread only.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "common/services/BaseService.h"

namespace Zeltor::Common {

class ServicesDispatch {
  template <typename T>
  static constexpr bool IsService = std::is_base_of_v<BaseService<T>, T>&& std::is_default_constructible_v<T>;

 public:
  // Appends action to the service `name` of type T, creating the service when missing.
  template <typename T>
  static CallbackDisposable Add(const std::string& name, typename BaseService<T>::Action action) {
    return FindOrCreate<T>(name).Add(std::move(action));
  }
  // Replaces the service's callbacks by action alone, creating the service when missing.
  template <typename T>
  static CallbackDisposable Override(const std::string& name, typename BaseService<T>::Action action) {
    return FindOrCreate<T>(name).Override(std::move(action));
  }
  // The service's Execute(); nothing (and nothing created) when there is no such service.
  template <typename T>
  static void Execute(const std::string& name) {
    if (auto s = Find<T>(name)) s->Execute();
  }
  // The service's Execute(t); nothing when there is no such service.
  template <typename T>
  static void Execute(const std::string& name, T& t) {
    if (auto s = Find<T>(name)) s->Execute(t);
  }
  // Execute, then Remove.
  template <typename T>
  static void ExecuteAndRemove(const std::string& name) {
    Execute<T>(name);
    Remove<T>(name);
  }
  template <typename T>
  static void ExecuteAndRemove(const std::string& name, T& t) {
    Execute<T>(name, t);
    Remove<T>(name);
  }
  // Removes the service with its callbacks; the type's map stays, possibly empty.
  template <typename T>
  static void Remove(const std::string& name) {
    auto it = services().find(typeid(T));
    if (it != services().end()) it->second.erase(name);  // the type's map stays, possibly empty
  }
  template <typename T>
  static bool HasService(const std::string& name) {
    return Find<T>(name) != nullptr;
  }
  // Forgets every service of every type.
  static void RemoveAll() { services().clear(); }

 private:
  using ByName = std::unordered_map<std::string, std::shared_ptr<BaseService<>>>;
  static std::unordered_map<std::type_index, ByName>& services();

  template <typename T>
  static std::shared_ptr<T> Find(const std::string& name) {
    static_assert(IsService<T>, "a service type T derives from BaseService<T> and is default-constructible");
    auto it = services().find(typeid(T));
    if (it == services().end()) return nullptr;
    auto s = it->second.find(name);
    return s == it->second.end() ? nullptr : std::static_pointer_cast<T>(s->second);
  }
  template <typename T>
  static T& FindOrCreate(const std::string& name) {
    if (auto s = Find<T>(name)) return *s;
    auto created = std::make_shared<T>();
    services()[typeid(T)][name] = created;
    return *created;
  }
};

}  // namespace Zeltor::Common
