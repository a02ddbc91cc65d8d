/*
 * Drives one banner from request to screen. ShowBanner notes in isBannerOpened that the banner is
 * wanted, then either shows the one it has or writes the new request into bannerAdData and starts
 * a load. The load ends in OnBannerAdLoaded or OnBannerAdLoadedFail: the first reads
 * isBannerOpened again, so a HideBanner made during the load still counts, and the second may
 * schedule another load. The remaining callbacks pass the record's AdData on as events.
 */
#include "ads/AbstractBanner.h"

#include <algorithm>
#include <cmath>

#include "ads/AdsFacade.h"
#include "ads/NetworkFactory.h"
#include "ads/TavroAdsManager.h"
#include "ads/api/TavroAdsManagerCallbacks.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace TavroGames::TavroAdsManager {
namespace {
using API::AdStatus;
using Events = API::TavroAdsManagerCallbacks::Banner;

BannerSettingData Setting() {
  auto* m = TavroAdsManager::Existing();
  return m ? m->BannerSetting() : BannerSettingData{};
}
}  // namespace

AbstractBanner::AbstractBanner() : bannerAdData(std::make_shared<BannerData>()) {}

void AbstractBanner::ShowBanner(const std::string& placementID, bool isCollapsible, API::BannerSize size,
                                API::BannerPosition position) {
  isBannerOpened = true;
  isCollapsibleOpened = isCollapsible;
  if (!bannerAdData) bannerAdData = std::make_shared<BannerData>();
  // A request without a placement shows the banner already set up again.
  ads_facade::NotifyBannerRequest(placementID.empty() ? bannerAdData->AdData.PlacementID : placementID);
  // Returns before the comparison below, since the other arguments of an empty request need not
  // match the banner. With no ad unit in the record yet, the call falls through and is handled as
  // a new request.
  if (placementID.empty() && !bannerAdData->AdData.AdID.empty()) {
    ShowNetworkBanner();
    return;
  }
  if (CheckIfCanShowBanner(placementID, isCollapsible, size, position)) {
    // LoadNetworkBanner sets Showed already at the request, so this status does not tell a visible
    // banner from one still loading.
    if (bannerAdData->BannerStatus == AdStatus::Showed) return;  // already up or loading
    ShowNetworkBanner();
    return;
  }
  auto& b = *bannerAdData;
  b.AdData.PlacementID = placementID;
  b.AdData.AdID = NetworkFactory::GetNetWorkAdID(placementID);
  b.BannerSize = size;
  b.BannerPosition = position;
  b.IsCollapsible = isCollapsible;
  LoadNetworkBanner();
}

bool AbstractBanner::CheckIfCanShowBanner(const std::string& placementID, bool isCollapsible,
                                          API::BannerSize size, API::BannerPosition position) {
  const auto& b = *bannerAdData;
  // Compares ad units, not placements: two placements that map to the same unit can share the
  // banner if size, position and the collapsible flag agree and the adapter's CanShowBanner says
  // yes.
  return b.AdData.AdID == NetworkFactory::GetNetWorkAdID(placementID) && b.IsCollapsible == isCollapsible &&
         b.BannerSize == size && b.BannerPosition == position && CanShowBanner();
}

void AbstractBanner::HideBanner() {
  isBannerOpened = false;
  if (bannerAdData && !bannerAdData->AdData.AdID.empty()) HideNetworkBanner();
}

void AbstractBanner::LoadNetworkBanner() {
  // Zero marks the load as not yet timed; OnBannerAdLoaded then fills it in, measured from
  // RequestTime.
  bannerAdData->AdData.LoadTime = 0;
  bannerAdData->BannerStatus = AdStatus::Showed;
  bannerAdData->AdData.RequestTime = engine::Time::Now();
}

void AbstractBanner::ShowNetworkBanner() {
  engine::Log::Info("Show Network Banner");
  bannerAdData->BannerStatus = AdStatus::Showed;
  if (auto* m = TavroAdsManager::Existing())
    m->ToggleBannerBackGround(true, bannerAdData->BannerSizeInPixels, bannerAdData->BannerPosition);
}

void AbstractBanner::HideNetworkBanner() {
  bannerAdData->BannerStatus = AdStatus::Loaded;
  if (auto* m = TavroAdsManager::Existing())
    m->ToggleBannerBackGround(false, {0, 0}, API::BannerPosition::Bottom);
}

engine::Routine AbstractBanner::Co_RetryLoad(float delay) {
  co_await engine::WaitForSecondsRealtime(delay);
  // Loads whatever request the record holds after the wait, which may be newer than the one that
  // failed.
  LoadNetworkBanner();
}

void AbstractBanner::OnBannerAdLoaded() {
  auto& b = *bannerAdData;
  b.LoadRetryAttempts = 0;
  if (isBannerOpened)
    ShowNetworkBanner();
  else
    HideNetworkBanner();
  // Only the first load after a request is timed.
  if (b.AdData.LoadTime == 0)
    b.AdData.LoadTime = API::MillisecondsBetween(b.AdData.RequestTime, engine::Time::Now());
  engine::Log::Info(fmt::format("Banner_{}_Loaded_Successed_In_{}", b.AdData.PlacementID, b.AdData.LoadTime));
  Events::OnBannerLoadedEvent(b.AdData);
}

void AbstractBanner::OnBannerAdLoadedFail() {
  auto& b = *bannerAdData;
  const auto setting = Setting();
  if (setting.ReloadIfLoadedFail) {
    b.BannerStatus = AdStatus::WaitedToBeloaded;
    b.LoadRetryAttempts += 1;
    // The count was raised just above, so with a cap of 6 the waits run 2, 4, 8 s and so on, and
    // stay at 64 s from the sixth failure in a row.
    const float delay =
        std::pow(2.f, static_cast<float>(std::min(setting.LoadFailedRetryAttempts, b.LoadRetryAttempts)));
    StartCoroutine(Co_RetryLoad(delay));
  } else {
    b.BannerStatus = AdStatus::NotLoaded;
  }
  Events::OnBannerLoadedFailedEvent(b.AdData);
}

void AbstractBanner::OnAdPaid() { Events::OnBannerPaidEvent(bannerAdData->AdData); }

void AbstractBanner::OnAdClicked() {
  if (bannerAdData->AdData.PlacementID.empty()) bannerAdData->AdData.PlacementID = "100";
  Events::OnBannerClickedEvent(bannerAdData->AdData);
}

void AbstractBanner::OnAdOpened() { Events::OnBannerDisplayedEvent(bannerAdData->AdData); }
void AbstractBanner::OnAdFailedToOpen() { Events::OnBannerFailedToDisplayEvent(bannerAdData->AdData); }
void AbstractBanner::OnAdClosed() { Events::OnBannerClosedEvent(bannerAdData->AdData); }

}  // namespace TavroGames::TavroAdsManager
