// Finding a UI control the way a player sees it: by name, active, interactable and the topmost hit at
// its centre. Used by the script player's `press` and by tests.
#pragma once
#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace engine {

// The screen point (pixels, origin bottom left) at the centre of the UI object `name` when a tap there
// would reach it now; otherwise nullopt and why not.
std::optional<Vector2> PressablePoint(const std::string& name, std::string* why = nullptr);

}  // namespace engine
