/*
 * Turns a layout's JSON into a Settings value and the step objects in it. ParseTwindleSettings
 * reads the component's own members and passes each entry of "steps" to ParseTwindleStep, which
 * looks its type name up in one process-wide table of factories and runs the one it finds. For the
 * built-in property steps that is a ReadStep instantiation, which chooses a ValueReader by the
 * step's value type. Readers report bad input by throwing, and ParseTwindleSettings turns this
 * into log lines. Paths are resolved while parsing, so the objects they name must exist under root
 * by then.
 */
#include "common/tween/TwindleJson.h"

#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "common/services/JsonContract.h"
#include "common/tween/TwindleSteps.h"
#include "common/tween/TwindleStepsUi.h"
#include "engine/log/Log.h"

namespace Zeltor::Twindle {
using Common::ReadVector2;
using Common::ReadVector3;

namespace {

using Json = nlohmann::ordered_json;

// Being noreturn lets value-returning readers such as ReadLink end with this call instead of a
// return statement.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

float ReadFloat(const Json& j, const char* what) {
  if (!j.is_number()) Fail(std::string(what) + " must be a number, not " + j.type_name());
  return j.get<float>();
}

// Values of the step types, read from the member of their JSON.
template <typename V>
struct ValueReader;

template <>
struct ValueReader<float> {
  static float Read(const Json& j, engine::GameObject*) { return ReadFloat(j, "the value"); }
};
template <>
struct ValueReader<engine::Vector2> {
  static engine::Vector2 Read(const Json& j, engine::GameObject*) { return ReadVector2(j); }
};
template <>
struct ValueReader<engine::Vector3> {
  static engine::Vector3 Read(const Json& j, engine::GameObject*) { return ReadVector3(j); }
};
template <>
struct ValueReader<engine::Color> {
  static engine::Color Read(const Json& j, engine::GameObject*) {
    if (!j.is_object()) Fail(std::string("a colour must be an object, not ") + j.type_name());
    // Channels not given stay those of white, so {"a": 0.5} is a half-transparent white.
    engine::Color c = engine::Color::white();
    // contains() is also true for an explicit null, which ReadFloat then rejects; Member, used for
    // the members of a step, treats null as missing.
    if (j.contains("r")) c.r = ReadFloat(j["r"], "r");
    if (j.contains("g")) c.g = ReadFloat(j["g"], "g");
    if (j.contains("b")) c.b = ReadFloat(j["b"], "b");
    if (j.contains("a")) c.a = ReadFloat(j["a"], "a");
    return c;
  }
};
template <>
struct ValueReader<Quaternion> {
  static Quaternion Read(const Json& j, engine::GameObject*) {
    if (!j.is_object()) Fail(std::string("a quaternion must be an object, not ") + j.type_name());
    // "euler" wins: x, y, z and w beside it are not read.
    if (j.contains("euler")) return Quaternion::Euler(ReadVector3(j["euler"]));
    Quaternion q;
    q.x = j.contains("x") ? ReadFloat(j["x"], "x") : 0.f;
    q.y = j.contains("y") ? ReadFloat(j["y"], "y") : 0.f;
    q.z = j.contains("z") ? ReadFloat(j["z"], "z") : 0.f;
    // With w defaulting to 1, {} reads as the identity rotation. The four numbers are stored as
    // given, without normalising.
    q.w = j.contains("w") ? ReadFloat(j["w"], "w") : 1.f;
    return q;
  }
};

// Transform kinds come from the object's own transform, other kinds from GetComponent. The cast
// yields nullptr when T is a more special transform than the object has.
template <typename T>
T* TargetOn(engine::GameObject* go) {
  if (!go) return nullptr;
  if constexpr (std::is_base_of_v<engine::Transform, T>)
    return dynamic_cast<T*>(go->transform());
  else
    return go->GetComponent<T>();
}

std::string ReadPath(const Json& j) {
  if (!j.is_string()) Fail(std::string("an object path must be a string, not ") + j.type_name());
  return j.get<std::string>();
}

// Two kinds of failure: a path that is not a string throws, so the step is left out, while a path
// that leads nowhere or to the wrong kind of object only warns and returns nullptr, so the step
// stays in the list without that reference.
template <typename T>
T* ResolveTarget(const Json& j, engine::GameObject* root, const char* member) {
  const std::string path = ReadPath(j);
  engine::GameObject* go = FindRelative(root, path);
  if (!go) {
    engine::Log::Warningf("Twindle: no object at '{}' for '{}'", path, member);
    return nullptr;
  }
  T* target = TargetOn<T>(go);
  if (!target) engine::Log::Warningf("Twindle: the object at '{}' has no target of the step's kind", path);
  return target;
}

template <typename T>
struct ValueReader<TargetRef<T>> {
  static TargetRef<T> Read(const Json& j, engine::GameObject* root) {
    return ResolveTarget<T>(j, root, "value");
  }
};

// The range is checked before the cast, so no value outside the enumeration gets through. Whatever
// matches no branch falls to Fail at the end: 3, "join" in lower case, and also 1.0, which JSON
// stores as a float and not as an integer.
TweenLink ReadLink(const Json& j) {
  if (j.is_number_integer()) {
    const auto v = j.get<int64_t>();
    if (v >= 0 && v <= 2) return static_cast<TweenLink>(v);
  } else if (j.is_string()) {
    const auto s = j.get<std::string>();
    if (s == "Appear") return TweenLink::Appear;
    if (s == "Join") return TweenLink::Join;
    if (s == "Await") return TweenLink::Await;
  }
  Fail("'link' must be Appear, Join or Await, not " + j.dump());
}

Twindle::PlayAtTime ReadPlayAtTime(const Json& j) {
  if (j.is_number_integer()) {
    const auto v = j.get<int64_t>();
    if (v >= 0 && v <= 2) return static_cast<Twindle::PlayAtTime>(v);
  } else if (j.is_string()) {
    const auto s = j.get<std::string>();
    if (s == "Manual") return Twindle::PlayAtTime::Manual;
    if (s == "OnActivate") return Twindle::PlayAtTime::OnActivate;
    if (s == "AtStart") return Twindle::PlayAtTime::AtStart;
  }
  Fail("'playAtTime' must be Manual, OnActivate or AtStart, not " + j.dump());
}

// The pointer leads into j and is valid only while j lives unchanged.
const Json* Member(const Json& j, const char* name) {
  const auto it = j.find(name);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

// Members not given leave the step untouched, so its duration stays at the 0.4 s set in
// TwindleStep.
void ReadCommon(const Json& j, TwindleStep& step) {
  if (const Json* m = Member(j, "link")) step.SetLink(ReadLink(*m));
  if (const Json* m = Member(j, "duration")) step.SetDuration(ReadFloat(*m, "'duration'"));
}

template <typename S>
std::shared_ptr<TwindleStep> ReadStep(const Json& j, engine::GameObject* root) {
  auto step = std::make_shared<S>();
  ReadCommon(j, *step);
  using V = typename S::Value;
  // Any standard exception from the value readers leaves here as a std::runtime_error with the
  // same text.
  try {
    if (const Json* m = Member(j, "target"))
      step->SetComponent(ResolveTarget<typename S::Target>(*m, root, "target"));
    // Without "start" the value stays T1{}, and PropertyStep::Play still applies it: a
    // TransfromDoMoveXTween with no start begins at world x 0, not where its target stands.
    if (const Json* m = Member(j, "start")) step->SetStartValue(ValueReader<V>::Read(*m, root));
    if (const Json* m = Member(j, "end")) step->SetEndValue(ValueReader<V>::Read(*m, root));
  } catch (const std::exception& e) {
    Fail(std::string(e.what()));
  }
  // Without "ease" the step's optional stays unset and Configure leaves the tween's easing alone.
  if (const Json* m = Member(j, "ease")) {
    if (!m->is_string()) Fail("'ease' must be a curve name");
    step->SetEase(engine::ParseEase(m->get<std::string>(), engine::Tweens::DefaultEase()));
  }
  if (const Json* m = Member(j, "delay")) step->SetDelay(ReadFloat(*m, "'delay'"));
  return step;
}

// AwaitTween has no Target or Value type, so ReadStep cannot be instantiated for it. Only link and
// duration are read; a "delay" or "target" here has no effect.
std::shared_ptr<TwindleStep> ReadAwait(const Json& j, engine::GameObject*) {
  auto step = std::make_shared<AwaitTween>();
  ReadCommon(j, *step);
  return step;
}

// The mutex guards factories once registry() has returned; the built-ins are filled in without it.
struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, StepFactory> factories;
};

template <typename S>
void Builtin(Registry& r) {
  r.factories.emplace(std::string(S::kTypeName), &ReadStep<S>);
}

// A step class missing from this list is unknown to layouts unless it is added through
// RegisterStepType.
void RegisterBuiltins(Registry& reg) {
  Builtin<TransfromDoMoveTween>(reg);
  Builtin<TransfromDoMoveXTween>(reg);
  Builtin<TransfromDoMoveYTween>(reg);
  Builtin<TransfromDoMoveZTween>(reg);
  Builtin<TransfromDoLocalMoveTween>(reg);
  Builtin<TransfromDoLocalMoveXTween>(reg);
  Builtin<TransfromLocalDoMoveYTween>(reg);
  Builtin<TransfromDoLocalMoveZTween>(reg);
  Builtin<TransformDORotateTween>(reg);
  Builtin<TransformDORotateQuaternionTween>(reg);
  Builtin<TransformDOLocalRotateTween>(reg);
  Builtin<TransformDOLocalRotateQuaternionTween>(reg);
  Builtin<TransfromDoScaleTween>(reg);
  Builtin<TransfromDoScaleXTween>(reg);
  Builtin<TransfromDoScaleYTween>(reg);
  Builtin<TransfromDoScaleZTween>(reg);
  Builtin<SpriteRendererColorTween>(reg);
  Builtin<SpriteRendererFadeTween>(reg);
  Builtin<RectTransformAnchorPos>(reg);
  Builtin<RectTransformAnchorPosX>(reg);
  Builtin<RectTransformAnchorPosY>(reg);
  Builtin<ImageColorTween>(reg);
  Builtin<ImageFadeTween>(reg);
  Builtin<ImageFillAmountTween>(reg);
  Builtin<CanvasGroupFadeTween>(reg);
  Builtin<MovetoTarget>(reg);
  Builtin<MoveAnchorToTarget>(reg);
  Builtin<TextLabelDoAlpha>(reg);
  reg.factories.emplace(std::string(AwaitTween::kTypeName), &ReadAwait);
}

Registry& registry() {
  static Registry r;
  // Initialised once, after r, and the language makes other threads wait for it. The built-ins are
  // therefore in place before any caller sees the table, and a later RegisterStepType under the
  // same name replaces one for good.
  [[maybe_unused]] static const bool builtIns = (RegisterBuiltins(r), true);
  return r;
}

}  // namespace

// Walks one segment at a time and stops with nullptr at the first missing object. "../Corner" goes
// to the parent, then start becomes 3 and "Corner" is looked up among its children. Empty segments
// are skipped, so "" returns root and "A//B" equals "A/B".
engine::GameObject* FindRelative(engine::GameObject* root, std::string_view path) {
  engine::GameObject* at = root;
  size_t start = 0;
  // The bound includes path.size() so that a trailing slash, as in "A/", ends on an empty segment;
  // substr accepts that position.
  while (at && start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == "..") {
      at = at->parent();
    } else if (!segment.empty() && segment != ".") {
      engine::Transform* child = at->transform()->Find(segment);
      at = child ? child->gameObject() : nullptr;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return at;
}

void RegisterStepType(const std::string& typeName, StepFactory factory) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.factories[typeName] = std::move(factory);
}

std::shared_ptr<TwindleStep> ParseTwindleStep(const Json& json, engine::GameObject* root) {
  if (!json.is_object()) Fail(std::string("a step must be an object, not ") + json.type_name());
  const Json* type = Member(json, "type");
  if (!type || !type->is_string()) Fail("a step needs a 'type' naming its class");
  StepFactory factory;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.factories.find(type->get<std::string>());
    if (it == r.factories.end()) Fail("unknown step type '" + type->get<std::string>() + "'");
    // Copied so that the factory runs after the lock is released: it may then call
    // ParseTwindleStep or RegisterStepType itself without deadlocking on this non-recursive mutex,
    // and a replacement made meanwhile does not destroy the function being run.
    factory = it->second;
  }
  return factory(json, root);
}

