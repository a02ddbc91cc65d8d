#include "ads/MRECAds.h"

#include "engine/core/Statics.h"
#include "engine/log/Log.h"

std::string MRECAds::adsId = "9d4b7e21c0a83f56";
bool MRECAds::adReady = false;
bool MRECAds::isAdLoading = false;
bool MRECAds::isInitialized = false;

FACEDROP_ON_RESET(MRECAds) {
  MRECAds::adReady = false;
  MRECAds::isAdLoading = false;
  MRECAds::isInitialized = false;
}

// The mediation view of the MREC is not part of this build yet: it is never available.
bool MRECAds::IsAvailable() { return false; }

void MRECAds::PreloadMRecAds() {
  if (!IsAvailable() || isAdLoading) return;
  isAdLoading = true;
}

void MRECAds::ShowAd() {
  if (!IsAvailable() || !adReady) return;
  engine::Log::Info("Show MREC");
}

void MRECAds::HideAd() {}

void MRECAds::DestroyAd() {}
