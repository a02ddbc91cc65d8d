// One element of the face lists: a card with the picture of a face, its won marks per difficulty, the ad
// badge while it is reward-locked, the new tag, and the styling hooks the layout reacts to. Elements are
// pooled (PreloadSelectFaceElement): set up once when created, refreshed after a win, and shown by the
// face list and the challenge list in turn.
// Depends on: game data and progress (GameDatabase, User, Const), the face picture, engine UI.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/BuildFace.h"
#include "game/SetDetail.h"

namespace game {

class FaceElement : public engine::Component {
 public:
  // Registers the element template PreloadSelectFaceElement::ELEMENT_TEMPLATE_NAME (its layout is in
  // FaceElementTemplate.cpp).
  static void RegisterTemplate();

  // ---- set by the element template
  engine::Ref<engine::Image> _adIcon;                        // shown while the face is reward-locked
  std::array<engine::Ref<engine::GameObject>, 3> _passMode;  // won marks: Easy, Medium, Hard
  std::array<engine::Ref<engine::GameObject>, 3> _lockMode;  // the matching not-yet-won marks
  engine::Ref<BuildFace> _buildFace;                         // the face picture
  std::vector<engine::Ref<engine::Text>> _textMode;          // labels recoloured by SetTextModeColor
  engine::Ref<engine::GameObject> _newTag;                   // the new-face tag

  // Set by the screen that shows the element; called with it on a click.
  std::function<void(FaceElement*)> onClick;
  // Styling hooks raised by UpdateState (one of the first three) and SetupForChallenge.
  engine::Event<> onSetupNormalFace;
  engine::Event<> onSetupHotFace;
  engine::Event<> onSetupRewardFace;
  engine::Event<> onSetupChallengeFace;

  // The stage asset shown (nullptr before Setup, or when the id has no asset).
  [[nodiscard]] const std::shared_ptr<const game::SetDetail>& SetDetail() const { return _setDetail; }
  // The in-game face id: the element's identity in the pool.
  [[nodiscard]] const std::string& FaceInGame() const { return _faceInGame; }

  // Takes the face of an in-game id (level order applied) and shows its state and picture. False, with
  // an error line, when the id has no stage asset: the element then shows nothing.
  bool Setup(const std::string& faceId);
  // The badges and marks from the progress store, then the styling hook of the face's kind.
  void UpdateState();
  // After a win: UpdateState, then the picture moved to the player's saved layout.
  void Refresh();
  // Recolours every _textMode label with an HTML colour ("#RRGGBB", "#RGB", "#RRGGBBAA" or a name);
  // a text that does not parse leaves the labels as they are.
  void SetTextModeColor(std::string_view color);
  void SetupForChallenge();
  // Bound to the element's button.
  void OnClick();
  void PlayAnim() {}
  void StopAnim() {}

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  std::string _faceInGame;
  std::shared_ptr<const game::SetDetail> _setDetail;
};

}  // namespace game
