/*
 * Supplies the non-template half of the contract writer, meaning default member naming, float
 * output and the choice of resolver, and reads vectors back. Both vector readers require an object
 * first, then pass each coordinate that is present through ReadFloat, so bad input surfaces as
 * std::runtime_error. Non-finite floats are written as null, which a vector reads back as 0.
 */
#include "common/services/JsonContract.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/Compat.h"

namespace Zeltor::Common {

JsonProperty JsonMemberResolver::CreateProperty(const JsonMemberInfo& member) const {
  return {std::string(member.name), false};
}

nlohmann::ordered_json FloatToJson(float value) {
  if (!std::isfinite(value)) return nullptr;
  // The shortest text that reads back as this float, read as a double: 0.6f is written "0.6", not
  // "0.6000000238418579".
  char buffer[32];
  // The end passed is one byte short, leaving room for the terminator that strtod needs.
  const auto result = engine::ToChars(buffer, buffer + sizeof buffer - 1, value);
  *result.ptr = '\0';
  return std::strtod(buffer, nullptr);
}

// _settings is declared before _resolver, so it is already filled when the resolver is picked from
// it.
JsonContractWriter::JsonContractWriter(JsonSerializerSettings settings)
    : _settings(std::move(settings)),
      _resolver(_settings.ContractResolver ? _settings.ContractResolver
                                           : std::make_shared<const JsonMemberResolver>()) {}

float ReadFloat(const nlohmann::ordered_json& json) {
  if (!json.is_number()) throw std::runtime_error(std::string("must be a number, not ") + json.type_name());
  const double d = json.get<double>();
  // Must run before the cast. 1e39 fits a double but exceeds the float maximum of about 3.4e38, so
  // it throws; the negated <= also rejects NaN.
  if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
    throw std::runtime_error("must be a number within the 32-bit float range, not " + json.dump());
  return static_cast<float>(d);
}

namespace {

float Coordinate(const nlohmann::ordered_json& json, const char* name) {
  const auto it = json.find(name);
  if (it == json.end() || it->is_null()) return 0.f;
  if (!it->is_number()) throw std::runtime_error(std::string("vector member '") + name + "' is not a number");
  try {
    return ReadFloat(*it);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("vector member '") + name + "' " + e.what());
  }
}

void RequireObject(const nlohmann::ordered_json& json) {
  if (!json.is_object())
    throw std::runtime_error(std::string("a vector must be an object, not ") + json.type_name());
}

}  // namespace

engine::Vector2 ReadVector2(const nlohmann::ordered_json& json) {
  RequireObject(json);
  return {Coordinate(json, "x"), Coordinate(json, "y")};
}

engine::Vector3 ReadVector3(const nlohmann::ordered_json& json) {
  RequireObject(json);
  return {Coordinate(json, "x"), Coordinate(json, "y"), Coordinate(json, "z")};
}

engine::Vector2 Normalized(engine::Vector2 v) {
  const float m = v.magnitude();
  // (3, 4) has magnitude 5 and gives (0.6, 0.8); the threshold keeps a zero vector from being
  // divided by 0.
  return m > 1e-5f ? v / m : engine::Vector2::zero();
}

engine::Vector3 Normalized(engine::Vector3 v) {
  const float m = v.magnitude();
  return m > 1e-5f ? v / m : engine::Vector3::zero();
}

}  // namespace Zeltor::Common
