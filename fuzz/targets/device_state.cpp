// The sandbox's device state file (sandbox_state.json in the data folder, kept between launches) as the
// stand-in services read it, then the members they read: the last fetch and the attribution install time.
#include <fstream>

#include "engine/prefs/DataFolder.h"
#include "fuzz/FuzzSupport.h"
#include "sandbox/DeviceState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  const auto folder = engine::DataFolder::Path();
  {
    std::ofstream out(folder / sandbox::DeviceState::FILE_NAME, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine::DataFolder::Set(folder);  // a new generation: the next read loads the file again
  (void)sandbox::DeviceState::Get("remoteConfig");
  (void)sandbox::DeviceState::Get("attributionInstall");
  return 0;
}
