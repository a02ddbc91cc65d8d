// The mediation adapter's consent flow: the SDK's consent geography and its consent form.
#pragma once
#include "ads/AbstractPolicyFlow.h"

namespace TavroGames::TavroAdsManager {

class MaxPolicyFlow : public AbstractPolicyFlow {
 public:
  void InitPolicyFlow() override {}
  // The completion runs onShown(true) without error, onShown(false) with one, on the main thread.
  void ShowConsentForm(std::function<void(bool)> onShown) override;
  void ResetForm() override {}
  // Logs (as an error) "Check User GDPR Area: <geography>"; true only in the GDPR region.
  bool IsUserInGDPRGeography() override;
};

}  // namespace TavroGames::TavroAdsManager
