/*
 * Defines the static ad events, wraps their listeners so that exceptions stay contained, and
 * empties all the events on a statics reset. A listener added through AdEvent::Add is stored
 * inside a lambda that runs it under World::Guard. The events are process-wide, so a listener
 * stays until its subscription is removed or ClearAll runs.
 */
#include "ads/api/TavroAdsManagerCallbacks.h"

#include "engine/core/Statics.h"
#include "engine/core/World.h"

namespace TavroGames::TavroAdsManager::API {

using C = TavroAdsManagerCallbacks;

// The guard is put on when the listener is added, not when the event is raised, so the raising
// code needs no handling of its own and each listener fails separately.
engine::Subscription AdEvent::Add(Handler handler) {
  // An empty handler goes to the base unwrapped. Wrapped, it would look like a real listener and
  // throw std::bad_function_call on each raise. The qualified call matters as well: a plain Add
  // would call this function again without end.
  if (!handler) return engine::Event<AdData&>::Add(std::move(handler));
  // The handler is moved into the lambda, which then owns it. The AdData reference is passed
  // straight through, so listeners see the slot's own record and not a copy.
  return engine::Event<AdData&>::Add([handler = std::move(handler)](AdData& data) {
    engine::World::Guard("an ad callback listener", [&] { handler(data); });
  });
}

// Each event declared in the header needs its definition here and an entry in ClearAll.
AdEvent C::Banner::OnBannerLoadedEvent;
AdEvent C::Banner::OnBannerLoadedFailedEvent;
AdEvent C::Banner::OnBannerDisplayedEvent;
AdEvent C::Banner::OnBannerFailedToDisplayEvent;
AdEvent C::Banner::OnBannerClickedEvent;
AdEvent C::Banner::OnBannerPaidEvent;
AdEvent C::Banner::OnBannerClosedEvent;

AdEvent C::OpenAd::OnOpenAdLoadedEvent;
AdEvent C::OpenAd::OnOpenAdLoadedFailedEvent;
AdEvent C::OpenAd::OnOpenAdDisplayedEvent;
AdEvent C::OpenAd::OnOpenAdFailedToDisplayEvent;
AdEvent C::OpenAd::OnOpenAdClickedEvent;
AdEvent C::OpenAd::OnOpenAdPaidEvent;
AdEvent C::OpenAd::OnOpenAdClosedEvent;

AdEvent C::Interstitial::OnInterstitialLoadedEvent;
AdEvent C::Interstitial::OnInterstitialLoadedFailedEvent;
AdEvent C::Interstitial::OnInterstitialDisplayedEvent;
AdEvent C::Interstitial::OnInterstitialFailedToDisplayEvent;
AdEvent C::Interstitial::OnInterstitialClickedEvent;
AdEvent C::Interstitial::OnInterstitialPaidEvent;
AdEvent C::Interstitial::OnInterstitialClosedEvent;

AdEvent C::Rewarded::OnRewardedLoadedEvent;
AdEvent C::Rewarded::OnRewardedLoadedFailedEvent;
AdEvent C::Rewarded::OnRewardedDisplayedEvent;
AdEvent C::Rewarded::OnRewardedFailedToDisplayEvent;
AdEvent C::Rewarded::OnRewardedClickedEvent;
AdEvent C::Rewarded::OnRewardedPaidEvent;
AdEvent C::Rewarded::OnRewardedClosedEvent;
AdEvent C::Rewarded::OnRewardedCompleteEvent;

// A plain Event<bool>, so its listeners do not go through the guard in AdEvent::Add.
engine::Event<bool> C::Common::OnToggleLoading;

// The list is written by hand: seven events each for Banner, OpenAd and Interstitial, eight for
// Rewarded. An event left out would keep its listeners across a reset.
void TavroAdsManagerCallbacks::ClearAll() {
  for (AdEvent* e : {&Banner::OnBannerLoadedEvent,
                     &Banner::OnBannerLoadedFailedEvent,
                     &Banner::OnBannerDisplayedEvent,
                     &Banner::OnBannerFailedToDisplayEvent,
                     &Banner::OnBannerClickedEvent,
                     &Banner::OnBannerPaidEvent,
                     &Banner::OnBannerClosedEvent,
                     &OpenAd::OnOpenAdLoadedEvent,
                     &OpenAd::OnOpenAdLoadedFailedEvent,
                     &OpenAd::OnOpenAdDisplayedEvent,
                     &OpenAd::OnOpenAdFailedToDisplayEvent,
                     &OpenAd::OnOpenAdClickedEvent,
                     &OpenAd::OnOpenAdPaidEvent,
                     &OpenAd::OnOpenAdClosedEvent,
                     &Interstitial::OnInterstitialLoadedEvent,
                     &Interstitial::OnInterstitialLoadedFailedEvent,
                     &Interstitial::OnInterstitialDisplayedEvent,
                     &Interstitial::OnInterstitialFailedToDisplayEvent,
                     &Interstitial::OnInterstitialClickedEvent,
                     &Interstitial::OnInterstitialPaidEvent,
                     &Interstitial::OnInterstitialClosedEvent,
                     &Rewarded::OnRewardedLoadedEvent,
                     &Rewarded::OnRewardedLoadedFailedEvent,
                     &Rewarded::OnRewardedDisplayedEvent,
                     &Rewarded::OnRewardedFailedToDisplayEvent,
                     &Rewarded::OnRewardedClickedEvent,
                     &Rewarded::OnRewardedPaidEvent,
                     &Rewarded::OnRewardedClosedEvent,
                     &Rewarded::OnRewardedCompleteEvent})
    e->Clear();
  // Cleared on its own because its type differs and it cannot stand in a list of AdEvent pointers.
  Common::OnToggleLoading.Clear();
}

// Without this, listeners added before a reset would still be called after it, possibly on objects
// that are gone.
FACEDROP_ON_RESET(TavroAdsManagerCallbacks) { TavroAdsManagerCallbacks::ClearAll(); }

}  // namespace TavroGames::TavroAdsManager::API
