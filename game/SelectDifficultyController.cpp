/*
 * Shows the face it was opened with and carries it on to gameplay with the chosen difficulty.
 * OnActive fills _sceneData, which SelectDifficulty later copies into the gameplay data.
 * SelectDifficulty and Back share _leaving, so the first exit taken blocks the other.
 */
#include "game/SelectDifficultyController.h"

#include "ads/AdsUtils.h"
#include "ads/MRECAds.h"
#include "ads/PlacementIDs.h"
#include "engine/log/Log.h"
#include "game/Const.h"
#include "game/GameDatabase.h"
#include "game/GameplayController.h"
#include "game/SelectFaceController.h"
#include "game/SelectionUI.h"
#include "game/User.h"

namespace game {
using TavroGames::TavroAdsManager::AdsUtils;
using TavroGames::TavroAdsManager::MRECAds;
using TavroGames::TavroAdsManager::API::PlacementIDs;

namespace {
constexpr const char* GAMEPLAY_SCENE = GameplayController::SCENE_NAME;
constexpr const char* FALLBACK_FACE = "s_1";
}  // namespace

void SelectDifficultyController::OnActive(std::any data) {
  // The pointer form of any_cast yields null on a type mismatch instead of throwing, so empty or
  // foreign data falls through to the missing-face check below.
  if (auto* d = std::any_cast<SceneData>(&data))
    _sceneData = *d;
  else if (auto* p = std::any_cast<std::shared_ptr<SceneData>>(&data); p && *p)
    _sceneData = **p;
  if (!_sceneData.faceInAsset) {
    // Only the face list opens this screen, always with a face; anything else gets the first one.
    engine::Log::Errorf("SelectDifficulty: opened without a face; showing {}", FALLBACK_FACE);
    _sceneData = {FALLBACK_FACE, GameDatabase::GetRealFace(FALLBACK_FACE)};
  }
  const auto& setDetail = _sceneData.faceInAsset;
  if (!setDetail) return;
  // The second argument is true when the player has a saved layout under the asset's faceId; the
  // slot name faceInGame plays no part in the lookup.
  if (BuildFace* picture = _facePicture.get())
    picture->Build(setDetail, User::StageSaveInfo().find(setDetail->faceId) != User::StageSaveInfo().end());
  if (engine::Text* name = _faceName.get()) name->SetText(setDetail->faceName);
}

void SelectDifficultyController::Start() {
  selection_ui::FadeInText(_titleTxt.get(), 1.f, TITLE_FADE_SECONDS);
  // The banner gives way only when a medium rectangle is ready to replace it.
  if (MRECAds::adReady) {
    AdsUtils::HideBanner();
    MRECAds::ShowAd();
  }
}

void SelectDifficultyController::ShowHandTut() {
  if (User::HasValue(Const::KEY_SELECT_DIFFICULTY_TUTORIAL)) return;
  if (engine::GameObject* hand = _handTutorial.get()) hand->SetActive(true);
  User::SetValue(Const::KEY_SELECT_DIFFICULTY_TUTORIAL, 1);
  User::Save();
}

void SelectDifficultyController::SelectDifficulty(int difficulty) {
  if (_leaving) return;
  _leaving = true;
  // This screen's medium rectangle is discarded before the interstitial, and a fresh one requested.
  MRECAds::DestroyAd();
  MRECAds::PreloadMRecAds();
  GameplayController::SceneData data;
  data.faceInAsset = _sceneData.faceInAsset;
  data.faceInGame = _sceneData.faceInGame;
  // The cast is unchecked, so the button numbers 1 to 3 must match the Difficulty enumerators.
  data.difficulty = static_cast<Difficulty>(difficulty);
  // The callback captures its own copy of the data and does not touch this controller when it
  // runs.
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level,
                             [data] { engine::ScreenManager::Load(GAMEPLAY_SCENE, data); });
}

void SelectDifficultyController::Back() {
  if (_leaving) return;
  _leaving = true;
  // The medium rectangle belongs to this screen: it must not stay up over the face list.
  MRECAds::DestroyAd();
  MRECAds::PreloadMRecAds();
  engine::ScreenManager::Load(SelectFaceController::SCENE_NAME);
}

}  // namespace game
