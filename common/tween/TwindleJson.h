// Tween components from a layout's JSON, so that a screen layout can declare a Twindle (such as the face
// capture's "CaptureTexFly") as well as build one in code:
//
//   {"id": "CaptureTexFly", "playAtTime": "Manual", "hideOnCreate": true, "steps": [
//     {"type": "TransfromDoScaleTween", "target": "Tex", "start": {"x":1,"y":1,"z":1},
//      "end": {"x":0.3,"y":0.3,"z":1}, "duration": 0.5, "ease": "InBack", "delay": 0, "link": "Appear"},
//     {"type": "AwaitTween", "duration": 0.2, "link": "Await"},
//     {"type": "MovetoTarget", "target": "Tex", "end": "../Corner", "link": "Join"}]}
//
// Targets (and the transform values of MovetoTarget / MoveAnchorToTarget) are object paths relative to
// the component's object: "" or "." is the object itself, "A/B" a descendant, ".." its parent. Values:
// numbers, {"x","y"[,"z"]} vectors, {"r","g","b","a"} colours (components 0..1), {"x","y","z","w"}
// quaternions or {"euler": {"x","y","z"}}. `playAtTime` and `link` take the enumerator's name or number,
// `ease` a curve name of the tween engine. Missing members keep the class defaults.
// A step that cannot be read (unknown type, a value of the wrong shape) is logged as an error and left
// out; a path that names no object leaves the step without a target (it then builds nothing).
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "common/tween/Twindle.h"

namespace Zeltor::Twindle {

using StepFactory =
    std::function<std::shared_ptr<TwindleStep>(const nlohmann::ordered_json& json, engine::GameObject* root)>;

// The settings of a component on `root` (see the header comment); never throws.
Twindle::Settings ParseTwindleSettings(const nlohmann::ordered_json& json, engine::GameObject* root);
// One step; throws std::runtime_error saying what is wrong.
std::shared_ptr<TwindleStep> ParseTwindleStep(const nlohmann::ordered_json& json, engine::GameObject* root);
// The object at a path relative to root (see the header comment), or nullptr.
engine::GameObject* FindRelative(engine::GameObject* root, std::string_view path);
// Adds (or replaces) a step class that layouts can name. The built-in classes are registered already.
void RegisterStepType(const std::string& typeName, StepFactory factory);

}  // namespace Zeltor::Twindle
