// Building the analytics managers from their templates: a component is added to an inactive object,
// configured from the template's JSON asset, and only then woken, so that its Awake sees its settings as
// a scene object's would. A setting of the wrong type is reported and keeps its default.
// Depends on: engine/core (GameObject), engine/log, nlohmann-json.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"

namespace Brevant::FirebaseManagerNS {

// Adds T to `go` with `configure(T&)` run before its Awake.
template <typename T, typename Configure>
T* AddConfigured(engine::GameObject* go, Configure&& configure) {
  const bool wasActive = go->activeSelf();
  go->SetActive(false);
  T* c = go->AddComponent<T>();
  configure(*c);
  go->SetActive(wasActive);
  return c;
}

// Reads the members of a template's configuration (nullptr: no asset, every setting keeps its default).
class ConfigReader {
 public:
  ConfigReader(const nlohmann::ordered_json* config, std::string templateName);
  void Bool(const char* key, bool& out);
  void String(const char* key, std::string& out);
  void Int(const char* key, int& out);
  void Float(const char* key, float& out);
  void StringList(const char* key, std::vector<std::string>& out);
  // An enumeration given by name (or by its number): `names[i]` is the name of value i.
  void Enum(const char* key, int& out, const std::vector<std::string>& names);
  // The member, or nullptr.
  [[nodiscard]] const nlohmann::ordered_json* Member(const char* key) const;

 private:
  void Wrong(const char* key, const char* expected) const;
  const nlohmann::ordered_json* _config;
  std::string _name;
};

}  // namespace Brevant::FirebaseManagerNS
