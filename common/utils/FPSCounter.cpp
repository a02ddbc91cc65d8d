#include "common/utils/FPSCounter.h"

#include <fmt/format.h>

#include "engine/time/Time.h"
#include "engine/ui/Text.h"

namespace Brevant::Utils {

FPSCounter::FPSCounter(engine::Text* label) : fps(label) {}

void FPSCounter::ToggleFPS(bool on) {
  showFps = on;
  if (engine::Text* label = fps.get()) label->SetText("");
}

void FPSCounter::Update() {
  if (!showFps) return;
  if (m_timeCounter < m_refreshTime) {
    m_timeCounter += engine::Time::deltaTime();
    ++m_frameCounter;
  } else {
    // No time counted (a refresh time of 0) has no rate; keep the last one rather than write "nan".
    if (m_timeCounter > 0) m_lastFramerate = static_cast<float>(m_frameCounter) / m_timeCounter;
    m_frameCounter = 0;
    m_timeCounter = 0;
  }
  if (engine::Text* label = fps.get()) label->SetText(fmt::format("FPS: {}", m_lastFramerate));
}

}  // namespace Brevant::Utils
