// A thin log facade (namespace Zeltor::Api): lines go to the engine log at information, warning or error
// level, optionally wrapped in a colour tag, in every build; isDebugBuild() tells a development build.
// Depends on: engine/log, engine/app/Application.h.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace Zeltor::Api {

class Debug {
 public:
  static void Log(std::string_view message);
  // "<color=#RRGGBB>message</color>": the colour's channels as upper-case hexadecimal, alpha dropped.
  static void Log(std::string_view message, engine::Color color);
  // "<color=#" + colorHex + ">message</color>"; colorHex comes without a leading '#'.
  static void Log(std::string_view message, std::string_view colorHex);
  static void LogError(std::string_view message);
  static void LogWarning(std::string_view message);
  // Whether the running build is a development (debug) build.
  static bool isDebugBuild();

  // The colour as six upper-case hexadecimal digits RRGGBB (each channel clamped and rounded).
  static std::string ToHtmlStringRGB(engine::Color color);
};

}  // namespace Zeltor::Api
