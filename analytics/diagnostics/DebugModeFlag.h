// The build and switch conditions of the development toolkit, as a bit set: Release (1) and DevBuild (2)
// for the build type, DebugMode (4) for the run-time switch. DebugMode_DevBuild (6) has a meaning of its
// own (a development build with the switch on; see DebugManager::CheckDebugFlag).
#pragma once

namespace Brevant::Utils {

enum class DebugModeFlag : int {
  NotSet = 0,
  Release = 1,
  DevBuild = 2,
  Always = 3,  // Release | DevBuild
  DebugMode = 4,
  DebugMode_DevBuild = 6,  // DevBuild | DebugMode
};

constexpr DebugModeFlag operator|(DebugModeFlag a, DebugModeFlag b) {
  return static_cast<DebugModeFlag>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(DebugModeFlag value, DebugModeFlag bit) {
  return (static_cast<int>(value) & static_cast<int>(bit)) != 0;
}

}  // namespace Brevant::Utils
