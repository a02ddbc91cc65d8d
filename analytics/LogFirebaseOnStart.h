// Logs an analytics event or a screen view when its object starts, for scenes that report without code.
// Depends on: analytics/FirebaseManager.
#pragma once
#include <string>

#include "engine/core/GameObject.h"

namespace Brevant::FirebaseManagerNS {

class LogFirebaseOnStart : public engine::Component {
 public:
  enum class Type { LogEvent = 0, ScreenName = 1 };

  std::string eventName = "Unset";  // the event, or the screen name
  Type m_Type = Type::LogEvent;
  std::string screenClass = "Main";  // ScreenName only

 protected:
  void Start() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace Brevant::FirebaseManagerNS
