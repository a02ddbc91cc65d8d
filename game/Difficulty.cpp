/*
 * Names difficulties and modes; Const puts the difficulty names into progress keys, so they must
 * stay stable.
 */
#include "game/Difficulty.h"

#include "game/SetMode.h"

namespace game {

std::string ToString(Difficulty difficulty) {
  switch (difficulty) {
    case Difficulty::NotSet:
      return "NotSet";
    case Difficulty::Easy:
      return "Easy";
    case Difficulty::Medium:
      return "Medium";
    case Difficulty::Hard:
      return "Hard";
  }
  // Reached by a value outside the enumerators: 7 gives "7".
  return std::to_string(static_cast<int32_t>(difficulty));
}

std::string ToString(SetMode mode) {
  switch (mode) {
    case SetMode::Normal:
      return "Normal";
    case SetMode::Challenge:
      return "Challenge";
  }
  return std::to_string(static_cast<int32_t>(mode));
}

}  // namespace game
