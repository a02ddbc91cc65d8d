// The on-screen frame rate of development builds: DisplayFPS() creates a persistent "Show FPS" object
// whose component samples the frame rate every real second and, in development builds only, draws the
// last sample at the top left of the screen (x 40, y 40 in a 200 × 40 box, bold, size 24, opaque red),
// over the world and the UI. In other builds nothing is drawn and CurrentFPS stays 0.
//
// OnBeginDraw() starts a play-time window and a gameplay sampler whose lowest and highest rates
// PlayTimeSec, LowestFps and HighestFps report. The static members need DisplayFPS() first (and, but
// for CurrentFPS, OnBeginDraw()); before that they throw std::logic_error.
// Depends on: engine (core, render, app), common/diagnostics/FPSDevide.h.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "common/diagnostics/FPSCounter.h"
#include "common/diagnostics/FPSDevide.h"
#include "engine/core/GameObject.h"

namespace engine {
class RenderSystem;
class Texture2D;
}  // namespace engine

namespace Zeltor::Api {

class ShowFPS : public engine::Component {
 public:
  static constexpr int FontSize = 24;
  static constexpr engine::Rect LabelRect{40, 40, 200, 40};  // screen pixels from the top-left corner

  // Creates the active "Show FPS" object (surviving scene loads) with a ShowFPS, stored as instance().
  static void DisplayFPS();
  // Starts a new play-time window and a new gameplay sampler on instance().
  static void OnBeginDraw();
  // Real seconds since the last OnBeginDraw().
  static float PlayTimeSec();
  // The gameplay sampler's lowest and highest one-second rates since the last OnBeginDraw().
  static int LowestFps();
  static int HighestFps();
  // The rate on screen (0 outside development builds).
  static int CurrentFPS();
  // The component DisplayFPS() made, or nullptr (none yet, or destroyed).
  static ShowFPS* instance();

  [[nodiscard]] int currentFPS() const { return _currentFPS; }

 protected:
  void Start() override;
  // The interface pass of every frame: takes the rate to show (development builds only).
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static ShowFPS& Require(const char* what);
  static void DrawAll(engine::RenderSystem& rs);
  void Draw(engine::RenderSystem& rs);

  int _currentFPS = 0;
  FPSDevide _fpsInGame;
  std::optional<FPSDevide> _fpsGameplay;
  std::optional<FPSCounter> _counterInGame;
  std::string _labelText;  // the text _label was made from
  std::shared_ptr<engine::Texture2D> _label;
};

}  // namespace Zeltor::Api
