#include "ads/MaxBanner.h"

#include "ads/AdsThreading.h"
#include "ads/MaxRevenue.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"

namespace TavroGames::TavroAdsManager {
namespace {
using sandbox::mediation::AdInfo;
using sandbox::mediation::AdKind;
using sandbox::mediation::ErrorInfo;
using sandbox::mediation::Mediation;
using sandbox::mediation::ViewPosition;
}  // namespace

ViewPosition MaxBanner::GetBannerPosition(int position) {
  static constexpr int table[7] = {7, 1, 1, 6, 8, 0, 2};
  if (position < 0 || position > 6) return ViewPosition::TopCenter;
  return static_cast<ViewPosition>(table[position]);
}

void MaxBanner::RegisterHandlers() {
  auto& r = Mediation::ReportsOf(AdKind::Banner);
  // Banner reports change the panel and engine objects, so each one acts on the main thread.
  _subscriptions.emplace_back(r.onLoaded.Add(
      [this](const std::string&, const AdInfo&) { RunOnMainThread(this, [this] { OnBannerAdLoaded(); }); }));
  _subscriptions.emplace_back(r.onLoadFailed.Add([this](const std::string&, const ErrorInfo& err) {
    RunOnMainThread(this, [this, err] {
      bannerAdData->AdData.ErrorReason = err.message;
      OnBannerAdLoadedFail();
    });
  }));
  _subscriptions.emplace_back(r.onClicked.Add(
      [this](const std::string&, const AdInfo&) { RunOnMainThread(this, [this] { OnAdClicked(); }); }));
  _subscriptions.emplace_back(r.onRevenuePaid.Add([this](const std::string&, const AdInfo& info) {
    RunOnMainThread(this, [this, info] {
      // The banner fills its revenue fields only here, both of them.
      FillRevenueAtPaid(bannerAdData->AdData, info);
      bannerAdData->AdData.RevenueInitMicros = info.revenue * 1000000.0;
      OnAdPaid();
    });
  }));
  _subscriptions.emplace_back(r.onExpanded.Add(
      [this](const std::string&, const AdInfo&) { RunOnMainThread(this, [this] { OnAdOpened(); }); }));
  _subscriptions.emplace_back(r.onCollapsed.Add(
      [this](const std::string&, const AdInfo&) { RunOnMainThread(this, [this] { OnAdClosed(); }); }));
}

void MaxBanner::LoadNetworkBanner() {
  AbstractBanner::LoadNetworkBanner();
  const std::string& unit = bannerAdData->AdData.AdID;
  Mediation::DestroyView(AdKind::Banner, unit);
  Mediation::CreateView(AdKind::Banner, unit,
                        GetBannerPosition(static_cast<int>(bannerAdData->BannerPosition)));
  Mediation::SetViewExtraParameter(AdKind::Banner, unit, "adaptive_banner",
                                   bannerAdData->BannerSize == API::BannerSize::Adaptive ? "True" : "False");
  if (!isInitialized) {
    RegisterHandlers();
    isInitialized = true;
  }
}

void MaxBanner::ShowNetworkBanner() {
  float density = Mediation::ScreenDensity();
  if (density == 0) density = 1;
  const engine::Rect r = Mediation::ViewLayout(AdKind::Banner, bannerAdData->AdData.AdID);
  bannerAdData->BannerSizeInPixels = {r.width / density, r.height / density};
  Mediation::ShowView(AdKind::Banner, bannerAdData->AdData.AdID);
  AbstractBanner::ShowNetworkBanner();
}

void MaxBanner::HideNetworkBanner() {
  AbstractBanner::HideNetworkBanner();
  Mediation::HideView(AdKind::Banner, bannerAdData->AdData.AdID);
}

void MaxBanner::Update() {
  if (!engine::Input::GetKeyDown(engine::KeyCode::B)) return;
  const engine::Rect r = Mediation::ViewLayout(AdKind::Banner, bannerAdData->AdData.AdID);
  engine::Log::Info("Get Banner Size");
  engine::Log::Info(fmt::format("{} {}", r.width, r.height));
}

}  // namespace TavroGames::TavroAdsManager
