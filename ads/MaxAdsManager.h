// The network ads manager of the mediation service: built from the template "MAX_AdsManager" with its
// adapter components, kept across screen loads; a later duplicate destroys itself at creation.
// Initialize subscribes to the SDK's initialisation report, sets the fixed user id "USER_ID" and starts
// the SDK (no ad-unit list is passed).
#pragma once
#include "ads/AbstractNetworkAdsManager.h"
#include "engine/core/Event.h"

namespace TavroGames::TavroAdsManager {

class MaxAdsManager : public AbstractNetworkAdsManager {
 public:
  // The live instance, else one built from the template "MAX_AdsManager".
  static MaxAdsManager* Instance();
  void Initialize() override;
  // Opens the SDK's mediation debugger screen.
  void OpenDebuggerMenu() override;

 protected:
  void Awake() override;

 private:
  static engine::Ref<MaxAdsManager> instance;
  engine::ScopedSubscription _initSubscription;
};

}  // namespace TavroGames::TavroAdsManager
