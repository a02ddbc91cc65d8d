// Shared fixture of the ads tests: a headless test world on the virtual clock, a network setting served
// from memory (the shape of assets/NetworkConfig.json), remote values from a map, and a mediation
// profile with fixed latencies so every time in a test is exact.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ads/AbstractBanner.h"
#include "ads/AbstractInterstitial.h"
#include "ads/AbstractNetworkAdsManager.h"
#include "ads/AbstractOpenAd.h"
#include "ads/AbstractRewarded.h"
#include "ads/AdsRemoteConfigManager.h"
#include "ads/RemoteValues.h"
#include "ads/TavroAdsManager.h"
#include "ads/api/TavroAdsManagerCallbacks.h"
#include "engine/app/Application.h"
#include "engine/resources/Resources.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "sandbox/mediation/Mediation.h"

namespace ads_test {

namespace TA = TavroGames::TavroAdsManager;
namespace API = TavroGames::TavroAdsManager::API;
namespace med = sandbox::mediation;

inline constexpr const char* kBannerUnit = "3f9a1c27d84e6b05";
inline constexpr const char* kInterUnit = "a71e0c5b92d3f468";
inline constexpr const char* kRewardUnit = "5c08e4f1b6a29d73";
inline constexpr const char* kOpenUnit = "e2b7d90a3c4f1586";

// The network setting of the game: one ad unit per format with the game's placements.
inline std::string NetworkConfigJson(const std::string& extraUnits = "") {
  return std::string(R"({"SelectedNework":5,"SDKKey":"","AdsFormatIDs":[
    {"AdType":0,"AndroidAdID":"3f9a1c27d84e6b05","AdsPlacementIDs":[{"PlacementName":"Common_Banner","PlacementID":"101"}]},
    {"AdType":4,"AndroidAdID":"a71e0c5b92d3f468","AdsPlacementIDs":[
      {"PlacementName":"Inter_Default","PlacementID":"300"},{"PlacementName":"Inter_Next_Level","PlacementID":"301"},
      {"PlacementName":"Inter_Button_Replay_Gameplay","PlacementID":"302"},{"PlacementName":"Inter_Replay_Lose","PlacementID":"303"}]},
    {"AdType":5,"AndroidAdID":"5c08e4f1b6a29d73","AdsPlacementIDs":[
      {"PlacementName":"Reward_Default","PlacementID":"200"},{"PlacementName":"Reward_Select_Face","PlacementID":"201"}]},
    {"AdType":2,"AndroidAdID":"e2b7d90a3c4f1586","AdsPlacementIDs":[
      {"PlacementName":"Open_Default","PlacementID":"400"},{"PlacementName":"App_Open_Ad","PlacementID":"401"},
      {"PlacementName":"App_Resume_Ad","PlacementID":"402"}]})") +
         extraUnits + "]}";
}

// Counts the raises of every callback event (by name) and keeps the last AdData seen.
class EventLog {
 public:
  EventLog() {
    using C = API::TavroAdsManagerCallbacks;
    Hook("BannerLoaded", C::Banner::OnBannerLoadedEvent);
    Hook("BannerLoadFailed", C::Banner::OnBannerLoadedFailedEvent);
    Hook("BannerDisplayed", C::Banner::OnBannerDisplayedEvent);
    Hook("BannerClicked", C::Banner::OnBannerClickedEvent);
    Hook("BannerPaid", C::Banner::OnBannerPaidEvent);
    Hook("BannerClosed", C::Banner::OnBannerClosedEvent);
    Hook("OpenLoaded", C::OpenAd::OnOpenAdLoadedEvent);
    Hook("OpenLoadFailed", C::OpenAd::OnOpenAdLoadedFailedEvent);
    Hook("OpenDisplayed", C::OpenAd::OnOpenAdDisplayedEvent);
    Hook("OpenDisplayFailed", C::OpenAd::OnOpenAdFailedToDisplayEvent);
    Hook("OpenPaid", C::OpenAd::OnOpenAdPaidEvent);
    Hook("OpenClosed", C::OpenAd::OnOpenAdClosedEvent);
    Hook("InterLoaded", C::Interstitial::OnInterstitialLoadedEvent);
    Hook("InterLoadFailed", C::Interstitial::OnInterstitialLoadedFailedEvent);
    Hook("InterDisplayed", C::Interstitial::OnInterstitialDisplayedEvent);
    Hook("InterDisplayFailed", C::Interstitial::OnInterstitialFailedToDisplayEvent);
    Hook("InterClicked", C::Interstitial::OnInterstitialClickedEvent);
    Hook("InterPaid", C::Interstitial::OnInterstitialPaidEvent);
    Hook("InterClosed", C::Interstitial::OnInterstitialClosedEvent);
    Hook("RewardLoaded", C::Rewarded::OnRewardedLoadedEvent);
    Hook("RewardLoadFailed", C::Rewarded::OnRewardedLoadedFailedEvent);
    Hook("RewardDisplayed", C::Rewarded::OnRewardedDisplayedEvent);
    Hook("RewardDisplayFailed", C::Rewarded::OnRewardedFailedToDisplayEvent);
    Hook("RewardPaid", C::Rewarded::OnRewardedPaidEvent);
    Hook("RewardClosed", C::Rewarded::OnRewardedClosedEvent);
    Hook("RewardComplete", C::Rewarded::OnRewardedCompleteEvent);
    _subs.emplace_back(
        C::Common::OnToggleLoading.Add([this](bool on) { ++counts[on ? "LoadingOn" : "LoadingOff"]; }));
  }
  int operator[](const std::string& name) const {
    auto it = counts.find(name);
    return it == counts.end() ? 0 : it->second;
  }
  std::map<std::string, int> counts;
  std::map<std::string, API::AdData> last;
  std::map<std::string, double> lastTime;  // real seconds of the last raise

