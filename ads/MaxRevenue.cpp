/*
 * Copies the SDK's revenue report into an AdData, turning currency units into micros: 0.0125
 * becomes 12500.
 */
#include "ads/MaxRevenue.h"

namespace TavroGames::TavroAdsManager {

void FillRevenueAtLoad(API::AdData& data, const sandbox::mediation::AdInfo& info) {
  data.PrecisionType = info.revenuePrecision;
  data.RevenueInitMicros = info.revenue * 1000000.0;
  data.RevenueMicros = info.revenue * 1000000.0;
  data.AdSourceID = info.adUnitIdentifier;
  data.AdSourceName = info.networkName;
}

// RevenueInitMicros is left untouched, so an amount stored at load stays available beside the paid
// one.
void FillRevenueAtPaid(API::AdData& data, const sandbox::mediation::AdInfo& info) {
  data.PrecisionType = info.revenuePrecision;
  data.RevenueMicros = info.revenue * 1000000.0;
  data.AdSourceID = info.adUnitIdentifier;
  data.AdSourceName = info.networkName;
  data.RevenueSource = "Max";
}

}  // namespace TavroGames::TavroAdsManager
