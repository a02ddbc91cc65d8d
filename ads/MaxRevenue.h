// How the mediation adapter fills an AdData's revenue fields from the SDK's ad information.
#pragma once
#include "ads/api/AdTypes.h"
#include "sandbox/mediation/Mediation.h"

namespace TavroGames::TavroAdsManager {

// At a loaded report: precision, both revenue fields (micros), source id and name.
void FillRevenueAtLoad(API::AdData& data, const sandbox::mediation::AdInfo& info);
// At a revenue-paid report: precision, RevenueMicros, source id and name, RevenueSource "Max".
void FillRevenueAtPaid(API::AdData& data, const sandbox::mediation::AdInfo& info);

}  // namespace TavroGames::TavroAdsManager
