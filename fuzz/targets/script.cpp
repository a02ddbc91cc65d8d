// A script for the headless script player (--script FILE) through its parser, with the gameplay and
// selection commands registered as the start-up registers them. Only parsing: nothing runs.
#include <sstream>

#include "app/GameplayScript.h"
#include "app/ScriptPlayer.h"
#include "app/SelectionScript.h"
#include "engine/app/Runtime.h"
#include "fuzz/FuzzSupport.h"

namespace {

class NoDevice : public facedrop_app::ScriptDevice {
 public:
  void TouchDown(engine::Vector2) override {}
  void TouchMove(engine::Vector2) override {}
  void TouchUp(engine::Vector2) override {}
  void KeyBack() override {}
  std::optional<engine::Vector2> PressTarget(const std::string&, std::string*) override {
    return std::nullopt;
  }
  bool Screenshot(const std::string&, std::string*) override { return false; }
};

facedrop_app::ScriptPlayer* player = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  facedrop_app::RegisterGameplayScript();
  facedrop_app::RegisterSelectionScript();
  // Held for the whole process and never destroyed: the parser needs only their addresses.
  static auto* runtime = new engine::Runtime(engine::Runtime::Options{});
  static auto* device = new NoDevice;
  static auto* out = new std::ostringstream;
  player = new facedrop_app::ScriptPlayer(*runtime, *device, *out);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  (void)player->Parse(fuzz::Text(data, size), &error);
  return 0;
}
