/*
 * Connects a button's click or a toggle's change to an analytics event. Awake only reports a
 * missing control, Start adds the listener, and the LogClick overloads read the event name when
 * the control fires, so a name changed later still takes effect. With autoAddListener off, nothing
 * is logged until other code calls LogClick.
 */
#include "analytics/LogFirebaseEventOnClick.h"

#include <fmt/format.h>

#include "analytics/FirebaseManager.h"
#include "engine/log/Log.h"
#include "engine/ui/Selectable.h"

namespace Brevant::FirebaseManagerNS {

void LogFirebaseEventOnClick::Awake() {
  // What the editor would have pointed out: the control this component expects is missing.
  if (uiType == UIType::Button && !GetComponent<engine::Button>())
    engine::Log::Info(fmt::format("{0} LogFirebaseEventOnClick No button component", gameObject()->name()));
  if (uiType == UIType::Toggle && !GetComponent<engine::Toggle>())
    engine::Log::Info(fmt::format("{0} LogFirebaseEventOnClick No toggle component", gameObject()->name()));
}

void LogFirebaseEventOnClick::Start() {
  if (!autoAddListener) return;
  // The listeners capture a Ref, not a bare this, so a click arriving after this component is gone
  // does nothing.
  engine::Ref<LogFirebaseEventOnClick> self(this);
  if (uiType == UIType::Toggle) {
    if (auto* toggle = GetComponent<engine::Toggle>())
      toggle->onValueChanged.Add([self](bool on) {
        if (auto* s = self.get()) s->LogClick(on);
      });
  } else if (auto* button = GetComponent<engine::Button>()) {
    button->onClick.Add([self] {
      if (auto* s = self.get()) s->LogClick();
    });
  }
}

void LogFirebaseEventOnClick::LogClick() { FirebaseManager::LogEvent(eventName); }

void LogFirebaseEventOnClick::LogClick(bool isOn) {
  FirebaseManager::LogEvent(isOn ? eventName : eventName_ToggleOff);
}

}  // namespace Brevant::FirebaseManagerNS
