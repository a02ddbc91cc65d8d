/*
 * Copies settings from a template's JSON object into variables that already hold their defaults.
 * Each typed reader looks its key up through Member, writes the output only when the value has the
 * right type, and otherwise logs through Wrong and leaves the default standing.
 */
#include "analytics/Configure.h"

#include "engine/log/Log.h"

namespace Brevant::FirebaseManagerNS {

// Keeps the pointer without copying the JSON, so the configuration must outlive the reader. A
// non-object is logged once here and then treated as absent.
ConfigReader::ConfigReader(const nlohmann::ordered_json* config, std::string templateName)
    : _config(config && config->is_object() ? config : nullptr), _name(std::move(templateName)) {
  if (config && !config->is_object())
    engine::Log::Errorf("template '{}': its configuration must be a JSON object; using the defaults", _name);
}

// An absent key gives nullptr and stays silent, but an explicit JSON null gives a valid pointer,
// fails the type tests and is logged.
const nlohmann::ordered_json* ConfigReader::Member(const char* key) const {
  if (!_config) return nullptr;
  auto it = _config->find(key);
  return it == _config->end() ? nullptr : &*it;
}

void ConfigReader::Wrong(const char* key, const char* expected) const {
  engine::Log::Errorf("template '{}': setting '{}' must be {}; keeping the default", _name, key, expected);
}

void ConfigReader::Bool(const char* key, bool& out) {
  if (auto* j = Member(key)) {
    if (j->is_boolean())
      out = j->get<bool>();
    else
      Wrong(key, "true or false");
  }
}

void ConfigReader::String(const char* key, std::string& out) {
  if (auto* j = Member(key)) {
    if (j->is_string())
      out = j->get<std::string>();
    else
      Wrong(key, "a string");
  }
}

void ConfigReader::Int(const char* key, int& out) {
  if (auto* j = Member(key)) {
    if (j->is_number_integer() && j->get<int64_t>() >= INT32_MIN && j->get<int64_t>() <= INT32_MAX)
      out = static_cast<int>(j->get<int64_t>());
    else
      Wrong(key, "a 32-bit integer");
  }
}

void ConfigReader::Float(const char* key, float& out) {
  if (auto* j = Member(key)) {
    // Integers pass as well, so 2 is read as 2.0.
    if (j->is_number())
      out = j->get<float>();
    else
      Wrong(key, "a number");
  }
}

void ConfigReader::StringList(const char* key, std::vector<std::string>& out) {
  if (auto* j = Member(key)) {
    if (!j->is_array()) return Wrong(key, "a list of strings");
    // Filled aside so that a non-string element part-way leaves the default list whole. An empty
    // array is valid and replaces the default with an empty list.
    std::vector<std::string> list;
    for (auto& e : *j) {
      if (!e.is_string()) return Wrong(key, "a list of strings");
      list.push_back(e.get<std::string>());
    }
    out = std::move(list);
  }
}

// Names match exactly, including case. With three names the numbers 0 to 2 are accepted; 3 or an
// unknown name reaches the error below, which lists the choices.
void ConfigReader::Enum(const char* key, int& out, const std::vector<std::string>& names) {
  auto* j = Member(key);
  if (!j) return;
  if (j->is_string()) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == j->get<std::string>()) {
        out = static_cast<int>(i);
        return;
      }
  } else if (j->is_number_integer() && j->get<int64_t>() >= 0 &&
             j->get<int64_t>() < static_cast<int64_t>(names.size())) {
    out = static_cast<int>(j->get<int64_t>());
    return;
  }
  std::string expected = "one of";
  for (auto& n : names) expected += " " + n;
  Wrong(key, expected.c_str());
}

}  // namespace Brevant::FirebaseManagerNS
