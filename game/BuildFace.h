// A face as an interface picture: one image for the blank face and a fixed row of part slots, laid out
// from the designed target positions or from the layout the player produced when last winning the face.
// Used by the gameplay screen's reference picture and by the face lists (pooled and re-positioned in
// place with ReOrder).
//
// Scale: positions are world units (100 texture pixels each); the blank face's texture of w × h pixels
// maps onto _faceEmpty's rectangle (W, H) with s = W / w when w > h, else H / h. A part at position p
// sits at anchored position p × 100 × s in its slot (slots are centred children of _faceEmpty), sized
// s × its texture. A part is drawn in the slot whose index is its orderLayer; slots draw in index order.
//
//   BuildFace* picture = BuildFace::Create(parent, {220, 260}, {0, 0});
//   picture->Build(GameDatabase::GetRealFace("s_3"), false);
//
// Depends on: engine UI, the stage data and the progress store.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Graphic.h"
#include "game/SetDetail.h"

namespace game {

class BuildFace : public engine::Component {
 public:
  static constexpr int SLOT_COUNT = 12;  // the stage assets keep orderLayer below 12

  // ---- set by the layout
  engine::Ref<engine::Image> _faceEmpty;                       // its rectangle's size is the picture size
  std::vector<engine::Ref<engine::Image>> _faceDetailDisplay;  // the part slots, by orderLayer
  // Installed by callers that animate the picture; unset: PlayAnimIfPossible does nothing.
  std::function<void(engine::CancellationToken)> _playAnimIfPossible;

  // A picture object under parent: a blank-face image of `size` design pixels at `position` (centre
  // anchored) with SLOT_COUNT hidden slots, none of them raycast targets.
  static BuildFace* Create(engine::Transform* parent, engine::Vector2 size, engine::Vector2 position,
                           const std::string& name = "FacePicture");

  // The stage last built (nullptr before).
  [[nodiscard]] const std::shared_ptr<const game::SetDetail>& SetDetail() const { return _setDetail; }
  // The layout scale of a stage on this picture (0 when the blank face has no texture).
  [[nodiscard]] float LayoutScale(const game::SetDetail& setDetail) const;

  // Builds the whole picture; userCustom takes the positions from the player's saved layout of that face
  // (the designed ones, with a warning, when there is none).
  void Build(std::shared_ptr<const game::SetDetail> setDetail, bool userCustom);
  // Moves the part slots to the player's saved layout of the current face, when one exists.
  void ReOrder();
  // Runs the installed animation hook with the token.
  void PlayAnimIfPossible(engine::CancellationToken token);

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::Image* SlotOf(const game::SetDetail& setDetail, const std::string& partName,
                        const FaceDetail** part) const;
  std::shared_ptr<const game::SetDetail> _setDetail;
};

}  // namespace game