Twindle::Settings ParseTwindleSettings(const Json& json, engine::GameObject* root) {
  Twindle::Settings settings;
  if (!json.is_object()) {
    engine::Log::Errorf("Twindle: a component description must be an object, not {}", json.type_name());
    return settings;
  }
  // The first bad member ends this block: a wrong playAtTime keeps the id already read but leaves
  // hideOnCreate false, whatever the JSON says. The steps are still read. The id comes first so
  // that later log lines can name it.
  try {
    if (const Json* m = Member(json, "id")) {
      if (!m->is_string()) Fail("'id' must be a string");
      settings.id = m->get<std::string>();
    }
    if (const Json* m = Member(json, "playAtTime")) settings.playAtTime = ReadPlayAtTime(*m);
    if (const Json* m = Member(json, "hideOnCreate")) {
      if (!m->is_boolean()) Fail("'hideOnCreate' must be true or false");
      settings.hideOnCreate = m->get<bool>();
    }
  } catch (const std::exception& e) {
    engine::Log::Errorf("Twindle \"{}\": {}", settings.id, e.what());
  }
  if (const Json* steps = Member(json, "steps")) {
    if (!steps->is_array()) {
      engine::Log::Errorf("Twindle \"{}\": 'steps' must be an array", settings.id);
      return settings;
    }
    for (size_t i = 0; i < steps->size(); ++i) {
      try {
        settings.steps.push_back(ParseTwindleStep((*steps)[i], root));
      } catch (const std::exception& e) {
        engine::Log::Errorf("Twindle \"{}\": step {} left out: {}", settings.id, i, e.what());
        // The null entry keeps indices in line with the JSON: if step 1 of three fails, the list
        // is step 0, null, step 2.
        settings.steps.push_back(nullptr);
      }
    }
  }
  return settings;
}

}  // namespace Zeltor::Twindle
