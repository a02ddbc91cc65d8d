// The seven settings records of the ads manager: every tunable with its default. TavroAdsManager holds
// one of each (configured from the "TavroAdsManager" JSON asset); the format components, the remote
// configuration reader and the adapter read them from there.
// Depends on: ads/api (AdFormat), engine/core (Ref, Math), nlohmann-json.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/api/AdTypes.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace TavroGames::TavroAdsManager {

class BannerPanelImage;

struct SettingData {
  float FirebaseTimeout = 5.f;          // s: longest wait for the remote configuration at start-up
  float AdInitializeTimeout = 7.f;      // s: longest wait for the network SDK's initialisation report
  bool PauseTimeWhenShowAd = true;      // time scale 0 while the loading overlay is on
  bool ToggleLoadingWhenShowAd = true;  // overlay, banner hidden and OnToggleLoading around full-screen ads
  std::string LoadingUITemplate;        // template of the loading overlay; empty: none
  bool UseDefaultTracking = true;       // subscribe the ad event tracking at start-up
  // Formats preloaded after start-up, in this order.
  std::vector<API::AdFormat> PreloadAds{API::AdFormat::OpenAd, API::AdFormat::Interstitial,
                                        API::AdFormat::Rewarded};
};

struct RemoteConfigSettingData {
  std::string ads_Placement_Config_Key = "ads_placement_config_2";
  std::string ad_time_out_key = "ad_time_out";
  std::string time_between_inter_sec_key = "time_between_inter_sec";
  std::string session_before_first_openAd_key = "session_before_first_openAd";
  std::string is_using_collapsible_key = "is_using_collapsible";
  int AD_LOAD_TIME_OUT = 7;             // s
  int TIME_BETWEEN_INTER_SEC = 20;      // s
  int SESSION_BEFORE_FIRST_OPENAD = 2;  // launches
  bool IS_USING_COLLAPSIBLE = true;
};

struct SplashOpenSetting {
  std::string AppOpenAdPlacementID;      // placement of the splash app-open ad; empty: none
  std::string SplashInterAdPlacementID;  // placement of the splash interstitial; empty: none
  float SplashOpenTimeout = 7.f;         // s: longest wait for the splash ad to load
};

struct BannerSettingData {
  bool ReloadIfLoadedFail = true;
  int LoadFailedRetryAttempts = 6;               // cap of the retry exponent
  bool ShowBannerBackGround = true;              // a coloured panel behind the banner
  engine::Vector2 BannerBorderSize{15.f, 15.f};  // added to the banner size to size the panel
  engine::Color BackGroundColor{1, 1, 1, 1};
  std::string BackGroundSprite;                         // not read by any operation
  engine::Ref<BannerPanelImage> bannerBackGroundImage;  // the panel, created on first use

  // The panel: when unset, instantiates "BannerBackGroundCanvas" under `owner` and keeps the first panel
  // image in it. nullptr when the resource cannot be built.
  BannerPanelImage* BannerBackGroundImage(engine::Transform* owner);
};

struct OpenAdSettingData {
  bool ReloadIfLoadedFail = true;
  bool ReloadAfterShow = true;  // load again after the ad closed or failed to show
  int LoadFailedRetryAttempts = 6;
  float TimeIntervalBetweenAds = 5.f;  // s of game time the resume ad needs since the component began
  bool ShowAdResume = true;            // an app-open ad when the app returns to the foreground
  std::string PlacementIdSplashResume = "402";
};

struct InterstitialSettingData {
  bool ReloadIfLoadedFail = true;
  bool ReloadAfterShow = true;
  int LoadFailedRetryAttempts = 6;
  bool WaitForLoadingAdIfNotReady = true;  // wait up to the load time-out instead of 0.5 s
};

struct RewardedSettingData {
  bool ReloadIfLoadedFail = true;
  int LoadFailedRetryAttempts = 6;
  // Cached rewarded slots per ad unit: rewardedCacheAds when 2 or more, else 1.
  [[nodiscard]] int RewardedCacheAds() const { return rewardedCacheAds >= 2 ? rewardedCacheAds : 1; }
  void SetRewardedCacheAds(int n) { rewardedCacheAds = n; }

 private:
  friend void from_json(const nlohmann::ordered_json& j, RewardedSettingData& s);
  int rewardedCacheAds = 1;
};

// Readers of the asset's records: members are matched by their field names; a missing member keeps its
// default, one of the wrong type is reported with an error line and keeps its default.
void from_json(const nlohmann::ordered_json& j, SettingData& s);
void from_json(const nlohmann::ordered_json& j, RemoteConfigSettingData& s);
void from_json(const nlohmann::ordered_json& j, SplashOpenSetting& s);
void from_json(const nlohmann::ordered_json& j, BannerSettingData& s);
void from_json(const nlohmann::ordered_json& j, OpenAdSettingData& s);
void from_json(const nlohmann::ordered_json& j, InterstitialSettingData& s);
void from_json(const nlohmann::ordered_json& j, RewardedSettingData& s);

}  // namespace TavroGames::TavroAdsManager
