/*
 * Get and Set share one in-memory JSON object behind a mutex, and both run LoadLocked first so
 * that the object belongs to the current data folder. Set changes the object and writes the file
 * under the same lock, so concurrent calls cannot mix their writes. Log lines are gathered as
 * strings and written after the lock is released.
 */
#include "sandbox/DeviceState.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/core/JsonLimited.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/DataFolder.h"

namespace fs = std::filesystem;

namespace sandbox {
namespace {
using Json = nlohmann::ordered_json;

struct State {
  std::mutex mutex;
  bool loaded = false;
  uint64_t generation = 0;
  fs::path file;
  Json doc = Json::object();
};
State& state() {
  // Allocated once and not freed, so a call during process exit still finds a live mutex.
  static State* s = new State;
  return *s;
}

// Loads the document of the current data folder; returns a log line to write once unlocked.
std::string LoadLocked(State& s) {
  const uint64_t generation = engine::DataFolder::Generation();
  if (s.loaded && s.generation == generation) return {};
  // Set before the read, so a missing or broken file is not retried, nor its warning repeated,
  // until the generation changes or a reset.
  s.loaded = true;
  s.generation = generation;
  s.file = engine::DataFolder::Path() / DeviceState::FILE_NAME;
  s.doc = Json::object();
  std::ifstream in(s.file, std::ios::binary);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    Json j = engine::ParseJsonLimited<Json>(ss.str());
    if (j.is_object()) {
      s.doc = std::move(j);
      return {};
    }
  } catch (const std::exception&) {
  }
  return "sandbox: '" + s.file.string() +
         "' is not a JSON object; the services start from an empty device state";
}
}  // namespace

FACEDROP_ON_RESET(SandboxDeviceState) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // The file stays; the next Get or Set reads it again.
  s.loaded = false;
  s.doc = Json::object();
}

Json DeviceState::Get(const std::string& key) {
  State& s = state();
  std::string warning;
  Json result;
  {
    std::lock_guard lock(s.mutex);
    warning = LoadLocked(s);
    // Copied out under the lock; an absent key leaves the result null.
    if (auto it = s.doc.find(key); it != s.doc.end()) result = *it;
  }
  if (!warning.empty()) engine::Log::Warning(warning);
  return result;
}

void DeviceState::Set(const std::string& key, Json value) {
  State& s = state();
  std::string warning, error;
  {
    std::lock_guard lock(s.mutex);
    warning = LoadLocked(s);
    if (value.is_null())
      s.doc.erase(key);
    else
      s.doc[key] = std::move(value);
    std::error_code ec;
    engine::DataFolder::Create(s.file.parent_path(), &ec);
    fs::path tmp = s.file;
    tmp += ".tmp";
    // Owner-only whatever the umask: a stale copy of another mode goes first.
    fs::remove(tmp, ec);
    engine::DataFolder::CreatePrivateFile(tmp);
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << s.doc.dump(2) << '\n';
      if (!out) error = "sandbox: cannot write '" + tmp.string() + "'";
    }
    if (error.empty()) {
      // If this fails, the document in memory keeps the change, so the next Set writes it again.
      fs::rename(tmp, s.file, ec);
      if (ec) error = "sandbox: cannot replace '" + s.file.string() + "': " + ec.message();
    }
  }
  if (!warning.empty()) engine::Log::Warning(warning);
  if (!error.empty()) engine::Log::Warning(error);
}

}  // namespace sandbox
