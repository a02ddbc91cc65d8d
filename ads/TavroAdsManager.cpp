/*
 * Carries advertising from launch to preloading, then forwards requests to the active network
 * manager. Instance finds or builds the singleton; Initialize starts one coroutine that waits for
 * remote configuration, starts the network, sets isInitialized, runs the splash ad, calls the
 * caller back and preloads. Banner, open-ad and interstitial requests pass Gate, while rewarded
 * ones make their own checks because ad removal does not stop them. Each request looks the network
 * manager up afresh, so a destroyed one counts as absent. The waits for configuration, network and
 * ad loads spend a real-time Budget, and start-up goes on when it runs out.
 */
#include "ads/TavroAdsManager.h"

#include <climits>
#include <mutex>
#include <utility>

#include "ads/AbstractNetworkAdsManager.h"
#include "ads/AdsLoadingOverlay.h"
#include "ads/AdsManagerSetting.h"
#include "ads/AdsNetworkSetting.h"
#include "ads/AdsRemoteConfigManager.h"
#include "ads/AdsThreading.h"
#include "ads/BannerPanelImage.h"
#include "ads/MaxAdsManager.h"
#include "ads/MaxBanner.h"
#include "ads/MaxInterstitial.h"
#include "ads/MaxOpenAd.h"
#include "ads/MaxPolicyFlow.h"
#include "ads/MaxRewarded.h"
#include "ads/MaxRewardedInterstitial.h"
#include "ads/NetworkFactory.h"
#include "ads/PreloadAdsManager.h"
#include "ads/RemoteValues.h"
#include "ads/api/TavroAdsManagerCallbacks.h"
#include "ads/api/ThreadDispatcher.h"
#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Graphics.h"
#include "engine/resources/Templates.h"
#include "engine/time/Time.h"

namespace TavroGames::TavroAdsManager {
namespace {
using API::AdFormat;
using API::BannerPosition;
using API::BannerSize;

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// A function-local static, so a caller may set the initializer before this file's own statics have
// been constructed.
std::function<void()>& TrackingInitializer() {
  static std::function<void()> f;
  return f;
}
}  // namespace

FACEDROP_ON_RESET(TavroAdsManagerTracking) { TrackingInitializer() = nullptr; }

engine::Ref<TavroAdsManager> TavroAdsManager::instance;

void TavroAdsManager::SetTrackingInitializer(std::function<void()> initialize) {
  TrackingInitializer() = std::move(initialize);
}

// ---- templates

void TavroAdsManager::RegisterTemplates() {
  // Instance calls this whenever it has to build the manager, so the registration is guarded to
  // run once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Templates::Register("TavroAdsManager", [](const nlohmann::ordered_json* config) {
      auto* go = engine::GameObject::Create("TavroAdsManager");
      go->SetActive(false);  // configured before it wakes, as a built resource is
      // The dispatcher first: it drains before the other components update, every frame from start-up.
      go->AddComponent<ThreadDispatcher>();
      auto* mgr = go->AddComponent<TavroAdsManager>();
      if (config) mgr->Configure(*config);
      go->SetActive(true);
      return go;
    });
    engine::Templates::Register("MAX_AdsManager", [](const nlohmann::ordered_json*) {
      auto* go = engine::GameObject::Create("MAX_AdsManager");
      go->SetActive(false);
      auto* mgr = go->AddComponent<MaxAdsManager>();
      // The ad components are handed to the manager while the object is still inactive, so the
      // references are in place before anything on it wakes.
      auto& c = mgr->adComponents;
      c.privacyFlow = go->AddComponent<MaxPolicyFlow>();
      c.bannerAd = go->AddComponent<MaxBanner>();
      c.openAd = go->AddComponent<MaxOpenAd>();
      c.interstitialAd = go->AddComponent<MaxInterstitial>();
      c.rewardedAd = go->AddComponent<MaxRewarded>();
      c.rewardedInterstitialAd = go->AddComponent<MaxRewardedInterstitial>();
      go->AddComponent<AdsManagerSetting>();
      go->AddComponent<PreloadAdsManager>();
      go->SetActive(true);
      return go;
    });
    engine::Templates::Register("BannerBackGroundCanvas",
                                [](const nlohmann::ordered_json*) { return BuildBannerBackGroundCanvas(); });
    engine::Templates::Register("AdsLoadingOverlay",
                                [](const nlohmann::ordered_json*) { return BuildAdsLoadingOverlay(); });
  });
}

