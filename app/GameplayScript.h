// The script player's `play` command: plays the current gameplay stage through injected taps, reading
// only where the falling part is (never setting game state).
//
//   play perfect   stop every part inside the score rectangle, at its designed height when that is
//                  well below the controllable line, else just below the line
//   play none      never tap: every part falls through
//   play K         the first K parts as `perfect`, the rest fall through
//
// It waits (up to 10 s) until play has begun, plays, then waits until the result panel is up.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "app/ScriptPlayer.h"

namespace facedrop_app {

// How a player aims at each part: the timing error in frames for part i (0: the moment `play perfect`
// taps; > 0 late, < 0 early; a tap above the controllable line is lost) or nullopt to let it fall.
using PartAim = std::function<std::optional<float>(int part)>;
// Plays the current stage as `play` does, aiming with `aim`; `label` names the run in the closing line.
ScriptPlayer::Result PlayStage(ScriptPlayer& p, const PartAim& aim, const std::string& label);

// Adds `play` to the script player's commands (idempotent). Call before parsing a script.
void RegisterGameplayScript();

}  // namespace facedrop_app
