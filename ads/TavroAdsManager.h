// The ads manager facade: the one entry point through which the game and the ad components reach
// advertising. A singleton component (template "TavroAdsManager", configured from the JSON asset of the
// same name) that lives for the whole run. It holds the seven settings records, runs the start-up
// (remote configuration, network SDK start, splash ad, preloading), and passes every request on to the
// network ads manager only when it passes its gates: initialised, ads not removed, the placement not
// switched off remotely. Around full-screen ads it raises the loading overlay, pauses the time scale and
// hides the banner. It keeps "REMOVE_AD" and "SESSION_COUNT" in the settings store.
//
// Placement ids are texts; "" stands for none. Every operation runs on the main thread.
// Depends on: ads (components, network manager, remote config), engine.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/TavroAdsManagerConst.h"
#include "ads/TavroAdsManagerSettings.h"
#include "ads/api/AdTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace TavroGames::TavroAdsManager {

class AbstractNetworkAdsManager;
class AdsNetworkSetting;
class BannerPanelImage;

class TavroAdsManager : public engine::Component {
 public:
  // The settings records under the manager's own name too (TavroAdsManager::SettingData ...), where the
  // game's code and its settings assets look for them.
  using SettingData = TavroGames::TavroAdsManager::SettingData;
  using RemoteConfigSettingData = TavroGames::TavroAdsManager::RemoteConfigSettingData;
  using SplashOpenSetting = TavroGames::TavroAdsManager::SplashOpenSetting;
  using BannerSettingData = TavroGames::TavroAdsManager::BannerSettingData;
  using OpenAdSettingData = TavroGames::TavroAdsManager::OpenAdSettingData;
  using InterstitialSettingData = TavroGames::TavroAdsManager::InterstitialSettingData;
  using RewardedSettingData = TavroGames::TavroAdsManager::RewardedSettingData;

  // The singleton: the live one, else one found in the world, else built from the template.
  static TavroAdsManager* Instance();
  // The live one or nullptr; never creates.
  static TavroAdsManager* Existing();
  // Registers the ads templates ("TavroAdsManager", "MAX_AdsManager", "BannerBackGroundCanvas",
  // "AdsLoadingOverlay"); idempotent.
  static void RegisterTemplates();
  // What start-up calls when UseDefaultTracking is on (the ad event tracking's Initialize).
  static void SetTrackingInitializer(std::function<void()> initialize);
  // The screen in pixels that banners and their panel are placed on.
  static engine::Vector2 ScreenSize();

  // ---- settings (configured on the resource; the components read them from here)
  SettingData generalSetting;
  RemoteConfigSettingData remoteConfigSetting;
  SplashOpenSetting splashOpenSetting;
  BannerSettingData bannerSetting;
  OpenAdSettingData openAdSetting;
  InterstitialSettingData interstitialSetting;
  RewardedSettingData rewardedSetting;
  [[nodiscard]] const RemoteConfigSettingData& RemoteConfigSetting() const { return remoteConfigSetting; }
  [[nodiscard]] const BannerSettingData& BannerSetting() const { return bannerSetting; }
  [[nodiscard]] const OpenAdSettingData& OpenAdSetting() const { return openAdSetting; }
  [[nodiscard]] const InterstitialSettingData& InterstitialSetting() const { return interstitialSetting; }
  [[nodiscard]] const RewardedSettingData& RewardedSetting() const { return rewardedSetting; }
  // Applies the template's JSON configuration (the seven records by field name).
  void Configure(const nlohmann::ordered_json& config);

  // ---- start-up
  // Starts Co_Initialize once; later calls are ignored (their callback is never called). The callback
  // receives IsItitialized() when start-up ends.
  void Initialize(std::function<void(bool)> OnInitializeCompleted);
  [[nodiscard]] bool IsItitialized() const { return isInitialized; }
  // The network setting asset, loaded on first use (nullptr when missing).
  const AdsNetworkSetting* AdsSetting();
  [[nodiscard]] AbstractNetworkAdsManager* ActiveAdsManager() const;

