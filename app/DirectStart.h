// Direct start for developers and tests: `facedrop [--headless] --start Gameplay:s_7:Hard` runs the
// whole start-up flow and opens the named screen where it would open the face list ("Challenge",
// "SelectDifficulty:s_3", "Gameplay:c_3" ...).
#pragma once
#include <optional>
#include <string>

#include "game/Difficulty.h"

namespace facedrop_app {

struct StartTarget {
  std::string screen;                          // a registered screen name ("Gameplay")
  std::string face;                            // a face id ("s_7"); empty: the screen's default
  std::optional<game::Difficulty> difficulty;  // empty: Easy for standard faces, NotSet for challenge faces
};

// Parses SCREEN[:FACE[:DIFFICULTY]] (difficulty names are case-insensitive: Easy, Medium, Hard, NotSet).
// nullopt with the reason when it is malformed, names no registered screen or no stage asset.
std::optional<StartTarget> ParseStartTarget(const std::string& text, std::string* error);

// After BuildStartupScene(): checks the target text and makes it the start-up flow's first screen. False
// (nothing changed) with the reason when text is not valid; main() prints it and exits with status 2.
bool DirectStart(const std::string& text, std::string* error);

}  // namespace facedrop_app
