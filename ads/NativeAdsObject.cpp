/*
 * Start launches a coroutine whose only effect is to set the completion flag.
 */
#include "ads/NativeAdsObject.h"

namespace TavroGames::TavroAdsManager {

engine::Routine NativeAdsObject::ShowAd() {
  _showAdCompleted = true;
  co_return;
}

void NativeAdsObject::Start() { StartCoroutine(ShowAd()); }

}  // namespace TavroGames::TavroAdsManager
