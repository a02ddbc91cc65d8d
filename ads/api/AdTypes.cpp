/*
 * Turns the ad enums into text and measures the time between two wall-clock values. Most overloads
 * index a table of names by the enum's number, so the order of each table must follow the enum's
 * declaration. AdsNetwork uses a switch instead, because its numbers have gaps.
 */
#include "ads/api/AdTypes.h"

#include <chrono>

namespace TavroGames::TavroAdsManager::API {
namespace {
// N is deduced from the table, so the bound follows its length. The sign is tested before the cast
// because a negative number would become a huge size_t. With the five AdStatus names, 3 gives
// "Loaded" and 9 gives "9".
template <size_t N>
std::string Name(const char* const (&names)[N], int32_t v) {
  if (v >= 0 && static_cast<size_t>(v) < N) return names[v];
  return std::to_string(v);
}
}  // namespace

std::string ToString(AdFormat v) {
  static const char* const names[] = {"Banner",
                                      "CollasibleBanner",
                                      "OpenAd",
                                      "Native",
                                      "Interstitial",
                                      "Rewarded",
                                      "InterstitialReward",
                                      "InterstitialSplash"};
  return Name(names, static_cast<int32_t>(v));
}

std::string ToString(AdStatus v) {
  static const char* const names[] = {"NotLoaded", "IsLoading", "WaitedToBeloaded", "Loaded", "Showed"};
  return Name(names, static_cast<int32_t>(v));
}

std::string ToString(BannerSize v) {
  static const char* const names[] = {"Adaptive",         "Banner",     "Large_Banner",
                                      "Medium_Rectangle", "FullBanner", "LeaderBoard"};
  return Name(names, static_cast<int32_t>(v));
}

std::string ToString(BannerPosition v) {
  static const char* const names[] = {"Bottom",      "Top",     "Center",  "BottomLeft",
                                      "BottomRight", "TopLeft", "TopRight"};
  return Name(names, static_cast<int32_t>(v));
}

std::string ToString(AdNetwork v) {
  static const char* const names[] = {"None",        "EngineAds",  "Meta",
                                      "GoogleAdmob", "IronSource", "AppLovinMAX"};
  return Name(names, static_cast<int32_t>(v));
}

// The two enumerators are 3 and 5; a 4 matches neither case and comes out as "4".
std::string ToString(AdsNetwork v) {
  switch (v) {
    case AdsNetwork::GoogleAdmob:
      return "GoogleAdmob";
    case AdsNetwork::AppLovinMAX:
      return "AppLovinMAX";
  }
  return std::to_string(static_cast<int32_t>(v));
}

// Keeps fractions of a millisecond and is negative when `to` lies before `from`; times 1.5 s apart
// give 1500.0.
double MillisecondsBetween(engine::WallTime from, engine::WallTime to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace TavroGames::TavroAdsManager::API
