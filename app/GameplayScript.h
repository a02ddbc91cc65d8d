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

namespace facedrop_app {

// Adds `play` to the script player's commands (idempotent). Call before parsing a script.
void RegisterGameplayScript();

}  // namespace facedrop_app
