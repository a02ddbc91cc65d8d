/*
 * Loads animator controllers from JSON and samples their tracks. FromFile reads the bytes and
 * hands them to FromJson, which parses state by state and track by track through the local
 * helpers. A helper that meets bad input throws a ParseError; FromJson turns it into one log line
 * and nullptr, so a half-filled controller never reaches a caller. The key order checked during
 * loading is what AnimTrack::Evaluate relies on later.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/FileBytes.h"
#include "engine/core/JsonLimited.h"
#include "engine/core/Math.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

constexpr std::array<std::pair<std::string_view, AnimProperty>, 4> kProperties = {{
    {"position", AnimProperty::Position},
    {"scale", AnimProperty::Scale},
    {"rotation", AnimProperty::Rotation},
    {"alpha", AnimProperty::Alpha},
}};

// Scans in table order and returns a copy of the value. An unknown name gives nullopt, which lets
// the caller build an error that quotes the name.
template <typename T, size_t N>
std::optional<T> Lookup(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view name) {
  for (auto& [n, v] : table)
    if (n == name) return v;
  return std::nullopt;
}

// Carries the finished message, including where in the controller the problem lies. It does not
// derive from std::exception, so FromJson needs a separate catch for it.
struct ParseError {
  std::string what;
};

using Json = nlohmann::ordered_json;

float Number(const Json& j, const std::string& where) {
  if (!j.is_number()) throw ParseError{where + " is not a number"};
  // Finiteness is tested after narrowing to float, since a number such as 1e300 fits a double but
  // not a float.
  const float f = j.get<float>();
  if (!std::isfinite(f)) throw ParseError{where + " is not a finite number"};
  return f;
}

AnimTrack ParseTrack(const Json& j, const std::string& where) {
  if (!j.is_object()) throw ParseError{where + " is not an object"};
  AnimTrack track;
  if (j.contains("path")) {
    if (!j["path"].is_string()) throw ParseError{where + ": \"path\" is not text"};
    track.path = j["path"].get<std::string>();
  }
  if (!j.contains("property") || !j["property"].is_string()) throw ParseError{where + ": no \"property\""};
  const std::string property = j["property"].get<std::string>();
  const auto p = Lookup(kProperties, property);
  if (!p) throw ParseError{where + ": unknown property '" + property + "'"};
  track.property = *p;
  if (j.contains("ease")) {
    // A value that is not text becomes "?", because get<std::string>() on it would throw the JSON
    // library's own error, without the track's location.
    const std::string ease = j["ease"].is_string() ? j["ease"].get<std::string>() : std::string("?");
    const auto e = ParseEase(ease);
    if (!e) throw ParseError{where + ": unknown ease '" + ease + "'"};
    track.ease = *e;
  }
  if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
    throw ParseError{where + ": no keys"};
  // Number of components a key must supply: [x, y] for position and scale, one for rotation and
  // alpha.
  const size_t width =
      track.property == AnimProperty::Position || track.property == AnimProperty::Scale ? 2 : 1;
  for (size_t i = 0; i < j["keys"].size(); ++i) {
    const Json& k = j["keys"][i];
    const std::string kw = where + ", key " + std::to_string(i);
    if (!k.is_object() || !k.contains("t") || !k.contains("v"))
      throw ParseError{kw + " needs \"t\" and \"v\""};
    AnimKey key;
    key.t = Number(k["t"], kw + " time");
    if (key.t < 0) throw ParseError{kw + " has a negative time"};
    const Json& v = k["v"];
    // One-component properties accept a bare number as well as a list of one, so 90 and [90] load
    // alike. v[1] then keeps its initial 0.
    if (v.is_number() && width == 1) {
      key.v[0] = Number(v, kw + " value");
    } else {
      if (!v.is_array() || v.size() != width)
        throw ParseError{kw + " needs " + std::to_string(width) + (width == 1 ? " value" : " values") +
                         " for " + property};
      for (size_t c = 0; c < width; ++c) key.v[c] = Number(v[c], kw + " value");
    }
    // Equal times are allowed and make a jump: with keys at 0, 1, 1 and 2, time 1 gives the second
    // key's value and any later time starts from the third.
    if (!track.keys.empty() && key.t < track.keys.back().t)
      throw ParseError{kw + " is earlier than the key before it"};
    track.keys.push_back(key);
  }
  return track;
}

AnimState ParseState(const std::string& name, const Json& j) {
  const std::string where = "state '" + name + "'";
  if (!j.is_object()) throw ParseError{where + " is not an object"};
  AnimState state;
  state.name = name;
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) throw ParseError{where + ": \"loop\" is not true or false"};
    state.loop = j["loop"].get<bool>();
  }
  if (j.contains("tracks")) {
    if (!j["tracks"].is_array()) throw ParseError{where + ": \"tracks\" is not a list"};
    for (size_t i = 0; i < j["tracks"].size(); ++i)
      state.tracks.push_back(ParseTrack(j["tracks"][i], where + ", track " + std::to_string(i)));
  }
  // The latest key over all tracks sets the length. keys.back() is valid because ParseTrack
  // refuses a track without keys; a state without tracks gets length 0.
  float last = 0;
  for (auto& t : state.tracks) last = std::max(last, t.keys.back().t);
  state.length = last;
  if (j.contains("length")) {
    // An explicit length replaces the derived one and may be shorter or longer than the last key's
    // time.
    state.length = Number(j["length"], where + " length");
    if (state.length < 0) throw ParseError{where + " has a negative length"};
  }
  return state;
}

}  // namespace

std::array<float, 2> AnimTrack::Evaluate(float t) const {
  if (keys.empty()) return {};
  // These two tests also bound the search below: past them t lies strictly between the first and
  // last key, so the loop stops at the last key at the latest. A single key is fully handled here.
  if (t <= keys.front().t) return keys.front().v;
  if (t >= keys.back().t) return keys.back().v;
  size_t i = 1;
  while (keys[i].t < t) ++i;  // keys[i - 1].t < t <= keys[i].t
  const AnimKey& a = keys[i - 1];
  const AnimKey& b = keys[i];
  const float span = b.t - a.t;
  // With keys at 1 and 3 holding 10 and 20, a linear ease at t = 1.5 gives f = 0.5 / 2 = 0.25 and
  // the value 12.5.
  const float f = span > 0 ? engine::Evaluate(ease, (t - a.t) / span) : 1.f;
  return {a.v[0] + (b.v[0] - a.v[0]) * f, a.v[1] + (b.v[1] - a.v[1]) * f};
}

// The pointer refers into _states, so it is valid only while the controller lives; whoever keeps
// it must keep the controller too.
const AnimState* AnimatorController::FindState(std::string_view name) const {
  for (auto& s : _states)
    if (s.name == name) return &s;
  return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string_view text, std::string name) {
  // Depth is measured on the raw text before a tree is built. Text that is too deep gets a
  // discarded placeholder, and the parse call reports bad syntax the same way instead of throwing.
  const bool shallow = JsonDepthWithin(text);
  const Json j = shallow ? Json::parse(text, nullptr, false) : Json(Json::value_t::discarded);
  try {
    // Has to come before the is_discarded() test, which would report the placeholder as invalid
    // JSON.
    if (!shallow) throw ParseError{"nested deeper than " + std::to_string(kJsonMaxDepth) + " levels"};
    if (j.is_discarded()) throw ParseError{"not valid JSON"};
    if (!j.is_object()) throw ParseError{"not a JSON object"};
    if (!j.contains("states") || !j["states"].is_object() || j["states"].empty())
      throw ParseError{"no states"};
    auto c = std::make_shared<AnimatorController>();
    c->_name = name;
    for (auto& [stateName, state] : j["states"].items()) c->_states.push_back(ParseState(stateName, state));
    // ordered_json keeps the file's order, so front() is the first state written there. The list
    // was checked to be non-empty above.
    c->_default = c->_states.front().name;
    if (j.contains("default")) {
      if (!j["default"].is_string()) throw ParseError{"\"default\" is not text"};
      c->_default = j["default"].get<std::string>();
      // Looked up after all states are parsed, so the default may name any of them, and a returned
      // controller's default state exists.
      if (!c->FindState(c->_default))
        throw ParseError{"the default state '" + c->_default + "' does not exist"};
    }
    return c;
  } catch (const ParseError& e) {
    Log::Errorf("animator controller '{}': {}", name, e.what);
  } catch (const std::exception& e) {
    Log::Errorf("animator controller '{}': {}", name, e.what());
  }
  return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::FromFile(const std::filesystem::path& path) {
  const auto text = ReadFileBytes(path);
  if (!text) {
    Log::Errorf("animator controller '{}': cannot read {}", path.stem().string(), path.string());
    return nullptr;
  }
  return FromJson(*text, path.stem().string());
}

}  // namespace engine
