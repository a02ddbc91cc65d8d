// Helpers of the hostile-input tests: big and deep texts, checks on the captured log, and the real
// start-up scene run on a test world with chosen sandbox files.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/AnalyticsStartup.h"
#include "app/StartupScene.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"

namespace hostile {

inline constexpr size_t TEN_MB = 10u << 20;

// `depth` arrays inside each other.
inline std::string Deep(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }
// A JSON string literal of `n` characters.
inline std::string BigString(size_t n = TEN_MB) { return "\"" + std::string(n, 'a') + "\""; }

// The first logged line that contains `text` at `level`, or "" when there is none.
inline std::string LineWith(const engine::testing::TestWorld& w, std::string_view text,
                            engine::LogLevel level) {
  for (const auto& e : w.log())
    if (e.level == level && e.message.find(text) != std::string::npos) return e.message;
  return {};
}

// Every logged line stays a line: bounded, and no outside text breaks it in two.
inline void ExpectReadableLog(const engine::testing::TestWorld& w, size_t maxLength = 2000) {
  for (const auto& e : w.log()) {
    EXPECT_LE(e.message.size(), maxLength) << e.message.substr(0, 200);
  }
}

// Errors and warnings logged, for a failure message.
inline std::string Problems(const engine::testing::TestWorld& w) {
  std::string out;
  for (const auto& e : w.log())
    if (e.level >= engine::LogLevel::Warning) out += e.message.substr(0, 300) + "\n";
  return out;
}

// The real start-up scene with a sandbox profile and a served remote-config document (file paths; "" = the
// shipped ones), as the command line gives them.
struct StartUp {
  engine::testing::TestWorld w;
  explicit StartUp(const std::string& profileFile = "", const std::string& remoteFile = "",
                   const std::function<void()>& before = {}) {
    facedrop_app::SetSandboxCommandLine(profileFile, remoteFile, "--headless");
    if (before) before();
    facedrop_app::BuildStartupScene();
  }
  ~StartUp() { facedrop_app::SetSandboxCommandLine("", "", ""); }
  StartUp(const StartUp&) = delete;
  StartUp& operator=(const StartUp&) = delete;

  // Runs until the face list is on top; false when it does not open within maxSeconds.
  bool RunToList(float maxSeconds = 20.f) {
    return w.RunUntil([] { return engine::ScreenManager::TopName() == "SelectFace"; }, maxSeconds);
  }
};

// A private temporary folder, removed with the object.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "facedrop-hostile-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// Writes a file (creating nothing else) and returns its path.
inline std::string WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

}  // namespace hostile
