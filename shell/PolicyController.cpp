/*
 * Finds the address of the privacy policy and carries out the screen's two button actions.
 * ConfiguredUrl returns the configured address only if the asset loads, holds a string "urlPolicy"
 * and that string passes IsOpenableUrl; otherwise it logs an error and returns the default.
 * OpenPolicy can be used repeatedly, while AcceptPolicy takes effect once.
 */
#include "shell/PolicyController.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "analytics/FirebaseManager.h"
#include "engine/app/Application.h"
#include "engine/core/JsonLimited.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"
#include "shell/GameEvent.h"

namespace shell {

using Brevant::FirebaseManagerNS::FirebaseManager;

std::string PolicyController::ConfiguredUrl() {
  auto asset = engine::Resources::Load<engine::TextAsset>(SETTINGS_ASSET);
  if (!asset) {
    engine::Log::Errorf("Policy: no settings asset '{}'; the policy address is {}", SETTINGS_ASSET,
                        DEFAULT_URL_POLICY);
    return DEFAULT_URL_POLICY;
  }
  // A parse error leaves this value null, so the is_object test below fails and broken JSON ends
  // in the same fallback as a missing setting.
  nlohmann::json json;
  try {
    json = engine::ParseJsonLimited<nlohmann::json>(asset->text);
  } catch (const nlohmann::json::exception&) {
  }
  if (json.is_object() && json.contains("urlPolicy") && json["urlPolicy"].is_string()) {
    const std::string url = json["urlPolicy"].get<std::string>();
    std::string why;
    if (engine::Application::IsOpenableUrl(url, &why)) return url;
    engine::Log::Errorf("Policy: the configured address is refused ({}); the policy address is {}", why,
                        DEFAULT_URL_POLICY);
    return DEFAULT_URL_POLICY;
  }
  engine::Log::Errorf("Policy: '{}' has no string \"urlPolicy\"; the policy address is {}", SETTINGS_ASSET,
                      DEFAULT_URL_POLICY);
  return DEFAULT_URL_POLICY;
}

void PolicyController::OpenPolicy() {
  FirebaseManager::LogEvent("Policy_Btn_OpenPolicy_Tap");
  engine::Application::OpenURL(urlPolicy);
}

void PolicyController::AcceptPolicy() {
  // exchange returns the old value: false on the first tap, which goes on, and true on later ones,
  // which therefore repeat neither the event nor the log entry.
  if (std::exchange(_accepted, true)) return;
  engine::Prefs::SetInt(ACCEPT_POLICY, 1);
  engine::Prefs::Save();
  engine::ScreenManager::Close();
  GameEvent::Trigger(GameEvent::AcceptPolicy);
  FirebaseManager::LogEvent("Policy_Btn_Accept_Tap");
}

}  // namespace shell
