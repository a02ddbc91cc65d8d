// The consent flow of a network: whether the user is in a consent (GDPR) region and the consent form.
// No implemented flow sets canRequestAds.
#pragma once
#include <functional>

#include "engine/core/GameObject.h"

namespace TavroGames::TavroAdsManager {

class AbstractPolicyFlow : public engine::Component {
 public:
  [[nodiscard]] bool CanRequestAds() const { return canRequestAds; }

  virtual void InitPolicyFlow() = 0;
  // onShown (may be empty) receives whether the form completed without error, on the main thread.
  virtual void ShowConsentForm(std::function<void(bool)> onShown) = 0;
  virtual void ResetForm() = 0;
  virtual bool IsUserInGDPRGeography() = 0;

  bool canRequestAds = false;

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace TavroGames::TavroAdsManager
