#include "game/UserData.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include "engine/core/JsonLimited.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void Wrong(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + " " + what);
}

// An integer member clamped to 32 bits; an integral float (1e12, 3.0) counts as an integer.
int32_t ClampedInt(const Json& v, const std::string& where) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    return u > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<int64_t>();
    return i > INT32_MAX ? INT32_MAX : (i < INT32_MIN ? INT32_MIN : static_cast<int32_t>(i));
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) Wrong(where, "must be an integer, not " + v.dump());
    if (d >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (d <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(d);
  }
  Wrong(where, std::string("must be an integer, not ") + v.type_name());
}

// The object under `name`, or nullptr when absent or null; throws when it is something else.
const Json* ObjectMember(const Json& parent, const char* name, const std::string& where) {
  const auto it = parent.find(name);
  if (it == parent.end() || it->is_null()) return nullptr;
  if (!it->is_object()) Wrong(where + "." + name, std::string("must be an object, not ") + it->type_name());
  return &*it;
}

SaveInfo ReadSaveInfo(const Json& json, const std::string& where) {
  SaveInfo info;
  if (json.is_null()) return info;
  if (!json.is_object()) Wrong(where, std::string("must be an object, not ") + json.type_name());
  if (const Json* parts = ObjectMember(json, "detailSave", where)) {
    for (const auto& [part, pos] : parts->items()) {
      const std::string at = where + ".detailSave." + part;
      if (pos.is_null()) {
        info.detailSave[part] = engine::Vector2::zero();
        continue;
      }
      try {
        info.detailSave[part] = ReadVector2(pos);
      } catch (const std::exception& e) {
        Wrong(at, e.what());
      }
    }
  }
  return info;
}

}  // namespace

UserData ReadUserData(std::string_view text) {
  Json json;
  try {
    json = engine::ParseJsonLimited<Json>(text);
  } catch (const Json::exception& e) {  // parse_error, and out_of_range for a number like 1e400
    throw std::runtime_error(std::string("not JSON: ") + e.what());
  }
  if (!json.is_object()) throw std::runtime_error(std::string("the document must be an object, not ") + json.type_name());

  UserData data;
  if (const auto it = json.find("version"); it != json.end() && !it->is_null())
    data.version = ClampedInt(*it, "version");
  if (const Json* own = ObjectMember(json, "Own", "document")) {
    for (const auto& [key, value] : own->items()) data.Own[key] = ClampedInt(value, "Own." + key);
  }
  if (const Json* stages = ObjectMember(json, "StageSaveInfo", "document")) {
    for (const auto& [face, info] : stages->items())
      data.StageSaveInfo[face] = ReadSaveInfo(info, "StageSaveInfo." + face);
  }
  return data;
}
