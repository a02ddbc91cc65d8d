// Templates ("prefabs"): named builder functions that create a configured object, such as "AudioManager".
// A template is configured by the JSON asset of the same name when one exists. The registry is code, not
// state: it survives Statics resets.
// Depends on: engine/resources (the JSON asset), engine/log; GameObject only by declaration.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class GameObject;

class Templates {
 public:
  // Creates the object; `config` is the template's JSON asset or nullptr when there is none (or it is
  // broken).
  using Builder = std::function<GameObject*(const nlohmann::ordered_json* config)>;

  // Registers (or replaces) a template; safe from static initialisers.
  static void Register(const std::string& name, Builder builder);
  // Whether a template of this name is registered (check first to log your own line for a missing one).
  static bool Has(const std::string& name);
  // Builds the template; an unknown name or a throwing builder logs an error and yields nullptr.
  static GameObject* Instantiate(const std::string& name);
};

}  // namespace engine
