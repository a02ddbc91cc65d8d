// The two families of faces. At run time the family is always read from a face id's prefix; this enum
// only names them.
#pragma once
#include <cstdint>
#include <string>

namespace game {

enum class SetMode : int32_t { Normal = 0, Challenge = 1 };

// "Normal" or "Challenge"; the plain number for a value without a name.
std::string ToString(SetMode mode);

}  // namespace game
