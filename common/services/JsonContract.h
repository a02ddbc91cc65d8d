// JSON writing by member contracts, the writer the member filter of IgnoreSpecifiedPropertiesResolver
// plugs into.
//
// A type opts in by specialising JsonContract<T> with `static void Describe(JsonMembers<T>&)`, listing its
// members in order, computed ones included (the engine's vectors list `magnitude`, `sqrMagnitude` and
// `normalized` next to `x` and `y`, as they expose them). JsonContractWriter writes such a value member by
// member, asking its resolver how each member is written (under which name, or not at all), and treats a
// member whose value repeats an object that is being written (a reference loop) as its settings say.
// A type with a JsonConverter<T> is written by it instead. Maps with string keys become objects, other
// ranges arrays, anything else goes through nlohmann's own conversion; floats are written in their
// shortest round-trip form (0.6f as 0.6), non-finite ones as null.
//
// Reading is not filtered: read with nlohmann directly; ReadVector2/ReadVector3 read the vectors' form.
// Depends on: nlohmann-json, engine/core/Math.h.
#pragma once
#include <concepts>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Math.h"

namespace Zeltor::Common {

// What the resolver is told about one member.
struct JsonMemberInfo {
  std::string_view name;      // the member's name in its contract
  std::string_view typeName;  // the declaring type, as the contract names it (may be empty)
};

// How one member is written.
struct JsonProperty {
  std::string PropertyName;  // JSON member name
  bool Ignored = false;      // never written
};

// Builds the description of each member; the default writes every member under its own name.
class JsonMemberResolver {
 public:
  virtual ~JsonMemberResolver() = default;
  [[nodiscard]] virtual JsonProperty CreateProperty(const JsonMemberInfo& member) const;
};

enum class ReferenceLoopHandling {
  Error,      // a repeated object fails the write (JsonWriteError)
  Ignore,     // the member holding it is left out
  Serialize,  // written again (up to maxDepth)
};

struct JsonSerializerSettings {
  std::shared_ptr<const JsonMemberResolver> ContractResolver;  // null: JsonMemberResolver
  ReferenceLoopHandling referenceLoopHandling = ReferenceLoopHandling::Error;
  int maxDepth = 64;  // contract values nested deeper fail the write
  int indent = -1;    // Serialize's indent; -1 = compact
};

class JsonWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonContractWriter;

// The member list of T, filled by JsonContract<T>::Describe.
template <typename T>
class JsonMembers {
 public:
  struct Member {
    std::string name;
    std::function<std::optional<nlohmann::ordered_json>(const T&, JsonContractWriter&)> write;
  };
  explicit JsonMembers(std::string_view typeName = {}) : _typeName(typeName) {}
  // A data member.
  template <typename M>
  void Field(std::string_view name, M T::*field);
  // A computed member: getter(const T&) returns its value.
  template <typename F>
  void Property(std::string_view name, F getter);
  [[nodiscard]] const std::vector<Member>& members() const { return _members; }
  [[nodiscard]] std::string_view typeName() const { return _typeName; }

 private:
  std::string _typeName;
  std::vector<Member> _members;
};

// Specialise with `static constexpr std::string_view Name` (optional) and
// `static void Describe(JsonMembers<T>& m)`.
template <typename T>
struct JsonContract {};

template <typename T>
concept HasJsonContract = requires(JsonMembers<T>& m) {
  JsonContract<T>::Describe(m);
};

// A per-type converter, the writer's other hook: specialise with
// `static nlohmann::ordered_json Write(const T&, JsonContractWriter&)` and the writer writes every T through
// it (before a contract or nlohmann's own conversion). The reactive property's converter plugs in here.
template <typename T>
struct JsonConverter {};

template <typename T>
concept HasJsonConverter = requires(const T& value, JsonContractWriter& writer) {
  { JsonConverter<T>::Write(value, writer) } -> std::convertible_to<nlohmann::ordered_json>;
};

namespace json_contract_detail {
template <typename T>
concept StringKeyedMap = requires(const T& t) {
  typename T::key_type;
  typename T::mapped_type;
  requires std::is_convertible_v<const typename T::key_type&, std::string_view>;
  t.begin();
  t.end();
};
template <typename T>
concept ArrayLike = std::ranges::range<T> && !std::is_convertible_v<const T&, std::string_view>;

template <typename T>
std::string_view ContractName() {
  if constexpr (requires { JsonContract<T>::Name; })
    return JsonContract<T>::Name;
  else
    return {};
}
}  // namespace json_contract_detail

// The JSON value of a float in its shortest round-trip text form; null when not finite.
nlohmann::ordered_json FloatToJson(float value);

class JsonContractWriter {
 public:
  explicit JsonContractWriter(JsonSerializerSettings settings = {});

