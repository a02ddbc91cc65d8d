/*
 * Sends one report when the component starts, so the fields must hold their final values before
 * then.
 */
#include "analytics/LogFirebaseOnStart.h"

#include "analytics/FirebaseManager.h"

namespace Brevant::FirebaseManagerNS {

void LogFirebaseOnStart::Start() {
  if (m_Type == Type::ScreenName)
    FirebaseManager::LogScreenView(eventName, screenClass);
  else
    FirebaseManager::LogEvent(eventName);
}

}  // namespace Brevant::FirebaseManagerNS