  // ---- requests: each is refused unless the manager is initialised, ads are not removed (rewarded ads
  // excepted) and remote configuration has not switched its placement off; a refused show still runs its
  // continuation at once (a rewarded callback with false). Hiding the banner needs initialisation only.
  void ShowBanner(const std::string& placementID, bool isCollapsible, API::BannerSize size,
                  API::BannerPosition position);
  void HideBanner();
  [[nodiscard]] bool IsBannerOn() const;
  void LoadOpenAd(const std::string& placementID);
  void ShowOpenAd(const std::string& placementID, std::function<void()> onAdClosed);
  [[nodiscard]] bool IsShowingOpenAd() const;
  bool CanShowOpenAd(const std::string& placementID);
  void LoadInterstitial(const std::string& placementID);
  void ShowInterstitial(const std::string& placementID, std::function<void()> onAdClosed);
  bool CanShowInterstitialAd(const std::string& placementID);
  [[nodiscard]] bool HasEnoughTimePassedSinceLastInter() const;
  [[nodiscard]] bool IsShowingInterstitial() const;
  void ResetTimeBetweenInterTimeCountDown();
  void LoadReward(const std::string& placementID);
  void ShowReward(const std::string& placementID, std::function<void(bool)> rewardCallback);
  bool CanShowRewardedAd(const std::string& placementID);
  [[nodiscard]] bool IsShowingRewarded() const;
  void ShowConsentForm(std::function<void(bool)> onShownSuccess);
  void ResetConsentFormValue();
  void OpenDebuggerMenu();
  bool IsUserInGDPRGeography();

  // ---- flags and small queries
  [[nodiscard]] bool CanShowAds() const { return !isAdRemoved; }
  void SetShowAdOnResume(bool value) { openAdSetting.ShowAdResume = value; }
  [[nodiscard]] bool CanShowAdWithPlacementID(const std::string& placementID) const;
  [[nodiscard]] static bool CanConnectToInternet();
  // Logs "SET REMOVE AD:True|False", keeps the flag and "REMOVE_AD" (1/0); hides the banner when true.
  void SetRemoveAd(bool removeAd);
  static constexpr const char* FREEZE_OWNER = "TavroAdsManager loading overlay";
  // The loading overlay and time pause around full-screen ads; nested switch-ons do not stack.
  void ToggleLoading(bool isOpen);
  [[nodiscard]] bool IsLoadingOn() const { return _isLoadingOn; }
  // The panel under the banner (created on first use); a no-op when ShowBannerBackGround is off.
  void ToggleBannerBackGround(bool isOn, engine::Vector2 size, API::BannerPosition position);
  BannerPanelImage* GetBannerBackGroundImage();
  [[nodiscard]] engine::GameObject* LoadingObject() const { return loadingObject.get(); }
  // "SESSION_COUNT" (0 when absent); logs "Current Session Is <n>".
  int GetGameSession();

  // State (read by tests and diagnostics).
  bool isAdRemoved = false;
  std::optional<float> currentTimeScale;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void SetLoadingTemplate();
  void SetGameSession();
  void SetRemoveAdDataFromSave();
  void PreloadAds();
  engine::Routine Co_Initialize(std::function<void(bool)> onCompleted);
  engine::Routine Co_ShowSplashOpen();
  // The splash ad of a format (Interstitial or OpenAd): loaded without retry or reload, waited for and
  // shown, every wait in real time.
  engine::Routine Co_ShowSplashAd(API::AdFormat format);
  engine::Routine Co_PreloadAds();
  bool Gate(const std::string& placementID) const;

  static engine::Ref<TavroAdsManager> instance;
  engine::Ref<engine::GameObject> loadingObject;
  bool _isBannerOpen = false;
  bool _isLoadingOn = false;
  bool _isPreloadAdsInitialized = false;
  engine::Ref<AbstractNetworkAdsManager> activeAdsManager;
  bool isInitialized = false;
  bool isInitializeProgressStarted = false;
  std::shared_ptr<const AdsNetworkSetting> adsSetting;
  bool _adsSettingTried = false;
  bool _duplicate = false;
};

}  // namespace TavroGames::TavroAdsManager
