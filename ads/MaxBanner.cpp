/*
 * Drives the SDK's banner view for the ad unit in bannerAdData: a load rebuilds the view, a show
 * measures and reveals it, a hide conceals it. The SDK answers through report handlers, which end
 * in the callbacks inherited from AbstractBanner.
 */
#include "ads/MaxBanner.h"

#include <utility>

#include "ads/MaxReports.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"

namespace TavroGames::TavroAdsManager {
namespace {
using sandbox::mediation::AdKind;
using sandbox::mediation::Mediation;
using sandbox::mediation::ViewPosition;
}  // namespace

// Position 3 reads table[3] and gives 6; -1 and 7 fail the range test, which keeps the index
// inside the seven entries.
ViewPosition MaxBanner::GetBannerPosition(int position) {
  static constexpr int table[7] = {7, 1, 1, 6, 8, 0, 2};
  if (position < 0 || position > 6) return ViewPosition::TopCenter;
  return static_cast<ViewPosition>(table[position]);
}

void MaxBanner::RegisterHandlers() {
  // Banner reports change the panel and engine objects, so each one acts on the main thread.
  MaxReportActions<API::AdData*> a;
  // Both lookups ignore the reported ad unit, because this component holds a single ad.
  a.loadSlot = a.showSlot = [this](const std::string&) { return &bannerAdData->AdData; };
  a.data = [](API::AdData* const& d) -> API::AdData& { return *d; };
  a.fillRevenueAtLoad = false;  // the banner fills its revenue fields only when paid, both of them
  a.loaded = [this](API::AdData*) { OnBannerAdLoaded(); };
  a.loadFailed = [this](API::AdData*) { OnBannerAdLoadedFail(); };
  a.clicked = [this](API::AdData*) { OnAdClicked(); };
  // FillRevenueAtPaid has set RevenueMicros before this runs, so a paid revenue of 0.002 leaves
  // 2000 in both fields.
  a.paid = [this](API::AdData* d) {
    d->RevenueInitMicros = d->RevenueMicros;
    OnAdPaid();
  };
  a.expanded = [this](API::AdData*) { OnAdOpened(); };
  a.collapsed = [this](API::AdData*) { OnAdClosed(); };
  SubscribeMaxReports(this, AdKind::Banner, std::move(a), _subscriptions);
}

void MaxBanner::LoadNetworkBanner() {
  AbstractBanner::LoadNetworkBanner();
  const std::string& unit = bannerAdData->AdData.AdID;
  // The position is passed only at creation, so a changed BannerPosition takes effect through this
  // destroy and create.
  Mediation::DestroyView(AdKind::Banner, unit);
  Mediation::CreateView(AdKind::Banner, unit,
                        GetBannerPosition(static_cast<int>(bannerAdData->BannerPosition)));
  Mediation::SetViewExtraParameter(AdKind::Banner, unit, "adaptive_banner",
                                   bannerAdData->BannerSize == API::BannerSize::Adaptive ? "True" : "False");
  // The exchange returns the old flag, so a reload adds no second set of handlers, which would run
  // each callback twice.
  if (!std::exchange(isInitialized, true)) RegisterHandlers();
}

void MaxBanner::ShowNetworkBanner() {
  float density = Mediation::ScreenDensity();
  // A zero density would spoil the divisions below; 1 keeps the layout size as it is. With density
  // 2, a width of 640 is stored as 320.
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
