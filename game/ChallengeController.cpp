/*
 * Runs the challenge list on elements borrowed from the shared pool. Awake takes them and routes
 * their clicks to OnFaceClicked, which loads the gameplay scene once an interstitial or a rewarded
 * ad calls back; Back leaves through an interstitial callback too. Both set _leaving first, so one
 * exit is under way at a time. OnHidden and OnDestroy hand the elements back.
 */
#include "game/ChallengeController.h"

#include "ads/AdsUtils.h"
#include "ads/MRECAds.h"
#include "ads/PlacementIDs.h"
#include "game/Const.h"
#include "game/GameplayController.h"
#include "game/PreloadSelectFaceElement.h"
#include "game/SelectFaceController.h"
#include "game/SelectionUI.h"
#include "game/User.h"

namespace game {
using TavroGames::TavroAdsManager::AdsUtils;
using TavroGames::TavroAdsManager::API::PlacementIDs;

namespace {
constexpr const char* GAMEPLAY_SCENE = GameplayController::SCENE_NAME;

std::vector<std::string> ChallengeIds() {
  std::vector<std::string> ids;
  // A string_view cannot be added to a char, hence the std::string: "c", '_' and 1 give c_1.
  for (int i = 1; i <= Const::MaxChallenge; ++i)
    ids.push_back(std::string(Const::Prefix_ChallengeStage) + Const::Prefix_SplitStage + std::to_string(i));
  return ids;
}
}  // namespace

void ChallengeController::Awake() {
  PreloadSelectFaceElement* pool = PreloadSelectFaceElement::Instance();
  if (!pool) return;
  for (FaceElement* e : pool->Spawn(ChallengeIds())) _faceElements.emplace_back(e);
  engine::Ref<ChallengeController> self(this);
  for (auto& ref : _faceElements) {
    FaceElement* e = ref.get();
    if (engine::RectTransform* container = _faceContainer.get()) {
      e->transform()->SetParent(container, false);
      e->transform()->SetAsLastSibling();
    }
    e->transform()->localScale = engine::Vector3::one();
    // The pooled element can outlive this screen, so its handler holds a Ref and does nothing once
    // the controller is gone.
    e->onClick = [self](FaceElement* clicked) {
      if (ChallengeController* c = self.get()) c->OnFaceClicked(clicked);
    };
    e->SetupForChallenge();
  }
}

void ChallengeController::Start() {
  selection_ui::FadeInText(_titleTxt.get(), 1.f, TITLE_FADE_SECONDS);
  AdsUtils::ShowBanner(PlacementIDs::Common_Banner, AdsUtils::BannerSize::FullBanner,
                       AdsUtils::BannerPosition::Bottom);
}

void ChallengeController::OnFaceClicked(FaceElement* element) {
  if (!element || !element->SetDetail() || _leaving) return;
  const std::string rewardKey = Const::RewardKey(*element->SetDetail());
  // Copied into the callbacks below, which then need neither the element nor this controller to
  // load the scene.
  GameplayController::SceneData data;
  data.faceInAsset = element->SetDetail();
  data.faceInGame = element->FaceInGame();
  data.difficulty = Difficulty::NotSet;
  _leaving = true;
  if (!element->SetDetail()->rewardFace || User::HasValue(rewardKey)) {
    AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level,
                               [data] { engine::ScreenManager::Load(GAMEPLAY_SCENE, data); });
    return;
  }
  engine::Ref<ChallengeController> self(this);
  AdsUtils::ShowRewardedAd(PlacementIDs::Reward_Select_Face, [self, rewardKey, data](bool success) {
    if (!success) {
      if (ChallengeController* c = self.get()) c->_leaving = false;  // the face stays locked; try again
      return;
    }
    // The unlock is stored and saved before the scene changes, so later clicks on this face take
    // the interstitial path.
    User::SetValue(rewardKey, 1);
    User::Save();
    engine::ScreenManager::Load(GAMEPLAY_SCENE, data);
  });
}

void ChallengeController::Back() {
  if (_leaving) return;
  _leaving = true;
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level,
                             [] { engine::ScreenManager::Load(SelectFaceController::SCENE_NAME); });
}

void ChallengeController::ReturnElements() {
  // The list is cleared after the first return, so when both hooks run the second finds nothing to
  // give back.
  if (_faceElements.empty()) return;
  if (PreloadSelectFaceElement* pool = PreloadSelectFaceElement::Existing()) pool->Despawn(_faceElements);
  _faceElements.clear();
}

void ChallengeController::OnHidden() { ReturnElements(); }

void ChallengeController::OnDestroy() { ReturnElements(); }

}  // namespace game
