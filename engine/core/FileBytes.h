// Reading a whole file into memory in large blocks. Streaming a file buffer into a string stream copies
// one character at a time, which costs a second of start-up for the game's assets in the browser build.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// The file's bytes, or nothing when it cannot be opened or read. `limit` > 0 reads at most that many.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, size_t limit = 0);

}  // namespace engine
