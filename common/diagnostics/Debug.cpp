/*
 * Passes messages to the engine log; the colour overload of Log() turns its colour into
 * hexadecimal digits and hands over to the string overload, where the tag is built.
 */
#include "common/diagnostics/Debug.h"

#include <fmt/format.h>

#include "engine/app/Application.h"
#include "engine/log/Log.h"
#include "engine/render/Texture.h"

namespace Zeltor::Api {

void Debug::Log(std::string_view message) { engine::Log::Info(message); }

void Debug::Log(std::string_view message, engine::Color color) { Log(message, ToHtmlStringRGB(color)); }

void Debug::Log(std::string_view message, std::string_view colorHex) {
  engine::Log::Info(fmt::format("<color=#{}>{}</color>", colorHex, message));
}

void Debug::LogError(std::string_view message) { engine::Log::Error(message); }

void Debug::LogWarning(std::string_view message) { engine::Log::Warning(message); }

bool Debug::isDebugBuild() { return engine::Application::isDebugBuild(); }

std::string Debug::ToHtmlStringRGB(engine::Color color) {
  const engine::Color32 c = engine::Color32::From(color);
  // Two digits per channel with a leading zero, so 255, 128, 0 gives FF8000 and the length stays
  // six.
  return fmt::format("{:02X}{:02X}{:02X}", c.r, c.g, c.b);
}

}  // namespace Zeltor::Api
