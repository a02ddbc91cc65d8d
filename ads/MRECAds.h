// The medium-rectangle ad (MREC) the game shows in its native-ad slots (the gameplay's result panel, the
// difficulty screen). Unlike the other formats it talks to the mediation SDK itself: it creates, shows,
// hides and destroys the SDK's medium-rectangle view of its ad unit, and reports its own analytics
// ("ad_error_load", "ad_click_custom", "paid_ad_MREC", "ad_impression") and attribution revenue.
// It may be asked for only while the ads manager is initialised, ads are not removed and the remote
// placement "501" is on.
//
// The requests run on the main thread. The SDK's reports arrive on its callback thread: there they only
// set the flags (atomic, read by the screens); the events and revenue reports they make are handed to the
// ads manager's dispatcher and run on the main thread.
// Depends on: ads (TavroAdsManager, AdsRemoteConfigManager), ads/api (ThreadDispatcher), analytics
// (FirebaseManager, AppsFlyerWrapper, the tracking's load-error reason), sandbox/mediation, engine (log).
#pragma once
#include <atomic>
#include <string>

namespace TavroGames::TavroAdsManager {

class MRECAds {
 public:
  static inline const std::string Common_MREC = "501";  // placement id of the MREC

  static std::string adsId;                // the MREC ad unit (16 lowercase hex digits); configuration
  static std::atomic<bool> adReady;        // an MREC has loaded (stays true from then on). Default false
  static std::atomic<bool> isAdLoading;    // a load is pending. Default false
  static std::atomic<bool> isInitialized;  // the SDK reports are subscribed. Default false

  // The ads manager is initialised, ads are not removed, and the remote placement "501" shows.
  static bool IsAvailable();
  // When available and no load is pending: subscribes the SDK reports (first call), then creates the
  // medium-rectangle view of adsId at the bottom centre, which starts its load.
  static void PreloadMRecAds();
  // When available and loaded: logs "Show MREC" and shows the view.
  static void ShowAd();
  // Hides / destroys the view (adReady is left as it is).
  static void HideAd();
  static void DestroyAd();
  [[nodiscard]] static bool IsAdReady() { return adReady; }

  // The SDK's reports (callback thread).
  static void OnMRecAdLoadedEvent(const std::string& adUnitId);
  static void OnMRecAdLoadFailedEvent(const std::string& adUnitId, const std::string& errorMessage);
  static void OnMRecAdClickedEvent(const std::string& adUnitId);
  // `revenue` in US dollars as the SDK reports it.
  static void OnMRecAdRevenuePaidEvent(const std::string& adUnitId, const std::string& adUnitIdentifier,
                                       const std::string& networkName, double revenue,
                                       const std::string& revenuePrecision);
};

}  // namespace TavroGames::TavroAdsManager