// ---- singleton

TavroAdsManager* TavroAdsManager::Existing() {
  // A component already marked destroyed may still be reachable through the reference, so it is
  // treated as absent.
  auto* live = instance.get();
  return live && !live->IsDestroyed() ? live : nullptr;
}

TavroAdsManager* TavroAdsManager::Instance() {
  if (auto* live = Existing()) return live;
  engine::World* w = engine::World::Current();
  if (!w) return nullptr;
  // A manager may be in the world before its Awake has stored it in instance; adopting it here
  // avoids building a second one. Rejected duplicates are skipped, even while their destruction is
  // still pending.
  for (auto* found : w->FindObjectsOfType<TavroAdsManager>(true))
    if (!found->IsDestroyed() && !found->_duplicate) {
      instance = found;
      return found;
    }
  RegisterTemplates();
  engine::Templates::Instantiate("TavroAdsManager");
  // The new manager's Awake stores it in instance, so the result is read back from there rather
  // than from the instantiated object.
  return Existing();
}

void TavroAdsManager::Configure(const nlohmann::ordered_json& config) {
  if (!config.is_object()) {
    engine::Log::Error("TavroAdsManager asset: not an object; the defaults are used");
    return;
  }
  // A key missing from the JSON leaves its record as it was, so a partial asset overrides just the
  // records it names.
  auto read = [&](const char* key, auto& record) {
    if (auto it = config.find(key); it != config.end()) from_json(*it, record);
  };
  read("generalSetting", generalSetting);
  read("remoteConfigSetting", remoteConfigSetting);
  read("splashOpenSetting", splashOpenSetting);
  read("bannerSetting", bannerSetting);
  read("openAdSetting", openAdSetting);
  read("interstitialSetting", interstitialSetting);
  read("rewardedSetting", rewardedSetting);
}

void TavroAdsManager::Awake() {
  // The first live manager wins. A later one marks itself before asking for destruction, so that
  // Instance cannot pick it up in the meantime, and it leaves instance untouched.
  if (auto* live = Existing(); live && live != this) {
    _duplicate = true;
    engine::GameObject::Destroy(gameObject());
  } else {
    instance = this;
    engine::GameObject::DontDestroyOnLoad(gameObject());
  }
  // The banner panel starts hidden; ToggleBannerBackGround turns it on when there is a banner to
  // sit under.
  if (auto* panel = bannerSetting.BannerBackGroundImage(transform())) panel->gameObject()->SetActive(false);
}

void TavroAdsManager::OnDestroy() {
  // Only the manager that instance refers to may clear it; otherwise the end of a duplicate would
  // drop the live singleton.
  if (instance.get() == this) instance.Reset();
}

AbstractNetworkAdsManager* TavroAdsManager::ActiveAdsManager() const {
  auto* m = activeAdsManager.get();
  return m && !m->IsDestroyed() ? m : nullptr;
}

const AdsNetworkSetting* TavroAdsManager::AdsSetting() {
  // One attempt: a missing asset is reported once, not at every ad-unit lookup.
  if (!adsSetting && !_adsSettingTried) {
    _adsSettingTried = true;
    adsSetting = AdsNetworkSetting::LoadInstance();
  }
  // The shared pointer stays in adsSetting, so the raw pointer returned here is valid as long as
  // the manager lives. After a failed attempt it is nullptr on every call.
  return adsSetting.get();
}

// ---- start-up

void TavroAdsManager::Initialize(std::function<void(bool)> OnInitializeCompleted) {
  if (isInitializeProgressStarted) return;
  // Set before the coroutine starts, so a call to Initialize made from inside its first steps is
  // already ignored.
  isInitializeProgressStarted = true;
  StartCoroutine(Co_Initialize(std::move(OnInitializeCompleted)));
}

// Builds the overlay named in the settings, parents it to the manager and leaves it inactive until
// ToggleLoading shows it. With no name or a failed template loadingObject stays empty, which
// ToggleLoading allows for.
void TavroAdsManager::SetLoadingTemplate() {
  if (generalSetting.LoadingUITemplate.empty()) return;
  engine::GameObject* go = engine::Templates::Instantiate(generalSetting.LoadingUITemplate);
  if (!go) return;
  go->transform()->SetParent(transform(), false);
  loadingObject = go;
  go->SetActive(false);
}

