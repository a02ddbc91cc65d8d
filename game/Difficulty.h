// Difficulty of a stage: the speed class a face is played at. Standard faces are played at Easy, Medium
// or Hard, challenge faces at NotSet. Progress keys carry the enumerator's name, never its number.
#pragma once
#include <cstdint>
#include <string>

namespace game {

enum class Difficulty : int32_t { NotSet = 0, Easy = 1, Medium = 2, Hard = 3 };

// "NotSet", "Easy", "Medium" or "Hard"; the plain number for a value without a name.
std::string ToString(Difficulty difficulty);

}  // namespace game
