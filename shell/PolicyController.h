// The privacy-policy screen ("Policy"), added on top during start-up by the policy gate: one button opens
// the policy in the system browser, the other accepts it — stored at once in the settings store under
// "ACCEPT_POLICY" (independently of the progress store's save), the screen closes and the game event
// "AcceptPolicy" lets start-up go on. The back key is ignored: the policy must be answered.
// The policy's address is the setting "urlPolicy" of the asset "config/policy" (a JSON object); a
// missing or unusable setting falls back to DEFAULT_URL_POLICY with an error line.
#pragma once
#include <string>

#include "engine/screens/ScreenManager.h"

namespace shell {

class PolicyController : public engine::Controller {
 public:
  static constexpr const char* POLICY_SCENE_NAME = "Policy";
  static constexpr const char* ACCEPT_POLICY = "ACCEPT_POLICY";  // settings-store int, 1 once accepted
  static constexpr const char* DEFAULT_URL_POLICY = "https://facedrop.example.com/privacy";
  static constexpr const char* SETTINGS_ASSET = "config/policy";

  std::string urlPolicy = DEFAULT_URL_POLICY;  // the address of the privacy policy

  // The configured address (see above).
  static std::string ConfiguredUrl();

  [[nodiscard]] std::string SceneName() const override { return POLICY_SCENE_NAME; }
  // Bound to the "PolicyOpen" button.
  void OpenPolicy();
  // Bound to the "PolicyAccept" button.
  void AcceptPolicy();
  void OnKeyBack() override {}

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  bool _accepted = false;  // a second tap must not close the screen below
};

}  // namespace shell
