// An empty class of the ads manager's interface (it has no members).
#pragma once

namespace TavroGames::TavroAdsManager {

class TavroAdsManagerConst {};

}  // namespace TavroGames::TavroAdsManager