void TavroAdsManager::SetGameSession() {
  // Saturates, as the ad-close counters do: a stored INT_MAX must not wrap to a negative launch count.
  const int n = engine::Prefs::GetInt("SESSION_COUNT", 0);
  // The count includes the launch in progress: an absent key reads as 0, so the first launch
  // stores 1.
  engine::Prefs::SetInt("SESSION_COUNT", n == INT_MAX ? n : n + 1);
}

int TavroAdsManager::GetGameSession() {
  const int n = engine::Prefs::GetInt("SESSION_COUNT", 0);
  engine::Log::Info("Current Session Is " + std::to_string(n));
  return n;
}

// Exactly 1 means removed; an absent key reads as 0 and leaves ads on.
void TavroAdsManager::SetRemoveAdDataFromSave() { isAdRemoved = engine::Prefs::GetInt("REMOVE_AD", 0) == 1; }

namespace {
// One step of a budgeted real-time wait: the budget counts real elapsed time, so a frame that lasts longer
// than the step cannot stretch a time-out (a 0.01 s step takes a whole frame at 60 fps).
struct Budget {
  float remaining;
  // Taken when the Budget is created, so the clock runs from that moment and not from the first
  // Spend.
  double since = RealNow();
  void Spend() {
    const double now = RealNow();
    // May fall below zero: with 0.02 s left, a frame of 0.05 s leaves -0.03. The loops therefore
    // test for more than zero, and a time-out of zero or less skips the wait entirely.
    remaining -= static_cast<float>(now - since);
    since = now;
  }
};
}  // namespace

// Runs the start-up steps in a fixed order. The session count and the ad-removal flag come first
// because the splash step tests both, and remote configuration is awaited before the network
// starts because the later placement checks read it.
engine::Routine TavroAdsManager::Co_Initialize(std::function<void(bool)> onCompleted) {
  SetLoadingTemplate();
  SetGameSession();
  SetRemoveAdDataFromSave();
  RemoteValues::CheckAndHandleFetchConfig(
      [](bool success) { AdsRemoteConfigManager::OnRemoteConfigFetched(nullptr, success); });
  {
    Budget b{generalSetting.FirebaseTimeout};
    // Ends on the fetched flag or on the time-out, whichever is first; after a time-out start-up
    // simply continues.
    while (b.remaining > 0 && !AdsRemoteConfigManager::IsFirebaseFeteched()) {
      co_await engine::WaitForSecondsRealtime(0.01f);
      b.Spend();
    }
  }
  if (generalSetting.UseDefaultTracking && TrackingInitializer()) TrackingInitializer()();
  AbstractNetworkAdsManager* network = NetworkFactory::GetSelectedNetworkAdsManager();
  if (!network) {
    // Without a network the game starts without advertising: every gated request runs its
    // continuation at once.
    engine::Log::Error("TavroAdsManager: no network ads manager; the game goes on without ads");
    // isInitialized is still false here, so the callback receives false, and since nothing else
    // sets the flag, Gate goes on refusing for the rest of the run.
    if (onCompleted) onCompleted(isInitialized);
    co_return;
  }
  activeAdsManager = network;
  network->Initialize();
  {
    Budget b{generalSetting.AdInitializeTimeout};
    // The network manager is looked up again at each turn because it can be destroyed while the
    // coroutine is suspended; the loop then runs out its budget without touching it.
    while (b.remaining > 0 && !(ActiveAdsManager() && ActiveAdsManager()->IsInitialized())) {
      co_await engine::WaitForSecondsRealtime(0.01f);
      b.Spend();
    }
  }
  // Set when the wait ends, whether the network reported ready or the budget ran out, so it means
  // that start-up got this far. It must precede the splash step: Gate and the CanShow queries
  // return false without it, and no splash ad could load.
  isInitialized = true;
  co_await Co_ShowSplashOpen();
  engine::Log::Info("Finish Show Splash Open");
  if (onCompleted) onCompleted(isInitialized);
  // Preloading begins after the splash routine has put the reload settings back, so the preloaded
  // ads run with the configured values.
  PreloadAds();
}

