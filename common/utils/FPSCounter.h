// A self-contained frame-rate display on a text label (namespace Brevant::Utils): every frame it counts
// frames and game time, and about every m_refreshTime seconds it refreshes the rate; the label reads
// "FPS: <rate>" (the rate in its shortest text form, with decimals), 0 until the first refresh.
// Depends on: engine/ui/Text.h.
#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace Brevant::Utils {

class FPSCounter : public engine::Component {
 public:
  explicit FPSCounter(engine::Text* label = nullptr);

  engine::Ref<engine::Text> fps;  // the label written to; none: nothing written
  float m_refreshTime = 0.5f;     // seconds of game time between refreshes
  bool showFps = true;

  // Sets showFps and empties the label; while off, nothing is counted or written.
  void ToggleFPS(bool on);
  [[nodiscard]] float lastFramerate() const { return m_lastFramerate; }

 protected:
  void Update() override;

 private:
  int m_frameCounter = 0;
  float m_timeCounter = 0;
  float m_lastFramerate = 0;
};

}  // namespace Brevant::Utils
