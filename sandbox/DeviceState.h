// What the stand-in services keep on the device between launches, as the vendor SDKs keep their own files:
// the last fetched remote configuration with its time, the attribution install time. One JSON document,
// `sandbox_state.json` in the data folder, read on first use in a data folder and rewritten whole (a
// temporary file renamed over it) on every change. A missing file is an empty state; a broken one gives a
// warning and an empty state. Thread-safe.
// Depends on: engine/prefs (DataFolder), engine/log, nlohmann-json.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace sandbox {

class DeviceState {
 public:
  static constexpr const char* FILE_NAME = "sandbox_state.json";

  // The member `key` of the state, or null.
  [[nodiscard]] static nlohmann::ordered_json Get(const std::string& key);
  // Sets (or, with null, removes) a member and writes the file.
  static void Set(const std::string& key, nlohmann::ordered_json value);
};

}  // namespace sandbox