// Picks at most one splash ad, trying the interstitial placement before the open-ad one. The open
// ad gets its turn when the interstitial has no placement or is refused by remote configuration;
// an interstitial that is chosen but fails to load is not replaced by it.
engine::Routine TavroAdsManager::Co_ShowSplashOpen() {
  const std::string& inter = splashOpenSetting.SplashInterAdPlacementID;
  const std::string& open = splashOpenSetting.AppOpenAdPlacementID;
  // The session count already includes this launch. With SESSION_BEFORE_FIRST_OPENAD at 2, the
  // first launch compares 1 < 2 and shows nothing, while the second compares 2 < 2 and goes on.
  // The limit covers the interstitial splash as well as the open ad.
  if (isAdRemoved || (inter.empty() && open.empty()) ||
      GetGameSession() < AdsRemoteConfigManager::SESSION_BEFORE_FIRST_OPENAD)
    co_return;
  if (!inter.empty() && AdsRemoteConfigManager::CheckCanGetPlacementIDDataFromRemoteConfig(inter) &&
      AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig(inter)) {
    co_await Co_ShowSplashAd(API::AdFormat::Interstitial);
    co_return;
  }
  if (!open.empty() && AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig(open)) {
    co_await Co_ShowSplashAd(API::AdFormat::OpenAd);
    co_return;
  }
}

// Loads one ad, waits for it within SplashOpenTimeout, shows it if it is ready and returns once it
// has closed. Both formats share the same path and differ in the settings and calls selected by
// inter.
engine::Routine TavroAdsManager::Co_ShowSplashAd(API::AdFormat format) {
  const bool inter = format == API::AdFormat::Interstitial;
  const std::string placement =
      inter ? splashOpenSetting.SplashInterAdPlacementID : splashOpenSetting.AppOpenAdPlacementID;
  // References into the live settings records, not copies: writing through them changes what the
  // ad components read, which is how the splash load is made a single attempt.
  bool& reloadAfterShow = inter ? interstitialSetting.ReloadAfterShow : openAdSetting.ReloadAfterShow;
  bool& reloadIfFailed = inter ? interstitialSetting.ReloadIfLoadedFail : openAdSetting.ReloadIfLoadedFail;
  auto ready = [this, inter, &placement] {
    return inter ? CanShowInterstitialAd(placement) : CanShowOpenAd(placement);
  };
  // The splash load neither retries nor reloads after the show.
  const bool savedReloadAfterShow = std::exchange(reloadAfterShow, false);
  const bool savedReloadIfFailed = std::exchange(reloadIfFailed, false);
  Budget b{splashOpenSetting.SplashOpenTimeout};
  if (inter)
    LoadInterstitial(placement);
  else
    LoadOpenAd(placement);
  // Readiness is tested before the budget, so an ad that arrives during the last step still
  // counts: with 0.05 s left, a 0.1 s wait overspends, yet ready() is asked once more and the ad
  // is shown.
  while (!ready() && b.remaining > 0) {
    co_await engine::WaitForSecondsRealtime(0.1f);
    b.Spend();
  }
  const bool shown = ready();
  engine::Log::Info(std::string(inter ? "FINISH SLASH INTERSTITIAL LOAD TIMEOUT, RESULT IS "
                                      : "FINISH OPENAD LOAD TIMEOUT, RESULT IS ") +
                    TrueFalse(shown));
  if (shown) {
    // Shared: the continuation may outlive this routine if the manager goes first.
    auto closed = std::make_shared<bool>(false);
    auto onClosed = [closed] { *closed = true; };
    // If the gate has closed since the load, the Show call runs onClosed at once, and the wait
    // below ends at its first test.
    if (inter)
      ShowInterstitial(placement, onClosed);
    else
      ShowOpenAd(placement, onClosed);
    // Real time, as every wait of the start-up: game time stands still while the time scale is 0 (a
    // paused game, the offline screen), and the start-up would never finish.
    while (!*closed) co_await engine::WaitForSecondsRealtime(0.02f);
  }
  // Restored after the ad has closed, since the show itself must still see reloading switched off.
  reloadAfterShow = savedReloadAfterShow;
  reloadIfFailed = savedReloadIfFailed;
}

void TavroAdsManager::PreloadAds() {
  // One preload pass per manager; the flag is not cleared again.
  if (_isPreloadAdsInitialized) return;
  _isPreloadAdsInitialized = true;
  StartCoroutine(Co_PreloadAds());
}

