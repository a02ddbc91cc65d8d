// Logs an analytics event when the button on its object is clicked, or one of two events when the toggle
// on its object changes (on / off), for scenes that report without code.
// Depends on: analytics/FirebaseManager, engine/ui (Button, Toggle).
#pragma once
#include <string>

#include "engine/core/GameObject.h"

namespace Brevant::FirebaseManagerNS {

class LogFirebaseEventOnClick : public engine::Component {
 public:
  enum class UIType { Button = 0, Toggle = 1 };

  std::string eventName = "Unset";  // the click's event, or the toggle's when it turns on
  bool autoAddListener = true;      // listen to the control when the object starts
  std::string eventName_ToggleOff;  // the toggle's event when it turns off
  UIType uiType = UIType::Button;

  // FirebaseManager::LogEvent(eventName).
  void LogClick();
  // The on or the off event.
  void LogClick(bool isOn);

 protected:
  void Awake() override;
  void Start() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace Brevant::FirebaseManagerNS
