/*
 * Tests the assets root with the non-throwing is_directory overload, so a missing path, a plain
 * file and a failed lookup end alike in one error line and false.
 */
#include "app/AssetsCheck.h"

#include <filesystem>

#include "engine/log/Log.h"
#include "engine/resources/Resources.h"

namespace facedrop_app {

bool CheckAssetsRoot(std::ostream& err) {
  const auto root = engine::Resources::Root();
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    err << "facedrop: assets folder not found: " << root.string()
        << " (reinstall, or set FACEDROP_ASSETS to the assets folder)\n";
    return false;
  }
  engine::Log::Info("assets root: " + root.string());
  return true;
}

}  // namespace facedrop_app
