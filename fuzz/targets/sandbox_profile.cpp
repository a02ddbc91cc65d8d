// A sandbox profile file ("config/sandbox.json", --sandbox FILE) through the profile loader.
#include "fuzz/FuzzSupport.h"
#include "sandbox/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  fuzz::Assets().Add("config/sandbox.json", fuzz::Text(data, size));
  (void)sandbox::Profile::FromAssets("config/sandbox");
  return 0;
}