// Preloads the configured formats one after another, in list order. Each gets up to 5 s to become
// ready before the next one starts, so three slow formats take about 15 s, and one that is ready
// at once causes no wait.
engine::Routine TavroAdsManager::Co_PreloadAds() {
  engine::Log::Info("Start PreLoad Ads");
  // A copy, because the loop suspends between formats and a change to the settings list meanwhile
  // would invalidate its iterators.
  const auto formats = generalSetting.PreloadAds;
  for (AdFormat format : formats) {
    // Looked up for each format, as the network manager may have gone during the previous wait;
    // the rest of the list is then dropped.
    AbstractNetworkAdsManager* network = ActiveAdsManager();
    if (!network) co_return;
    std::function<bool()> ready;
    switch (format) {
      case AdFormat::OpenAd:
        // Inside the switch, continue moves the for loop to the next format and so skips the wait
        // below, which has nothing to wait for.
        if (isAdRemoved) continue;
        engine::Log::Info("Preload Open Ad");
        network->PreloadOpenAd();
        ready = [this] { return CanShowOpenAd(""); };
        break;
      case AdFormat::Interstitial:
        if (isAdRemoved) continue;
        engine::Log::Info("Preload Interstitial Ad");
        network->PreloadInterstitial();
        ready = [this] { return CanShowInterstitialAd(""); };
        break;
      case AdFormat::Rewarded:
        // Ad removal does not block rewarded ads.
        engine::Log::Info("Preload Reward Ad");
        network->PreloadRewardedAd();
        ready = [this] { return CanShowRewardedAd(""); };
        break;
      default:
        // Formats without a preload call are passed over, and ready, still empty here, is not
        // called.
        continue;
    }
    Budget b{5.f};
    while (b.remaining > 0 && !ready()) {
      co_await engine::WaitForSecondsRealtime(0.1f);
      b.Spend();
    }
  }
}

// ---- gated requests

bool TavroAdsManager::Gate(const std::string& placementID) const {
  // The common test for banner, open-ad and interstitial requests. Rewarded requests do not use
  // it, because it refuses everything once ads are removed.
  return isInitialized && !isAdRemoved && AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig(placementID);
}

void TavroAdsManager::ShowBanner(const std::string& placementID, bool isCollapsible, BannerSize size,
                                 BannerPosition position) {
  if (!Gate(placementID)) return;
  // A collapsible banner needs both the caller's wish and the remote switch; if either is off, a
  // plain banner is requested.
  if (auto* n = ActiveAdsManager())
    n->ShowBanner(placementID, isCollapsible && AdsRemoteConfigManager::IS_USING_COLLAPSIBLE, size, position);
}

void TavroAdsManager::HideBanner() {
  // Gate is not used here: SetRemoveAd sets isAdRemoved before it hides the banner, and the gate
  // would then refuse to take it down.
  if (!isInitialized) return;
  if (auto* n = ActiveAdsManager()) n->HideBanner();
}

bool TavroAdsManager::IsBannerOn() const {
  auto* n = ActiveAdsManager();
  return n && n->IsBannerOn();
}

void TavroAdsManager::LoadOpenAd(const std::string& placementID) {
  if (!Gate(placementID)) return;
  if (auto* n = ActiveAdsManager()) n->LoadOpenAd(placementID);
}

void TavroAdsManager::ShowOpenAd(const std::string& placementID, std::function<void()> onAdClosed) {
  auto* n = ActiveAdsManager();
  // The continuation is either run here or moved on to the network manager, never both, so a
  // caller waiting for the close is released even when no ad is shown.
  if (!Gate(placementID) || !n) {
    if (onAdClosed) onAdClosed();
    return;
  }
  n->ShowOpenAd(placementID, std::move(onAdClosed));
}

bool TavroAdsManager::IsShowingOpenAd() const {
  auto* n = ActiveAdsManager();
  return isInitialized && n && n->IsShowingOpenAd();
}

bool TavroAdsManager::CanShowOpenAd(const std::string& placementID) {
  auto* n = ActiveAdsManager();
  // Reports whether the network has an ad available and leaves out ad removal and the remote
  // switch, which Gate tests at show time. A true result can therefore still end in a refused
  // show. CanShowInterstitialAd works the same way.
  return isInitialized && n && n->IsOpenAdAvailable(placementID);
}

void TavroAdsManager::LoadInterstitial(const std::string& placementID) {
  if (!Gate(placementID)) return;
  if (auto* n = ActiveAdsManager()) n->LoadInterstitial(placementID);
}

void TavroAdsManager::ShowInterstitial(const std::string& placementID, std::function<void()> onAdClosed) {
  auto* n = ActiveAdsManager();
  if (!Gate(placementID) || !n) {
    if (onAdClosed) onAdClosed();
    return;
  }
  n->ShowInterstitial(placementID, std::move(onAdClosed));
}

