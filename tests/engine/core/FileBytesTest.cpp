// Whole-file reads in blocks: every byte of files around the block size, a limit that cuts or does not,
// binary content, and the failures (no file, a folder) as nothing rather than an empty file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/FileBytes.h"

namespace fs = std::filesystem;

namespace {

struct Dir {
  fs::path path;
  Dir() {
    std::string tmpl = (fs::temp_directory_path() / "facedrop-bytes-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~Dir() { fs::remove_all(path); }
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return s;
}

TEST(FileBytes, ReadsEveryByteUpToTheLimit) {
  Dir dir;
  struct Case {
    size_t size, limit;
  };
  const Case cases[] = {{0, 0},       {1, 0},           {65535, 0}, {65536, 0}, {65537, 0},     {1 << 20, 0},
                        {100000, 64}, {100000, 200000}, {10, 10},   {0, 5},     {300000, 65537}};
  for (const Case& c : cases) {
    const fs::path file = dir.path / ("f" + std::to_string(c.size));
    const std::string bytes = Pattern(c.size);
    std::ofstream(file, std::ios::binary) << bytes;
    const auto got = engine::ReadFileBytes(file, c.limit);
    ASSERT_TRUE(got) << c.size;
    const size_t want = c.limit ? std::min(c.size, c.limit) : c.size;
    EXPECT_EQ(got->size(), want) << c.size << " limit " << c.limit;
    EXPECT_TRUE(*got == bytes.substr(0, want)) << c.size << " limit " << c.limit;
  }
}

TEST(FileBytes, NoFileAndAFolderReadAsNothing) {
  Dir dir;
  EXPECT_FALSE(engine::ReadFileBytes(dir.path / "missing"));
  EXPECT_FALSE(engine::ReadFileBytes(dir.path));
}

}  // namespace
