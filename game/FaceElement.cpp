/*
 * Fills a face card from its stage asset and the stored progress. Setup resolves the in-game id to
 * an asset, and UpdateState and Refresh then work from that asset, so they depend on a successful
 * Setup.
 */
#include "game/FaceElement.h"

#include "engine/log/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "game/Const.h"
#include "game/GameDatabase.h"
#include "game/User.h"

namespace game {

namespace {
void Show(const engine::Ref<engine::GameObject>& go, bool on) {
  if (engine::GameObject* g = go.get()) g->SetActive(on);
}
}  // namespace

bool FaceElement::Setup(const std::string& faceId) {
  _faceInGame = faceId;
  _setDetail = GameDatabase::GetRealFace(faceId);
  if (!_setDetail) {
    engine::Log::Errorf("face list: the face '{}' has no stage asset; its element is left out", faceId);
    return false;
  }
  // Layouts are looked up by the asset's faceId, not the in-game id; checking first spares Build
  // its missing-layout warning.
  const bool userCustom = User::StageSaveInfo().find(_setDetail->faceId) != User::StageSaveInfo().end();
  UpdateState();
  Show(_newTag, _setDetail->newFace);
  if (BuildFace* picture = _buildFace.get()) picture->Build(_setDetail, userCustom);
  return true;
}

void FaceElement::UpdateState() {
  if (!_setDetail) return;
  if (engine::Image* ad = _adIcon.get())
    ad->gameObject()->SetActive(_setDetail->rewardFace && !User::HasValue(Const::RewardKey(*_setDetail)));
  for (size_t j = 0; j < _passMode.size(); ++j) {
    // Index 0 is Easy, because NotSet is skipped: j = 1 checks Medium.
    const bool won = User::HasValue(Const::PassFaceKey(_setDetail->faceId, static_cast<Difficulty>(j + 1)));
    Show(_passMode[j], won);
    Show(_lockMode[j], !won);
  }
  // A reward face that is also hot raises the reward hook, and keeps doing so after it is
  // unlocked.
  if (_setDetail->rewardFace)
    onSetupRewardFace.Invoke();
  else if (_setDetail->hotFace)
    onSetupHotFace.Invoke();
  else
    onSetupNormalFace.Invoke();
}

void FaceElement::Refresh() {
  UpdateState();
  if (BuildFace* picture = _buildFace.get()) picture->ReOrder();
}

void FaceElement::SetTextModeColor(std::string_view color) {
  engine::Color32 c;
  if (!engine::ParseHtmlColor(color, c)) return;
  for (auto& label : _textMode)
    if (engine::Text* t = label.get()) t->SetColor(c.ToColor());
}

void FaceElement::SetupForChallenge() { onSetupChallengeFace.Invoke(); }

void FaceElement::OnClick() {
  // The handler is empty until a screen sets it.
  if (onClick) onClick(this);
}

}  // namespace game