  // The JSON form of value; throws JsonWriteError on a reference loop (Error) or past maxDepth.
  template <typename T>
  nlohmann::ordered_json ToJson(const T& value);
  // ToJson(value) as text, with the settings' indent; invalid UTF-8 in strings is replaced, not thrown.
  template <typename T>
  std::string Serialize(const T& value) {
    return ToJson(value).dump(_settings.indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
  // The JSON of a member value, or nullopt when it is left out as a repeated object.
  template <typename T>
  std::optional<nlohmann::ordered_json> WriteMember(const T& value);

  [[nodiscard]] const JsonSerializerSettings& settings() const { return _settings; }

 private:
  template <typename T>
  static const JsonMembers<T>& MembersOf() {
    static const JsonMembers<T> members = [] {
      JsonMembers<T> m(json_contract_detail::ContractName<T>());
      JsonContract<T>::Describe(m);
      return m;
    }();
    return members;
  }
  struct Frame {
    std::type_index type;
    const void* object;
    bool (*same)(const void*, const void*);
  };
  JsonSerializerSettings _settings;
  std::shared_ptr<const JsonMemberResolver> _resolver;
  std::vector<Frame> _stack;  // contract values being written, outermost first
};

// ---- reading ---------------------------------------------------------------------------------------------

// A JSON number as a 32-bit float; throws std::runtime_error when it is not a number or lies beyond the
// float range (converting such a double is undefined, and would give an infinity at best).
float ReadFloat(const nlohmann::ordered_json& json);
// Reads {"x":..,"y":..}: other members (magnitude, normalized, ...) are ignored and a missing or null
// coordinate reads 0; throws std::runtime_error when json is not an object or a coordinate not a number
// within the float range.
engine::Vector2 ReadVector2(const nlohmann::ordered_json& json);
// The same with "z".
engine::Vector3 ReadVector3(const nlohmann::ordered_json& json);

// ---- the engine's vectors --------------------------------------------------------------------------------

// The unit vector in v's direction, or zero for a vector shorter than 1e-5 (as the engine's vectors do).
engine::Vector2 Normalized(engine::Vector2 v);
engine::Vector3 Normalized(engine::Vector3 v);

template <>
struct JsonContract<engine::Vector2> {
  static constexpr std::string_view Name = "Vector2";
  static void Describe(JsonMembers<engine::Vector2>& m) {
    using V = engine::Vector2;
    m.Field("x", &V::x);
    m.Field("y", &V::y);
    m.Property("normalized", [](const V& v) { return Normalized(v); });
    m.Property("magnitude", [](const V& v) { return v.magnitude(); });
    m.Property("sqrMagnitude", [](const V& v) { return v.sqrMagnitude(); });
  }
};

template <>
struct JsonContract<engine::Vector3> {
  static constexpr std::string_view Name = "Vector3";
  static void Describe(JsonMembers<engine::Vector3>& m) {
    using V = engine::Vector3;
    m.Field("x", &V::x);
    m.Field("y", &V::y);
    m.Field("z", &V::z);
    m.Property("normalized", [](const V& v) { return Normalized(v); });
    m.Property("magnitude", [](const V& v) { return v.magnitude(); });
    m.Property("sqrMagnitude", [](const V& v) { return v.sqrMagnitude(); });
  }
};

// ---- templates -------------------------------------------------------------------------------------------

template <typename T>
template <typename M>
void JsonMembers<T>::Field(std::string_view name, M T::*field) {
  _members.push_back({std::string(name), [field](const T& object, JsonContractWriter& w) {
                        return w.WriteMember(object.*field);
                      }});
}

template <typename T>
template <typename F>
void JsonMembers<T>::Property(std::string_view name, F getter) {
  _members.push_back(
      {std::string(name), [getter = std::move(getter)](const T& object, JsonContractWriter& w) {
         const auto value = getter(object);
         return w.WriteMember(value);
       }});
}

template <typename T>
nlohmann::ordered_json JsonContractWriter::ToJson(const T& value) {
  using json_contract_detail::ArrayLike;
  using json_contract_detail::StringKeyedMap;
  if constexpr (HasJsonConverter<T>) {
    return JsonConverter<T>::Write(value, *this);
  } else if constexpr (HasJsonContract<T>) {
    if (static_cast<int>(_stack.size()) >= _settings.maxDepth)
      throw JsonWriteError("JSON write nested deeper than " + std::to_string(_settings.maxDepth) + " levels");
    const auto& members = MembersOf<T>();
    bool (*same)(const void*, const void*) = nullptr;
    if constexpr (std::equality_comparable<T>)
      same = [](const void* a, const void* b) {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
      };
    _stack.push_back({typeid(T), &value, same});
    struct Pop {
      std::vector<Frame>& s;
      ~Pop() { s.pop_back(); }
    } pop{_stack};
    auto object = nlohmann::ordered_json::object();
    for (const auto& m : members.members()) {
      const JsonProperty p = _resolver->CreateProperty({m.name, members.typeName()});
      if (p.Ignored) continue;
      if (auto j = m.write(value, *this)) object[p.PropertyName] = std::move(*j);
    }
    return object;
  } else if constexpr (std::is_same_v<T, float>) {
    return FloatToJson(value);
  } else if constexpr (StringKeyedMap<T>) {
    auto object = nlohmann::ordered_json::object();
    for (const auto& [key, v] : value)
      if (auto j = WriteMember(v)) object[std::string(std::string_view(key))] = std::move(*j);
    return object;
  } else if constexpr (ArrayLike<T>) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& v : value)
      if (auto j = WriteMember(v)) array.push_back(std::move(*j));
    return array;
  } else {
    return nlohmann::ordered_json(value);
  }
}

template <typename T>
std::optional<nlohmann::ordered_json> JsonContractWriter::WriteMember(const T& value) {
  if constexpr (HasJsonContract<T>) {
    if (_settings.referenceLoopHandling != ReferenceLoopHandling::Serialize) {
      for (const auto& f : _stack) {
        if (f.type != std::type_index(typeid(T))) continue;
        const bool repeated = f.object == &value || (f.same && f.same(f.object, &value));
        if (!repeated) continue;
        if (_settings.referenceLoopHandling == ReferenceLoopHandling::Ignore) return std::nullopt;
        throw JsonWriteError("Self referencing loop detected for a value of type " +
                             std::string(json_contract_detail::ContractName<T>()));
      }
    }
  }
  return ToJson(value);
}

}  // namespace Zeltor::Common
