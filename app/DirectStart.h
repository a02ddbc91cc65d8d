// Direct start for developers and tests: `facedrop [--headless] --start Gameplay:s_7:Hard` runs the
// start-up scene and then opens the named screen where the face list would open. Until the start-up
// flow exists it waits for the analytics readiness callback (at most 3.1 s of real time) before opening
// the screen, so the screen's first events are not dropped, and it sets the ads stage counter from the
// progress store as start-up does.
#pragma once
#include <optional>
#include <string>

#include "game/Difficulty.h"

namespace facedrop_app {

struct StartTarget {
  std::string screen;                    // a registered screen name ("Gameplay")
  std::string face;                      // a face id ("s_7"); empty: the screen's default
  std::optional<Difficulty> difficulty;  // empty: Easy for standard faces, NotSet for challenge faces
};

// Parses SCREEN[:FACE[:DIFFICULTY]] (difficulty names are case-insensitive: Easy, Medium, Hard, NotSet).
// nullopt with the reason when it is malformed, names no registered screen or no stage asset.
std::optional<StartTarget> ParseStartTarget(const std::string& spec, std::string* error);

// After BuildStartupScene(): checks spec and schedules the screen. False (nothing scheduled) with the
// reason when spec is not valid; main() prints it and exits with status 2.
bool DirectStart(const std::string& spec, std::string* error);

}  // namespace facedrop_app
