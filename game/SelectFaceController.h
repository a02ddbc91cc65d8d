// The face list ("SelectFace"), the game's home screen: the 20 standard faces from the element pool in a
// scrolling grid in number order, the title fading in, the hint hand on the first visit, the bottom
// banner and the list music. A face leads on (through an interstitial request) to the difficulty screen;
// a locked reward face asks for a rewarded ad first. The challenge button leads to the challenge list.
// Depends on: the element pool, the progress store, the ad facade, the audio manager, the screen manager.
#pragma once
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/screens/ScreenManager.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/FaceElement.h"
#include "game/SetDetail.h"

namespace game {

class SelectFaceController : public engine::Controller {
 public:
  static constexpr const char* SCENE_NAME = "SelectFace";
  static constexpr float TITLE_FADE_SECONDS = 0.7f;

  // ---- set by the screen layout
  engine::RectRef _faceContainer;  // the scrolling content that holds the elements
  engine::Ref<engine::Text> _titleTxt;
  engine::Ref<engine::GameObject> _handTutorial;  // the hint hand (hidden until the first visit shows it)

  [[nodiscard]] std::string SceneName() const override { return SCENE_NAME; }
  // Takes s_1 … s_20 from the pool into the container in number order (data is ignored).
  void OnActive(std::any data) override;
  // Bound to the challenge button.
  void OnClickChallenge();
  // Bound to the settings button: the settings screen on top.
  void OpenSetting();

  // The elements shown, in number order.
  [[nodiscard]] const std::vector<engine::Ref<FaceElement>>& faceElements() const { return _faceElements; }

 protected:
  void Start() override;
  // A load delivers this before it unloads the screen: the elements go back to the pool here, while
  // they are still whole (once the screen's objects are being destroyed, its children go with them).
  void OnHidden() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  void OnFaceClicked(FaceElement* element);
  void ReturnElements();
  std::vector<engine::Ref<FaceElement>> _faceElements;
  bool _leaving = false;  // a move to another screen is under way: further taps do nothing
};

}  // namespace game
