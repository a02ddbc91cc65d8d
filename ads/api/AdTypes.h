// The ads manager's vocabulary: ad formats, slot states, banner sizes and positions, ad networks and the
// AdData record that describes one ad slot and travels with every callback. Read by the ad components,
// the facade and the ad event tracking of analytics.
// Depends on: engine/time (wall clock for RequestTime/ExpiredTime).
//
// Text fields use the empty string where a record has no value yet (never a null or a placeholder text);
// the defaults below are the documented ones.
#pragma once
#include <any>
#include <cstdint>
#include <string>

#include "engine/time/Time.h"

namespace TavroGames::TavroAdsManager::API {

// Enumerations are 32-bit and compared by number.
enum class AdFormat : int32_t {
  Banner = 0,
  CollasibleBanner = 1,
  OpenAd = 2,
  Native = 3,
  Interstitial = 4,
  Rewarded = 5,
  InterstitialReward = 6,
  InterstitialSplash = 7,
};

enum class AdStatus : int32_t { NotLoaded = 0, IsLoading = 1, WaitedToBeloaded = 2, Loaded = 3, Showed = 4 };

enum class BannerSize : int32_t {
  Adaptive = 0,
  Banner = 1,
  Large_Banner = 2,
  Medium_Rectangle = 3,
  FullBanner = 4,
  LeaderBoard = 5,
};

enum class BannerPosition : int32_t {
  Bottom = 0,
  Top = 1,
  Center = 2,
  BottomLeft = 3,
  BottomRight = 4,
  TopLeft = 5,
  TopRight = 6,
};

enum class AdNetwork : int32_t {
  None = 0,
  EngineAds = 1,
  Meta = 2,
  GoogleAdmob = 3,
  IronSource = 4,
  AppLovinMAX = 5
};

// The networks a build can select; only AppLovinMAX has an implementation.
enum class AdsNetwork : int32_t { GoogleAdmob = 3, AppLovinMAX = 5 };

// The value's name as declared ("Interstitial"); the number as text for values outside the enum.
std::string ToString(AdFormat v);
std::string ToString(AdStatus v);
std::string ToString(BannerSize v);
std::string ToString(BannerPosition v);
std::string ToString(AdNetwork v);
std::string ToString(AdsNetwork v);

// One ad slot: identity, timing and revenue. Owned by the slot's record, handed by reference to every
// callback listener, filled by the network adapter.
struct AdData {
  AdData() = default;
  explicit AdData(API::AdFormat format) : AdFormat(format) {}

  std::string PlacementID = "not_set";             // the game's placement id for the current request
  std::string AdID;                                // network ad-unit id of the slot; empty until known
  API::AdFormat AdFormat = API::AdFormat::Banner;  // set by the owning slot record
  std::string PrecisionType;                       // revenue precision reported by the network
  double RevenueInitMicros = 0;                    // revenue × 1,000,000 as first reported for the loaded ad
  double RevenueMicros = 0;                        // revenue × 1,000,000 of the latest paid report
  std::string AdSourceID = "unknown";              // network ad-unit identifier reported with the revenue
  std::string AdSourceName = "unknown";            // name of the network that served the ad
  double LoadTime = 0;                             // milliseconds from the load request to the loaded report
  std::string ErrorReason = "unknown";             // message of the last load or show error
  std::string RevenueBoosterCheck = "false";
  std::string RevenueSource = "unknown";  // "Max" once a paid report arrived
  std::string SdkType = "default";
  engine::WallTime RequestTime = engine::Time::Now();  // time of the last load request
  engine::WallTime ExpiredTime = engine::Time::Now();  // after this the loaded ad is stale
  std::any AdObject;                                   // not used by the components
};

// Milliseconds between two wall-clock times (LoadTime).
double MillisecondsBetween(engine::WallTime from, engine::WallTime to);

}  // namespace TavroGames::TavroAdsManager::API
