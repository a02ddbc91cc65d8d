// The medium-rectangle ad (MREC) the result and difficulty screens show in their native-ad slot. It is
// available only when the ads facade is initialised, ads are not removed and the remote placement "501"
// is on; until the mediation side of it is built this build reports it as never available, so every
// operation below is a safe no-op and adReady stays false.
// Depends on: ads/AdsFacade, engine (log).
#pragma once
#include <string>

class MRECAds {
 public:
  static inline const std::string Common_MREC = "501";  // placement id of the MREC

  static std::string adsId;   // the MREC ad unit (16 lowercase hex digits); configuration
  static bool adReady;        // an MREC has loaded. Default false
  static bool isAdLoading;    // a load is pending. Default false
  static bool isInitialized;  // the SDK reports are subscribed. Default false

  // Whether an MREC may be asked for now (false in this build).
  static bool IsAvailable();
  // Starts a load when available and none is pending.
  static void PreloadMRecAds();
  // Logs "Show MREC" and shows it when available and loaded.
  static void ShowAd();
  static void HideAd();
  static void DestroyAd();
  [[nodiscard]] static bool IsAdReady() { return adReady; }
};
