// The challenge list ("Challenge"): the 10 challenge faces from the element pool in a scrolling grid,
// styled as challenges. A face is played at once, with no difficulty and at the highest speed (through
// an interstitial request); a locked reward face asks for a rewarded ad first. Back returns to the face
// list through an interstitial request.
// Depends on: the element pool, the progress store, the ad facade, the screen manager.
#pragma once
#include <any>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/screens/ScreenManager.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/FaceElement.h"

namespace game {

class ChallengeController : public engine::Controller {
 public:
  static constexpr const char* SCENE_NAME = "Challenge";
  static constexpr float TITLE_FADE_SECONDS = 0.7f;

  // ---- set by the screen layout
  engine::RectRef _faceContainer;  // the scrolling content that holds the elements
  engine::Ref<engine::Text> _titleTxt;

  [[nodiscard]] std::string SceneName() const override { return SCENE_NAME; }
  // Bound to the back button (and the back key).
  void Back();
  void OnKeyBack() override { Back(); }

  // The elements shown, in id order.
  [[nodiscard]] const std::vector<engine::Ref<FaceElement>>& faceElements() const { return _faceElements; }

 protected:
  // Takes c_1 … c_10 from the pool into the container with the challenge styling (before Start).
  void Awake() override;
  void Start() override;
  // As on the face list: the elements go back to the pool while they are still whole.
  void OnHidden() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  void OnFaceClicked(FaceElement* element);
  void ReturnElements();
  std::vector<engine::Ref<FaceElement>> _faceElements;
  bool _leaving = false;
};

}  // namespace game
