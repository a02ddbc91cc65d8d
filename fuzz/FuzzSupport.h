// Shared setup of the fuzz targets: a quiet log, a private data folder and assets served from memory, so
// a target feeds its input to the real loader without touching the disk. Used by every target in targets/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/resources/Resources.h"

namespace fuzz {

// Once per process (later calls do nothing): console log off, a fresh temporary data folder, and the
// in-memory asset file system installed in place of the assets folder.
void Setup();

// The in-memory assets installed by Setup. A target adds its input under the asset's path, then calls
// engine::Resources::UnloadAll() so that the next load decodes it again.
engine::MemoryFileSystem& Assets();

// Adds an asset file from the real assets folder to the in-memory one (for loaders that read others).
void CopyRealAsset(const std::string& relativePathWithExt);

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Runs a typed read that throws on a text not of its type; the remote-config helper answers the caller's
// default then, so a throw is an answer, not a fault.
template <typename F>
void Absorbed(F&& read) {
  try {
    read();
  } catch (const std::exception&) {
  }
}

}  // namespace fuzz
