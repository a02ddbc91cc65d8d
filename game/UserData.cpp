#include "game/UserData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <stdexcept>

#include "engine/core/JsonLimited.h"

namespace {

using Json = nlohmann::ordered_json;

// A member of the stored document that cannot be used as it stands.
struct Unreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Wrong(const std::string& where, const std::string& what) {
  throw Unreadable(where + " " + what);
}

// An integer member clamped to 32 bits (noted); an integral float (1e12, 3.0) counts as an integer.
int32_t ClampedInt(const Json& v, const std::string& where, UserDataIssues* issues) {
  const auto clamp = [&](int32_t to) {
    if (issues)
      issues->adjusted.push_back(where + " = " + v.dump() + " is beyond 32 bits; " + std::to_string(to) +
                                 " is used");
    return to;
  };
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    return u > static_cast<uint64_t>(INT32_MAX) ? clamp(INT32_MAX) : static_cast<int32_t>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<int64_t>();
    return i > INT32_MAX ? clamp(INT32_MAX) : (i < INT32_MIN ? clamp(INT32_MIN) : static_cast<int32_t>(i));
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) Wrong(where, "must be an integer, not " + v.dump());
    if (d > static_cast<double>(INT32_MAX)) return clamp(INT32_MAX);
    if (d < static_cast<double>(INT32_MIN)) return clamp(INT32_MIN);
    return static_cast<int32_t>(d);
  }
  Wrong(where, std::string("must be an integer, not ") + v.type_name());
}

// The object under `name`, or nullptr when absent or null; throws when it is something else.
const Json* ObjectMember(const Json& parent, const char* name, const std::string& where) {
  const auto it = parent.find(name);
  if (it == parent.end() || it->is_null()) return nullptr;
  if (!it->is_object()) Wrong(where, std::string("must be an object, not ") + it->type_name());
  return &*it;
}

// Runs read(); a member it cannot read is noted and left out, so the rest of the progress stays.
template <typename F>
void Salvage(UserDataIssues* issues, F&& read) {
  try {
    read();
  } catch (const Unreadable& e) {
    if (!issues) throw;
    issues->dropped.push_back(e.what());
  }
}

SaveInfo ReadSaveInfo(const Json& json, const std::string& where, UserDataIssues* issues) {
  SaveInfo info;
  if (json.is_null()) return info;
  if (!json.is_object()) Wrong(where, std::string("must be an object, not ") + json.type_name());
  if (const Json* parts = ObjectMember(json, "detailSave", where + ".detailSave")) {
    for (auto it = parts->begin(); it != parts->end(); ++it) {
      const std::string& part = it.key();
      const Json& pos = it.value();
      const std::string at = where + ".detailSave." + part;
      if (pos.is_null()) {
        info.detailSave[part] = engine::Vector2::zero();
        continue;
      }
      Salvage(issues, [&] {
        try {
          info.detailSave[part] = ReadVector2(pos);
        } catch (const std::runtime_error& e) {
          Wrong(at, e.what());
        }
      });
    }
  }
  return info;
}

// As ParseJsonLimited, noting each member name given twice in one object (the reader keeps the last).
Json ParseNotingRepeats(std::string_view text, std::vector<std::string>& repeated) {
  size_t at = 0;
  if (!engine::JsonDepthWithin(text, engine::kJsonMaxDepth, &at))
    throw Json::parse_error::create(
        101, at + 1, "nesting deeper than " + std::to_string(engine::kJsonMaxDepth) + " levels", nullptr);
  std::vector<std::set<std::string>> names;  // one per open object or array
  return Json::parse(text, [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        names.emplace_back();
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!names.empty()) names.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!names.empty() && parsed.is_string() && !names.back().insert(parsed.get<std::string>()).second &&
            std::find(repeated.begin(), repeated.end(), parsed.get<std::string>()) == repeated.end())
          repeated.push_back(parsed.get<std::string>());
        break;
      default:
        break;
    }
    return true;
  });
}

}  // namespace

UserData ReadUserData(std::string_view text, UserDataIssues* issues) {
  Json json;
  try {
    json = issues ? ParseNotingRepeats(text, issues->repeated) : engine::ParseJsonLimited<Json>(text);
  } catch (const Json::exception& e) {  // parse_error, and out_of_range for a number like 1e400
    throw std::runtime_error(std::string("not JSON: ") + e.what());
  }
  if (!json.is_object())
    throw std::runtime_error(std::string("the document must be an object, not ") + json.type_name());

  UserData data;
  if (const auto it = json.find("version"); it != json.end() && !it->is_null())
    Salvage(issues, [&] { data.version = ClampedInt(*it, "version", issues); });
  Salvage(issues, [&] {
    if (const Json* own = ObjectMember(json, "Own", "Own")) {
      for (auto it = own->begin(); it != own->end(); ++it)
        Salvage(issues, [&] { data.Own[it.key()] = ClampedInt(it.value(), "Own." + it.key(), issues); });
    }
  });
  Salvage(issues, [&] {
    if (const Json* stages = ObjectMember(json, "StageSaveInfo", "StageSaveInfo")) {
      for (auto it = stages->begin(); it != stages->end(); ++it)
        Salvage(issues, [&] {
          data.StageSaveInfo[it.key()] = ReadSaveInfo(it.value(), "StageSaveInfo." + it.key(), issues);
        });
    }
  });
  return data;
}
