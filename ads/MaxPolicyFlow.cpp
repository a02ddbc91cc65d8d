/*
 * Wraps the SDK's consent geography and consent form for the policy flow. The form's result
 * crosses to the main thread before the caller's function sees it.
 */
#include "ads/MaxPolicyFlow.h"

#include "ads/api/ThreadDispatcher.h"
#include "engine/log/Log.h"
#include "sandbox/mediation/Mediation.h"

namespace TavroGames::TavroAdsManager {
namespace {
using sandbox::mediation::ConsentGeography;
using sandbox::mediation::Mediation;
}  // namespace

bool MaxPolicyFlow::IsUserInGDPRGeography() {
  const ConsentGeography g = Mediation::Configuration().consentFlowUserGeography;
  engine::Log::Error(std::string("Check User GDPR Area: ") + sandbox::mediation::ToString(g));
  // Every geography other than Gdpr gives false.
  return g == ConsentGeography::Gdpr;
}

void MaxPolicyFlow::ShowConsentForm(std::function<void(bool)> onShown) {
  Mediation::ShowConsentForm([onShown](const std::optional<sandbox::mediation::ErrorInfo>& error) {
    // Calling an empty std::function throws, so without a continuation nothing is queued.
    if (!onShown) return;
    const bool ok = !error.has_value();
    // The caller's continuation runs even if the flow's object has gone meanwhile.
    ThreadDispatcher::ExecuteOnMainThread([onShown, ok] { onShown(ok); });
  });
}

}  // namespace TavroGames::TavroAdsManager
