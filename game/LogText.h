// Outside text (stored progress, remote face ids) as a log line shows it: control characters escaped so
// that it cannot forge lines, and cut after `max` characters.
#pragma once
#include <string>
#include <string_view>

#include "engine/log/Log.h"

namespace game {

inline std::string LogText(std::string_view text, size_t max = 64) { return engine::Log::Shown(text, max); }

}  // namespace game
