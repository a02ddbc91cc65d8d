#include "engine/core/FileBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>

namespace engine {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, size_t limit) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  constexpr size_t BLOCK = 64 * 1024;
  const size_t cap = limit > 0 ? limit : SIZE_MAX;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The size is a hint (one byte more, so that the end is seen in the same read); a file that changes
  // meanwhile is still read to its end.
  size_t chunk = ec ? BLOCK : static_cast<size_t>(size) + 1;
  std::string bytes;
  for (;;) {
    const size_t room = std::min(chunk, cap - bytes.size());
    if (room == 0) break;
    const size_t old = bytes.size();
    bytes.resize(old + room);
    const size_t got = std::fread(bytes.data() + old, 1, room, f.get());
    bytes.resize(old + got);
    if (got < room) {
      if (std::ferror(f.get())) return std::nullopt;
      break;
    }
    chunk = std::max(bytes.size(), BLOCK);
  }
  return bytes;
}

}  // namespace engine
