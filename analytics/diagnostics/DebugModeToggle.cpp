/*
 * Turns a UI control or the F1 key into writes of DebugManager's switch. Start binds the control
 * chosen by uiType, while Update polls the key whatever the uiType is. All instances share the
 * frame number of the last accepted key press, so they act as one for the key.
 */
#include "analytics/diagnostics/DebugModeToggle.h"

#include "analytics/diagnostics/DebugManager.h"
#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "engine/ui/Selectable.h"

namespace Brevant::Utils {
namespace {
int lastKeyFrame = -1;  // several toggles may be live: the key flips the switch once per frame
}  // namespace

FACEDROP_ON_RESET(DebugModeToggle) { lastKeyFrame = -1; }

void DebugModeToggle::ToggleDebugMode() {
  DebugManager::SetDebugModeActive(!DebugManager::DebugModeActive());
}

void DebugModeToggle::ToggleDebugMode(bool active) { DebugManager::SetDebugModeActive(active); }

void DebugModeToggle::Start() {
  engine::Ref<DebugModeToggle> self(this);
  switch (uiType) {
    case InteractType::Toggle:
      if (auto* toggle = GetComponent<engine::Toggle>()) {
        // The current state is shown before the listener is added, so this first update cannot
        // write the switch through it.
        toggle->SetIsOn(DebugManager::DebugModeActive(), false);
        toggle->onValueChanged.Add([self](bool on) {
          if (auto* s = self.get()) s->ToggleDebugMode(on);
        });
      }
      break;
    case InteractType::Button:
      if (auto* button = GetComponent<engine::Button>())
        button->onClick.Add([self] {
          if (auto* s = self.get()) s->ToggleDebugMode();
        });
      break;
    case InteractType::Manual:
      break;
  }
}

void DebugModeToggle::Update() {
  if (!engine::Application::isDebugBuild() || !engine::Input::GetKeyDown(engine::KeyCode::F1)) return;
  // Without this check, two live toggles would flip the switch from off to on and back to off in
  // the same frame.
  if (lastKeyFrame == engine::Time::frameCount()) return;
  lastKeyFrame = engine::Time::frameCount();
  ToggleDebugMode();
}

}  // namespace Brevant::Utils
