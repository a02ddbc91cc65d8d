/*
 * Prepares the process for fuzz targets. Setup and the asset functions share one in-memory file
 * system, created on first use by whichever comes first.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"

namespace fuzz {
namespace {

std::shared_ptr<engine::MemoryFileSystem>& memory() {
  static auto fs = std::make_shared<engine::MemoryFileSystem>();
  return fs;
}

}  // namespace

void Setup() {
  // The static initialiser runs the body once, however often targets call Setup.
  static const bool done = [] {
    // A million lines a minute would make the log the bottleneck; observers still see every line.
    engine::Log::SetConsoleEnabled(false);
    std::string dir = (std::filesystem::temp_directory_path() / "facedrop-fuzz-XXXXXX").string();
    if (mkdtemp(dir.data())) {
      engine::DataFolder::Set(dir);
      // Static because the captureless exit handler can't hold a local. Built before the handler
      // is registered, it is destroyed only after the handler has run.
      static std::string made = dir;
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
      });
    }
    engine::Resources::SetFileSystem(memory());
    return true;
  }();
  (void)done;
}

engine::MemoryFileSystem& Assets() { return *memory(); }

void CopyRealAsset(const std::string& relativePathWithExt) {
  std::ifstream in(std::filesystem::path(FACEDROP_DEFAULT_ASSETS_DIR) / relativePathWithExt,
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  memory()->Add(relativePathWithExt, std::move(bytes).str());
}

}  // namespace fuzz