bool TavroAdsManager::CanShowInterstitialAd(const std::string& placementID) {
  auto* n = ActiveAdsManager();
  return isInitialized && n && n->CanShowInterstitial(placementID);
}

bool TavroAdsManager::HasEnoughTimePassedSinceLastInter() const {
  auto* n = ActiveAdsManager();
  return isInitialized && n && n->HasEnoughTimePassedSinceLastInter();
}

bool TavroAdsManager::IsShowingInterstitial() const {
  auto* n = ActiveAdsManager();
  return isInitialized && n && n->IsShowingInterstitial();
}

void TavroAdsManager::ResetTimeBetweenInterTimeCountDown() {
  // Needs no initialisation check; without a live network manager there is no countdown to reset.
  if (auto* n = ActiveAdsManager()) n->ResetTimeBetweenInterCountDown();
}

void TavroAdsManager::LoadReward(const std::string& placementID) {
  // Loading a rewarded ad asks for initialisation alone; the remote switch for the placement is
  // tested in ShowReward.
  if (!isInitialized) return;
  if (auto* n = ActiveAdsManager()) n->LoadRewarded(placementID);
}

void TavroAdsManager::ShowReward(const std::string& placementID, std::function<void(bool)> rewardCallback) {
  auto* n = ActiveAdsManager();
  // Gate without its ad-removal test, so players who removed ads can still earn rewards. A refusal
  // reports false, meaning no reward was earned.
  if (!isInitialized || !n || !AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig(placementID)) {
    if (rewardCallback) rewardCallback(false);
    return;
  }
  n->ShowRewarded(placementID, std::move(rewardCallback));
}

bool TavroAdsManager::CanShowRewardedAd(const std::string& placementID) {
  auto* n = ActiveAdsManager();
  return isInitialized && n && n->CanShowRewardedAd(placementID);
}

bool TavroAdsManager::IsShowingRewarded() const {
  auto* n = ActiveAdsManager();
  return n && n->IsShowingRewarded();
}

void TavroAdsManager::ShowConsentForm(std::function<void(bool)> onShownSuccess) {
  if (!isInitialized) return;
  if (auto* n = ActiveAdsManager()) n->ShowConsentForm(std::move(onShownSuccess));
}

void TavroAdsManager::ResetConsentFormValue() {
  if (!isInitialized) return;
  if (auto* n = ActiveAdsManager()) n->ResetConsentFormValue();
}

void TavroAdsManager::OpenDebuggerMenu() {
  if (!isInitialized) return;
  if (auto* n = ActiveAdsManager()) n->OpenDebuggerMenu();
}

bool TavroAdsManager::IsUserInGDPRGeography() {
  auto* n = ActiveAdsManager();
  return isInitialized && n && n->IsUserInGDPRGeography();
}

// ---- flags

bool TavroAdsManager::CanShowAdWithPlacementID(const std::string& placementID) const {
  // Unlike Gate this does not look at isInitialized, so it can answer before start-up has
  // finished.
  return !isAdRemoved && AdsRemoteConfigManager::CheckCanShowAdFromRemoteConfig(placementID);
}

