/*
 * Borrows the standard face elements from the shared pool, lines them up in the scrolling
 * container and turns a click into a move to the difficulty screen. OnActive fills _faceElements,
 * and both OnHidden and OnDestroy hand them back through ReturnElements. The _leaving flag lets
 * one move run at a time.
 */
#include "game/SelectFaceController.h"

#include <algorithm>

#include "ads/AdsUtils.h"
#include "ads/MRECAds.h"
#include "ads/PlacementIDs.h"
#include "game/Const.h"
#include "game/GameDatabase.h"
#include "game/PreloadSelectFaceElement.h"
#include "game/SelectDifficultyController.h"
#include "game/SelectionUI.h"
#include "game/User.h"
#include "shell/AudioManager.h"
#include "shell/SettingController.h"

namespace game {
using shell::AudioManager;
using shell::SettingController;
using TavroGames::TavroAdsManager::AdsUtils;
using TavroGames::TavroAdsManager::API::PlacementIDs;

namespace {
std::vector<std::string> StandardIds() {
  std::vector<std::string> ids;
  for (int i = 1; i <= Const::MaxStandard; ++i)
    ids.push_back(std::string(Const::Prefix_StandardStage) + Const::Prefix_SplitStage + std::to_string(i));
  return ids;
}
}  // namespace

void SelectFaceController::OnActive(std::any) {
  PreloadSelectFaceElement* pool = PreloadSelectFaceElement::Instance();
  if (!pool) return;
  _faceElements.clear();
  // Spawn is lazy: this walk is what creates or fetches each element.
  for (FaceElement* e : pool->Spawn(StandardIds())) _faceElements.emplace_back(e);
  engine::Ref<SelectFaceController> self(this);
  // Walking the numbers upwards and making each match the last sibling leaves the container in
  // number order. With 1, 2 and 4 present, 3 finds nothing and 4 becomes the third of these
  // children.
  for (int i = 1; i <= Const::MaxStandard; ++i) {
    auto it =
        std::find_if(_faceElements.begin(), _faceElements.end(), [i](const engine::Ref<FaceElement>& r) {
          return r && GameDatabase::FaceNumber(r->FaceInGame()) == i;
        });
    if (it == _faceElements.end()) continue;  // no stage asset for this id: left out, logged by the pool
    FaceElement* e = it->get();
    if (engine::RectTransform* container = _faceContainer.get()) {
      e->transform()->SetParent(container, false);
      e->transform()->SetAsLastSibling();
    }
    e->transform()->localScale = engine::Vector3::one();
    // Pooled elements outlive this screen, so the handler holds a Ref and does nothing once the
    // controller is gone.
    e->onClick = [self](FaceElement* clicked) {
      if (SelectFaceController* c = self.get()) c->OnFaceClicked(clicked);
    };
  }
}

void SelectFaceController::Start() {
  selection_ui::FadeInText(_titleTxt.get(), 1.f, TITLE_FADE_SECONDS);
  if (!User::HasValue(Const::KEY_SELECT_FACE_TUTORIAL)) {
    if (engine::GameObject* hand = _handTutorial.get()) hand->SetActive(true);
    User::SetValue(Const::KEY_SELECT_FACE_TUTORIAL, 1);  // written by the next save
  }
  AdsUtils::ShowBanner(PlacementIDs::Common_Banner, AdsUtils::BannerSize::FullBanner,
                       AdsUtils::BannerPosition::Bottom);
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBgm(std::string(Const::MUSIC_SELECT_LEVEL));
}

void SelectFaceController::OnFaceClicked(FaceElement* element) {
  if (!element || !element->SetDetail() || _leaving) return;
  const std::string rewardKey = Const::RewardKey(*element->SetDetail());
  // Copied now because the ad callbacks may run later and must not depend on the element.
  SelectDifficultyController::SceneData data{element->FaceInGame(), element->SetDetail()};
  _leaving = true;
  // Faces without a reward flag, and reward faces whose key is already stored, skip the rewarded
  // ad.
  if (!element->SetDetail()->rewardFace || User::HasValue(rewardKey)) {
    AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level, [data] {
      engine::ScreenManager::Load(SelectDifficultyController::SCENE_NAME, data);
    });
    return;
  }
  engine::Ref<SelectFaceController> self(this);
  AdsUtils::ShowRewardedAd(PlacementIDs::Reward_Select_Face, [self, rewardKey, data](bool success) {
    if (!success) {
      if (SelectFaceController* c = self.get()) c->_leaving = false;  // the face stays locked; try again
      return;
    }
    // Stored and saved before the load, so the next click on this face takes the interstitial
    // branch above. This path does not need the controller to be alive.
    User::SetValue(rewardKey, 1);
    User::Save();
    engine::ScreenManager::Load(SelectDifficultyController::SCENE_NAME, data);
  });
}

void SelectFaceController::OnClickChallenge() {
  if (_leaving) return;
  _leaving = true;
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level,
                             [] { engine::ScreenManager::Load("Challenge"); });
}

void SelectFaceController::OpenSetting() {
  // Added on top rather than loaded, so the list stays in place and _leaving is not set.
  engine::ScreenManager::Add(SettingController::SETTING_SCENE_NAME);
}

void SelectFaceController::ReturnElements() {
  if (_faceElements.empty()) return;
  // Existing rather than Instance, since this also runs during destruction, when a new pool must
  // not be created.
  if (PreloadSelectFaceElement* pool = PreloadSelectFaceElement::Existing()) pool->Despawn(_faceElements);
  _faceElements.clear();
}

void SelectFaceController::OnHidden() { ReturnElements(); }

// Covers destruction without a preceding OnHidden; after one, the list is already empty and the
// call does nothing.
void SelectFaceController::OnDestroy() { ReturnElements(); }

}  // namespace game
