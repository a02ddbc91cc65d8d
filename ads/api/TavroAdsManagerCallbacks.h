// The static callback events through which the rest of the system observes advertising, grouped by
// format. Each takes the slot's AdData by reference. The format components raise them on the main
// thread; any part of the system (the ad event tracking first) adds listeners. An event with no
// listener does nothing. A Statics reset removes every listener. Listeners are kept apart: one that
// throws is logged, and the other listeners and the raising component's bookkeeping (the game's
// continuation among it) go on.
#pragma once
#include "ads/api/AdTypes.h"
#include "engine/core/Event.h"

namespace TavroGames::TavroAdsManager::API {

class AdEvent : public engine::Event<AdData&> {
 public:
  // Adds a listener whose exceptions stay inside it.
  engine::Subscription Add(Handler handler);
  engine::Subscription operator+=(Handler handler) { return Add(std::move(handler)); }
};

struct TavroAdsManagerCallbacks {
  struct Banner {
    static AdEvent OnBannerLoadedEvent;
    static AdEvent OnBannerLoadedFailedEvent;
    static AdEvent OnBannerDisplayedEvent;
    static AdEvent OnBannerFailedToDisplayEvent;
    static AdEvent OnBannerClickedEvent;
    static AdEvent OnBannerPaidEvent;
    static AdEvent OnBannerClosedEvent;
  };
  struct OpenAd {
    static AdEvent OnOpenAdLoadedEvent;
    static AdEvent OnOpenAdLoadedFailedEvent;
    static AdEvent OnOpenAdDisplayedEvent;
    static AdEvent OnOpenAdFailedToDisplayEvent;
    static AdEvent OnOpenAdClickedEvent;
    static AdEvent OnOpenAdPaidEvent;
    static AdEvent OnOpenAdClosedEvent;
  };
  struct Interstitial {
    static AdEvent OnInterstitialLoadedEvent;
    static AdEvent OnInterstitialLoadedFailedEvent;
    static AdEvent OnInterstitialDisplayedEvent;
    static AdEvent OnInterstitialFailedToDisplayEvent;
    static AdEvent OnInterstitialClickedEvent;
    static AdEvent OnInterstitialPaidEvent;
    static AdEvent OnInterstitialClosedEvent;
  };
  struct Rewarded {
    static AdEvent OnRewardedLoadedEvent;
    static AdEvent OnRewardedLoadedFailedEvent;
    static AdEvent OnRewardedDisplayedEvent;
    static AdEvent OnRewardedFailedToDisplayEvent;
    static AdEvent OnRewardedClickedEvent;
    static AdEvent OnRewardedPaidEvent;
    static AdEvent OnRewardedClosedEvent;
    static AdEvent OnRewardedCompleteEvent;
  };
  struct Common {
    static engine::Event<bool> OnToggleLoading;  // true: the loading overlay came on
  };

  // Removes every listener of every event (also done by a Statics reset).
  static void ClearAll();
};

}  // namespace TavroGames::TavroAdsManager::API
