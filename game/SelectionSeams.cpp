/*
 * Answers ad requests without showing an ad, runs a one-time start-up wait that ends by reporting
 * failure, and lays out face pictures. The ad calls share static values that a state reset puts
 * back to their defaults. FacePicture::Build must come before ReOrder, because it stores the
 * detail that ReOrder and Scale read. Both place parts with the same scale, so ReOrder can move
 * them without touching sprites or sizes.
 */
#include "game/SelectionSeams.h"

#include <memory>
#include <utility>

#include "analytics/FirebaseRemoteConfigHelper.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/screens/ScreenManager.h"
#include "engine/time/Time.h"
#include "game/User.h"
#include "shell/PopupController.h"
#include "shell/PopupData.h"

namespace seams {

bool AdsUtils::removeRewardAds = false;
int AdsUtils::currentLevel = 0;
bool MRECAds::adReady = false;

// Repeats the initialisers above, so a reset gives the same state as a fresh process; a new static
// needs its value in both places.
FACEDROP_ON_RESET(SelectionSeams) {
  AdsUtils::removeRewardAds = false;
  AdsUtils::currentLevel = 0;
  MRECAds::adReady = false;
}

void AdsUtils::ShowBanner(const std::string&, BannerSize, BannerPosition) {}

void AdsUtils::HideBanner() { engine::Log::Info("Hide Banner"); }

// The comparison is strict: with a configured value of 1, currentLevel 1 gives false and 2 gives
// true.
bool AdsUtils::CheckStageCanShowInterstitial() {
  return currentLevel >
         Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper::GetInt("show_ad_stage_played", 1);
}

void AdsUtils::ShowInterstitial(const std::string&, std::function<void()> action) {
  if (action) action();
}

void AdsUtils::ShowRewardedAd(const std::string&, std::function<void(bool)> rewardCallback) {
  if (removeRewardAds) {
    if (rewardCallback) rewardCallback(true);
    return;
  }
  // The refusal is reported before the popup is requested, so screen changes made by the callback
  // come first.
  if (rewardCallback) rewardCallback(false);
  engine::ScreenManager::Add(PopupController::POPUP_SCENE_NAME,
                             PopupData(PopupType::OK, "No ad to show. Please try again later", {}, {}));
}

void MRECAds::PreloadMRecAds() {}
void MRECAds::ShowAd() {}
void MRECAds::HideAd() {}
void MRECAds::DestroyAd() {}

namespace {
class AdsManagerStandIn : public engine::Component {
 public:
  engine::Routine Co_Initialize(std::function<void(bool)> onCompleted) {
    // Shared with the fetch callback, which may still run after the timeout has ended the
    // coroutine; a reference to a local would dangle then.
    auto fetched = std::make_shared<bool>(false);
    // A success sticks even if a failure is reported later. A failure alone does not end the wait,
    // which then runs to the deadline.
    Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper::CheckAndHandleFetchConfig(
        [fetched](const void*, bool success) { *fetched = *fetched || success; });
    const double until = engine::Time::realtimeSinceStartupAsDouble() + FIREBASE_TIMEOUT;
    engine::WaitUntil remote(
        [fetched, until] { return *fetched || engine::Time::realtimeSinceStartupAsDouble() >= until; });
    co_await remote;
    engine::Log::Error("CANT GET SELECTED NETWORK, CHECK PREDEFINED SYMBOL AND MAKE SURE TO INSTALL ALL SDK");
    if (onCompleted) onCompleted(false);
  }
  bool started = false;
  static constexpr double FIREBASE_TIMEOUT = 5.0;

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};
}  // namespace

// The started flag lives on a host object that survives scene loads, so the sequence runs once per
// host. A repeated call, or one without a current world, returns without calling its onCompleted.
void InitializeAdsManager(std::function<void(bool)> onCompleted) {
  engine::World* w = engine::World::Current();
  if (!w) return;
  AdsManagerStandIn* host = w->FindObjectOfType<AdsManagerStandIn>(true);
  if (!host) {
    engine::GameObject* go = engine::GameObject::Create("TavroAdsManager");
    engine::GameObject::DontDestroyOnLoad(go);
    host = go->AddComponent<AdsManagerStandIn>();
  }
  if (std::exchange(host->started, true)) return;
  host->StartCoroutine(host->Co_Initialize(std::move(onCompleted)));
}

// Layout units per pixel of the blank texture, fitted along its longer side: 600 x 400 pixels in a
// 300 x 300 rectangle gives 300 / 600 = 0.5. A square texture is fitted by height. The result is 1
// while the detail, image or texture is missing.
float FacePicture::Scale() const {
  engine::Image* empty = _faceEmpty.get();
  if (!_setDetail || !empty) return 1.f;
  auto blank = _setDetail->emptyFace.Get();
  if (!blank || !blank->texture()) return 1.f;
  const float w = float(blank->texture()->width()), h = float(blank->texture()->height());
  const engine::Rect r = empty->rectTransform()->rect();
  const engine::Vector2 size{r.width, r.height};
  if (w <= 0 || h <= 0) return 1.f;
  return w > h ? size.x / w : size.y / h;
}

// Saved positions are used only when userCustom is set and the face has an entry; otherwise the
// designed ones apply. Slots that receive no part are left as they are.
void FacePicture::Build(std::shared_ptr<const ::SetDetail> setDetail, bool userCustom) {
  _setDetail = std::move(setDetail);
  if (!_setDetail) return;
  const float s = Scale();
  std::vector<std::pair<std::string, engine::Vector2>> positions;
  const auto& saved = User::StageSaveInfo();
  if (auto it = saved.find(_setDetail->faceId); userCustom && it != saved.end()) {
    for (const auto& [name, pos] : it->second.detailSave) positions.emplace_back(name, pos);
  } else {
    for (const FaceDetail& d : _setDetail->details) positions.emplace_back(d.d_name, d.pos);
  }
  if (engine::Image* empty = _faceEmpty.get()) {
    empty->gameObject()->SetActive(true);
    empty->sprite = _setDetail->emptyFace.Get();
  }
  for (const auto& [name, pos] : positions) {
    // Joins a position to its part by name, first match only. A name the asset lacks is passed
    // over, and a part with an orderLayer outside the slots, or without a slot or texture, is
    // skipped while the others go on.
    for (const FaceDetail& d : _setDetail->details) {
      if (d.d_name != name) continue;
      if (d.orderLayer < 0 || size_t(d.orderLayer) >= _faceDetailDisplay.size()) break;
      engine::Image* slot = _faceDetailDisplay[size_t(d.orderLayer)].get();
      auto sprite = d.spr.Get();
      if (!slot || !sprite || !sprite->texture()) break;
      slot->rectTransform()->SetSizeDelta(
          {s * float(sprite->texture()->width()), s * float(sprite->texture()->height())});
      // Positions count in hundreds of blank-face pixels: x = 1.5 at scale 0.5 lands at 1.5 * 100
      // * 0.5 = 75.
      slot->rectTransform()->SetAnchoredPosition(pos * 100.f * s);
      slot->gameObject()->SetActive(true);
      slot->sprite = sprite;
      break;
    }
  }
}

// Moves parts to the saved layout whatever userCustom was at Build; a face without a saved entry
// stays as it is.
void FacePicture::ReOrder() {
  if (!_setDetail) return;
  const auto& saved = User::StageSaveInfo();
  const auto it = saved.find(_setDetail->faceId);
  if (it == saved.end()) return;
  const float s = Scale();
  for (const auto& [name, pos] : it->second.detailSave)
    for (const FaceDetail& d : _setDetail->details)
      if (d.d_name == name) {
        if (d.orderLayer >= 0 && size_t(d.orderLayer) < _faceDetailDisplay.size())
          if (engine::Image* slot = _faceDetailDisplay[size_t(d.orderLayer)].get())
            slot->rectTransform()->SetAnchoredPosition(pos * 100.f * s);
        break;
      }
}

}  // namespace seams
