// Temporary stand-ins for what the selection screens and the start-up flow take from work that has not
// landed yet: the gameplay screen's data record, the game-side ad facade and the medium rectangle, the
// face picture, and the ads manager's start-up. Each behaves as its real counterpart does while the ads
// manager is absent (every ad request refused, continuations at once, rewarded callbacks false). The
// names used by the screens are aliases, so switching to the real types is a change of this header.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "game/Difficulty.h"
#include "game/SetDetail.h"

namespace seams {

// The data record the gameplay screen is opened with.
struct GameplaySceneData {
  std::shared_ptr<const ::SetDetail> faceInAsset;
  std::string faceInGame;
  Difficulty difficulty = Difficulty::NotSet;
};

// Placement ids of the game's ad requests.
struct PlacementIDs {
  static constexpr const char* Common_Banner = "101";
  static constexpr const char* Inter_Next_Level = "301";
  static constexpr const char* Reward_Select_Face = "201";
};

enum class BannerSize { Adaptive, FullBanner };
enum class BannerPosition { Top, Bottom };

// The game-side ad facade with no ads manager behind it.
class AdsUtils {
 public:
  using BannerSize = seams::BannerSize;
  using BannerPosition = seams::BannerPosition;
  static bool removeRewardAds;  // false: rewarded requests need an ad
  static int currentLevel;      // 0: faces won + 1, set at start-up and after each win

  static void ShowBanner(const std::string& adPlacement, BannerSize size, BannerPosition position);
  static void HideBanner();
  static bool CheckStageCanShowInterstitial();
  // Runs action at once: no interstitial can be shown.
  static void ShowInterstitial(const std::string& adPlacement, std::function<void()> action);
  // The reward without an ad when removeRewardAds; otherwise false and the "no ad" popup.
  static void ShowRewardedAd(const std::string& adPlacement, std::function<void(bool)> rewardCallback);
};

// The medium rectangle, never available without an ads manager.
class MRECAds {
 public:
  static bool adReady;  // false
  static void PreloadMRecAds();
  static void ShowAd();
  static void HideAd();
  static void DestroyAd();
};

// The ads manager's start-up without a selectable network: like the real one it first waits for the
// remote configuration (at most 5 s of real time), then logs the error and reports false. Later calls
// are ignored.
void InitializeAdsManager(std::function<void(bool)> onCompleted);

// A face picture: the blank face in one image and the parts in a fixed row of slot images, laid out from
// the designed positions or from the player's saved layout of that face.
class FacePicture : public engine::Component {
 public:
  engine::Ref<engine::Image> _faceEmpty;                       // its rectangle's size is the picture size
  std::vector<engine::Ref<engine::Image>> _faceDetailDisplay;  // slot i shows the part of orderLayer i
  [[nodiscard]] const std::shared_ptr<const ::SetDetail>& SetDetail() const { return _setDetail; }

  void Build(std::shared_ptr<const ::SetDetail> setDetail, bool userCustom);
  void ReOrder();

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  [[nodiscard]] float Scale() const;
  std::shared_ptr<const ::SetDetail> _setDetail;
};

}  // namespace seams

// The names the screens use.
using AdsUtils = seams::AdsUtils;
using MRECAds = seams::MRECAds;
using PlacementIDs = seams::PlacementIDs;