bool TavroAdsManager::CanConnectToInternet() {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

void TavroAdsManager::SetRemoveAd(bool removeAd) {
  engine::Log::Info(std::string("SET REMOVE AD:") + TrueFalse(removeAd));
  isAdRemoved = removeAd;
  // Stored as well as kept in memory: start-up reloads the flag from this key, so a value set
  // before Initialize survives that step and later launches.
  engine::Prefs::SetInt("REMOVE_AD", removeAd ? 1 : 0);
  if (removeAd) HideBanner();
}

// Switches the overlay, banner and time freeze on and off as a pair. _isLoadingOn makes repeated
// calls in the same direction do nothing, so one switch-off undoes any number of switch-ons.
void TavroAdsManager::ToggleLoading(bool isOpen) {
  if (isOpen) {
    if (_isLoadingOn) return;
    _isLoadingOn = true;
    // Recorded before the banner is hidden below; afterwards the answer would be false and the
    // banner would not come back.
    _isBannerOpen = IsBannerOn();
    // A scale of 0 is not recorded, since it would store a pause held by someone else as if it
    // were the running speed.
    if (engine::Time::timeScale() > 0) currentTimeScale = engine::Time::timeScale();
    if (generalSetting.ToggleLoadingWhenShowAd) {
      if (auto* o = loadingObject.get()) o->SetActive(true);
      if (_isBannerOpen) HideBanner();
      API::TavroAdsManagerCallbacks::Common::OnToggleLoading(true);
    }
    // The overlay stops time as one owner of the engine's freeze: it cannot lift a freeze someone else
    // holds (the offline screen), nor leave time stopped when it goes off.
    if (generalSetting.PauseTimeWhenShowAd) engine::Time::HoldFreeze(FREEZE_OWNER);
    engine::Log::Info("Toggle Ad Loading On");
    return;
  }
  if (!_isLoadingOn) return;
  _isLoadingOn = false;
  if (generalSetting.ToggleLoadingWhenShowAd) {
    if (auto* o = loadingObject.get()) o->SetActive(false);
    // Goes through Gate like any other request, so the banner stays away if ads were removed while
    // the overlay was up.
    if (_isBannerOpen) ShowBanner("", false, BannerSize::Adaptive, BannerPosition::Bottom);
    API::TavroAdsManagerCallbacks::Common::OnToggleLoading(false);
  }
  if (generalSetting.PauseTimeWhenShowAd) {
    // Releasing the freeze brings back the scale in force (the one saved, unless it changed meanwhile).
    engine::Time::ReleaseFreeze(FREEZE_OWNER);
    currentTimeScale.reset();
  }
  engine::Log::Info("Toggle Ad Loading Off");
}

BannerPanelImage* TavroAdsManager::GetBannerBackGroundImage() {
  return bannerSetting.BannerBackGroundImage(transform());
}

// Sizes the panel to the banner plus its border and places it at the same screen position. Does
// nothing when the panel is disabled in the settings or cannot be obtained.
void TavroAdsManager::ToggleBannerBackGround(bool isOn, engine::Vector2 size, BannerPosition position) {
  if (!bannerSetting.ShowBannerBackGround) return;
  BannerPanelImage* panel = GetBannerBackGroundImage();
  if (!panel) return;
  engine::GameObject* go = panel->gameObject();
  if (!isOn) {
    go->SetActive(false);
    return;
  }
  go->SetActive(true);
  const float w = size.x + bannerSetting.BannerBorderSize.x;
  const float h = size.y + bannerSetting.BannerBorderSize.y;
  panel->SetSize({w, h});
  panel->SetColor(bannerSetting.BackGroundColor);
  engine::Log::Info(fmt::format("SET BANNER BACKGROUND ({:.2f}, {:.2f})", w, h));
  const engine::Vector2 screen = ScreenSize();
  const int W = static_cast<int>(screen.x), H = static_cast<int>(screen.y);
  const float Wf = static_cast<float>(W), Hf = static_cast<float>(H);
  // Positions give the panel's centre, with y growing upwards from the bottom edge. On a 1080 x
  // 1920 screen a 320 x 50 banner with a 0 x 10 border gives w = 320 and h = 60: Bottom is (540,
  // 30), Top (540, 1890) and BottomRight (920, 30). The centred cases halve the width as an
  // integer, so 1081 gives 540.
  switch (position) {
    case BannerPosition::Bottom:
      panel->SetScreenPosition({static_cast<float>(W / 2), h / 2, 0});
      break;
    case BannerPosition::Top:
      panel->SetScreenPosition({static_cast<float>(W / 2), Hf - h / 2, 0});
      break;
    case BannerPosition::BottomLeft:
      panel->SetScreenPosition({w / 2, h / 2, 0});
      break;
    case BannerPosition::BottomRight:
      panel->SetScreenPosition({Wf - w / 2, h / 2, 0});
      break;
    case BannerPosition::TopLeft:
      panel->SetScreenPosition({w / 2, Hf - h / 2, 0});
      break;
    case BannerPosition::TopRight:
      panel->SetScreenPosition({Wf - w / 2, Hf - h / 2, 0});
      break;
    case BannerPosition::Center:
    default:
      // A centred or unknown position has no panel, so the activation above is undone.
      go->SetActive(false);
      break;
  }
}

engine::Vector2 TavroAdsManager::ScreenSize() {
  return {static_cast<float>(engine::Graphics::screenWidth()),
          static_cast<float>(engine::Graphics::screenHeight())};
}

}  // namespace TavroGames::TavroAdsManager
