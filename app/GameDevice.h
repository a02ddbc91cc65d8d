// The script player's device on a real runtime: taps through the input injector, the UI hit test for
// `press`, and screenshots of the render system in use.
#pragma once
#include "app/ScriptPlayer.h"

namespace facedrop_app {

class GameDevice final : public ScriptDevice {
 public:
  void TouchDown(engine::Vector2 design) override;
  void TouchMove(engine::Vector2 design) override;
  void TouchUp(engine::Vector2 design) override;
  void KeyBack() override;
  std::optional<engine::Vector2> PressTarget(const std::string& name, std::string* why) override;
  bool Screenshot(const std::string& path, std::string* why) override;

  // Design coordinates (1080 × 1920, origin bottom left) to screen pixels and back.
  static engine::Vector2 DesignToScreen(engine::Vector2 design);
  static engine::Vector2 ScreenToDesign(engine::Vector2 screen);

 private:
  int _finger = -1;
};

}  // namespace facedrop_app