 private:
  void Hook(const std::string& name, API::AdEvent& e) {
    _subs.emplace_back(e.Add([this, name](API::AdData& d) {
      ++counts[name];
      last[name] = d;
      lastTime[name] = engine::Time::realtimeSinceStartupAsDouble();
    }));
  }
  std::vector<engine::ScopedSubscription> _subs;
};

class AdsTest : public ::testing::Test {
 public:
  void SetUp() override {
    world = std::make_unique<engine::testing::TestWorld>();
    files = std::make_shared<engine::MemoryFileSystem>();
    files->Add("NetworkConfig.json", NetworkConfigJson());
    engine::Resources::SetFileSystem(files);
    profile = med::Profile{};
    for (auto& f : profile.formats) {
      f.latencyMin = f.latencyMax = 1.f;  // every load answers after exactly 1 s
      f.refreshInterval = 0;              // no banner refresh unless a test asks for it
    }
    profile.initLatency = 1.f;
    med::Mediation::SetProfile(profile);
    // Remote configuration: fetched at once, values from `remote`.
    TA::RemoteValues::Install(
        [this](const std::string& k, int d) { return Remote(k) ? std::stoi(*Remote(k)) : d; }, nullptr,
        [this](const std::string& k, bool d) { return Remote(k) ? *Remote(k) == "true" : d; },
        [this](const std::string& k, const std::string& d) { return Remote(k) ? *Remote(k) : d; },
        [this](std::function<void(bool)> cb) {
          if (fetchSucceeds) cb(true);
        });
    events = std::make_unique<EventLog>();
  }
  void TearDown() override {
    events.reset();
    world.reset();
    engine::Resources::SetFileSystem(nullptr);
  }

  const std::string* Remote(const std::string& key) const {
    auto it = remote.find(key);
    return it == remote.end() ? nullptr : &it->second;
  }

  // Builds the ads manager, lets `configure` adjust it, starts it and runs until start-up completes.
  TA::TavroAdsManager* Start(const std::function<void(TA::TavroAdsManager&)>& configure = {},
                             bool preload = false) {
    auto* m = TA::TavroAdsManager::Instance();
    if (!preload) m->generalSetting.PreloadAds.clear();
    if (configure) configure(*m);
    m->Initialize([this](bool ok) {
      ++initCallbacks;
      initResult = ok;
      initAt = engine::Time::realtimeSinceStartupAsDouble();
    });
    world->RunUntil([this] { return initCallbacks > 0; }, 60.f);
    return m;
  }
  TA::AbstractNetworkAdsManager* Network() { return TA::TavroAdsManager::Instance()->ActiveAdsManager(); }
  TA::AbstractInterstitial* Inter() { return Network()->adComponents.interstitialAd.get(); }
  TA::AbstractRewarded* Rewarded() { return Network()->adComponents.rewardedAd.get(); }
  TA::AbstractBanner* Banner() { return Network()->adComponents.bannerAd.get(); }
  TA::AbstractOpenAd* OpenAd() { return Network()->adComponents.openAd.get(); }
  double Now() const { return engine::Time::realtimeSinceStartupAsDouble(); }
  void Advance(float s) { world->Advance(s); }

  std::unique_ptr<engine::testing::TestWorld> world;
  std::shared_ptr<engine::MemoryFileSystem> files;
  med::Profile profile;
  std::map<std::string, std::string> remote;
  bool fetchSucceeds = true;
  std::unique_ptr<EventLog> events;
  int initCallbacks = 0;
  bool initResult = false;
  double initAt = -1;
};

}  // namespace ads_test
