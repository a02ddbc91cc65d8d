// Settings store: a committed set of an int, a set of a 2 KB string (the size of a grown progress
// document), and the cached gets the game makes every frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"

namespace {
namespace fs = std::filesystem;

// A private data folder for one benchmark, removed afterwards.
class TempStore {
 public:
  TempStore() {
    std::string pattern = (fs::temp_directory_path() / "facedrop-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    _dir = pattern;
    engine::Statics::ResetAll();
    engine::Log::SetConsoleEnabled(false);
    engine::DataFolder::Set(_dir);
  }
  ~TempStore() {
    engine::Statics::ResetAll();
    fs::remove_all(_dir);
  }

 private:
  fs::path _dir;
};

void BM_SetIntCommitted(benchmark::State& state) {
  TempStore store;
  int i = 0;
  for (auto _ : state) engine::Prefs::SetInt("SESSION_COUNT", ++i);
}
BENCHMARK(BM_SetIntCommitted);

void BM_SetString2KB(benchmark::State& state) {
  TempStore store;
  std::string text(2048, 'u');
  int i = 0;
  for (auto _ : state) {
    text[++i % text.size()] ^= 1;  // a changing document, as each save writes a new one
    engine::Prefs::SetString("UserData", text);
  }
}
BENCHMARK(BM_SetString2KB);

void BM_SetIntThenSave(benchmark::State& state) {
  TempStore store;
  int i = 0;
  for (auto _ : state) {
    engine::Prefs::SetInt("ACCEPT_POLICY", ++i);
    engine::Prefs::Save();
  }
}
BENCHMARK(BM_SetIntThenSave);

void BM_GetInt(benchmark::State& state) {
  TempStore store;
  for (int k = 0; k < 200; ++k) engine::Prefs::SetInt("key_" + std::to_string(k), k);
  engine::Prefs::SetInt("Haptic", 1);
  for (auto _ : state) benchmark::DoNotOptimize(engine::Prefs::GetInt("Haptic"));
}
BENCHMARK(BM_GetInt);

void BM_GetFloatAbsent(benchmark::State& state) {
  TempStore store;
  for (auto _ : state) benchmark::DoNotOptimize(engine::Prefs::GetFloat("BGM_VOLUME", 1.f));
}
BENCHMARK(BM_GetFloatAbsent);

void BM_GetString2KB(benchmark::State& state) {
  TempStore store;
  engine::Prefs::SetString("UserData", std::string(2048, 'u'));
  for (auto _ : state) benchmark::DoNotOptimize(engine::Prefs::GetString("UserData"));
}
BENCHMARK(BM_GetString2KB);
}  // namespace
