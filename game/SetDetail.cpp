/*
 * Decodes a stage asset from JSON one member at a time and registers that loader with the
 * resources. The readers go through Member, so an absent or null value leaves its field untouched,
 * while a wrong type throws an error that names the member. Lists that are present replace the old
 * contents as a whole. Repeated part names are checked last and only logged, so such an asset
 * still loads.
 */
#include "game/SetDetail.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "common/services/JsonContract.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"

namespace game {
using Zeltor::Common::ReadVector2;

namespace {

using Json = nlohmann::ordered_json;

// The member `name` of `json`, or nullptr when it is absent or null (the field keeps its default).
const Json* Member(const Json& json, const char* name) {
  // The result points into `json`, so it is valid only as long as that document is alive and
  // unchanged.
  const auto it = json.find(name);
  return it == json.end() || it->is_null() ? nullptr : &*it;
}

// `where` is a ready-made prefix with its own separator, which gives messages such as "details[2]:
// member 'orderLayer' must be an integer, not string".
[[noreturn]] void Fail(const std::string& where, const char* name, const char* expected, const Json& got) {
  throw std::runtime_error(where + "member '" + name + "' must be " + expected + ", not " + got.type_name());
}

void ReadString(const Json& json, const char* name, std::string& out, const std::string& where) {
  if (const Json* m = Member(json, name)) {
    if (!m->is_string()) Fail(where, name, "a string", *m);
    out = m->get<std::string>();
  }
}

template <typename T>
void ReadPath(const Json& json, const char* name, AssetRef<T>& out, const std::string& where) {
  ReadString(json, name, out.path, where);
}

void ReadBool(const Json& json, const char* name, bool& out, const std::string& where) {
  if (const Json* m = Member(json, name)) {
    if (!m->is_boolean()) Fail(where, name, "true or false", *m);
    out = m->get<bool>();
  }
}

void ReadFloat(const Json& json, const char* name, float& out, const std::string& where) {
  if (const Json* m = Member(json, name)) {
    if (!m->is_number()) Fail(where, name, "a number", *m);
    try {
      // The shared reader does not know the member's name, so its error is caught and thrown again
      // with the name in front. The qualification is needed because the function here has the same
      // name.
      out = Zeltor::Common::ReadFloat(*m);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(where + "member '" + name + "' " + e.what());
    }
  }
}

// Accepts only values stored as integers, so 3.0 is refused, and checks the range before
// narrowing.
void ReadInt(const Json& json, const char* name, int32_t& out, const std::string& where) {
  if (const Json* m = Member(json, name)) {
    if (!m->is_number_integer()) Fail(where, name, "an integer", *m);
    // Unsigned values are compared as unsigned: 18446744073709551615 read as int64_t would become
    // -1 and pass the range test. 2147483648 is refused, being one above INT32_MAX.
    const bool fits = m->is_number_unsigned()
                          ? m->get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                          : m->get<int64_t>() >= INT32_MIN && m->get<int64_t>() <= INT32_MAX;
    if (!fits) throw std::runtime_error(where + "member '" + name + "' is out of range");
    out = m->get<int32_t>();
  }
}

void RequireObject(const Json& json, const std::string& what) {
  if (!json.is_object()) throw std::runtime_error(what + " must be a JSON object, not " + json.type_name());
}

void ReadFaceDetail(const Json& json, FaceDetail& detail, const std::string& where) {
  if (!json.is_object())
    throw std::runtime_error(where + "a face part must be a JSON object, not " + json.type_name());
  ReadString(json, "d_name", detail.d_name, where);
  ReadPath(json, "spr", detail.spr, where);
  if (const Json* pos = Member(json, "pos")) {
    try {
      detail.pos = ReadVector2(*pos);
    } catch (const std::exception& e) {
      // Whatever exception type the vector reader throws, callers get a std::runtime_error that
      // names the member.
      throw std::runtime_error(where + "member 'pos': " + e.what());
    }
  }
  ReadInt(json, "orderLayer", detail.orderLayer, where);
}

}  // namespace

// A part decoded on its own has no index to report, hence the empty prefix.
void from_json(const Json& json, FaceDetail& detail) { ReadFaceDetail(json, detail, ""); }

void from_json(const Json& json, SetDetail& detail) {
  RequireObject(json, "a stage asset");
  const std::string where;
  ReadString(json, "faceName", detail.faceName, where);
  ReadPath(json, "emptyFace", detail.emptyFace, where);
  // Progress keys and saved layouts are keyed by it: an asset without one is unusable.
  if (!Member(json, "faceId")) throw std::runtime_error("member 'faceId' is missing");
  // A null id has already failed above, because Member treats null as absent; what remains to
  // catch here is a wrong type.
  ReadString(json, "faceId", detail.faceId, where);
  ReadFloat(json, "fallSpeed", detail.fallSpeed, where);
  ReadBool(json, "rewardFace", detail.rewardFace, where);
  ReadBool(json, "hotFace", detail.hotFace, where);
  ReadBool(json, "newFace", detail.newFace, where);
  ReadPath(json, "gameplayAnim", detail.gameplayAnim, where);
  ReadPath(json, "uiAnim", detail.uiAnim, where);
  if (const Json* info = Member(json, "animInfo")) {
    if (!info->is_object()) Fail(where, "animInfo", "an object of state names to seconds", *info);
    detail.animInfo.clear();
    for (const auto& [state, seconds] : info->items()) {
      // The negated comparison also refuses NaN, for which every ordered comparison is false. A
      // value such as 1e39 is finite as a double but too large for a float, so it is refused
      // before the conversion.
      if (!seconds.is_number() || !(std::fabs(seconds.get<double>()) <= FLT_MAX))
        throw std::runtime_error("member 'animInfo': state '" + engine::Log::Shown(state, 60) +
                                 "' must be a number of seconds");
      detail.animInfo.emplace_back(state, seconds.get<float>());
    }
  }
  if (const Json* parts = Member(json, "details")) {
    if (!parts->is_array()) Fail(where, "details", "an array of face parts", *parts);
    // Cleared first, so decoding into an object that already holds parts does not append to them.
    detail.details.clear();
    detail.details.reserve(parts->size());
    for (size_t i = 0; i < parts->size(); ++i) {
      FaceDetail part;
      // The index goes into the prefix, so an error in one part can be found in a long list.
      ReadFaceDetail((*parts)[i], part, "details[" + std::to_string(i) + "]: ");
      detail.details.push_back(std::move(part));
    }
  }
  // The saved layout keeps one position per part name, so a repeated name shows one part at another's place.
  for (size_t i = 0; i < detail.details.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (detail.details[k].d_name == detail.details[i].d_name) {
        // Each repeat is reported once, against the earliest use: a name at 0, 3 and 5 gives the
        // pairs 0 and 3, then 0 and 5.
        engine::Log::Warningf(
            "SetDetail '{}': the part name '{}' is used twice (details[{}] and [{}]); its won "
            "layout keeps one of them",
            engine::Log::Shown(detail.faceId, 60), engine::Log::Shown(detail.details[i].d_name, 60), k, i);
        break;
      }
}

// The initialiser of a function-local static runs once, even when first calls coincide, so later
// calls register nothing.
void SetDetail::RegisterAsset() {
  static const bool registered = [] {
    engine::Resources::RegisterJsonAsset<SetDetail>();
    return true;
  }();
  (void)registered;
}

}  // namespace game
