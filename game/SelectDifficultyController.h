// The difficulty screen ("SelectDifficulty"), opened for one standard face by the face list: the face
// large, and three buttons that start it at Easy, Medium or Hard (through an interstitial request). The
// medium rectangle is shown while the screen is up and discarded as soon as a difficulty is chosen. The
// hint hand shows once per player, and the flag is saved at once.
// Depends on: the progress store, the ad facade and the medium rectangle, the screen manager.
#pragma once
#include <any>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/screens/ScreenManager.h"
#include "engine/ui/Text.h"
#include "game/Difficulty.h"
#include "game/FaceElement.h"
#include "game/SetDetail.h"

namespace game {

class SelectDifficultyController : public engine::Controller {
 public:
  static constexpr const char* SCENE_NAME = "SelectDifficulty";
  static constexpr float TITLE_FADE_SECONDS = 0.7f;

  // The data the screen is opened with (copied).
  struct SceneData {
    std::string faceInGame;                              // the slot chosen on the face list
    std::shared_ptr<const game::SetDetail> faceInAsset;  // the stage asset it shows
  };

  // ---- set by the screen layout
  engine::Ref<engine::Text> _titleTxt;
  engine::Ref<engine::GameObject> _handTutorial;  // hidden until ShowHandTut shows it
  engine::Ref<BuildFace> _facePicture;            // the chosen face, large (layout only)
  engine::Ref<engine::Text> _faceName;            // its name (layout only)

  [[nodiscard]] std::string SceneName() const override { return SCENE_NAME; }
  // Copies a SceneData (or a shared_ptr to one) into the screen's data.
  void OnActive(std::any data) override;
  // Invoked by the layout when its entry animation has finished.
  void ShowHandTut();
  // Bound to the three difficulty buttons with 1, 2 and 3.
  void SelectDifficulty(int difficulty);
  // Bound to the back button and the back key: the face list again, without an ad.
  void Back();
  void OnKeyBack() override { Back(); }

  [[nodiscard]] const SceneData& sceneData() const { return _sceneData; }

 protected:
  void Start() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  SceneData _sceneData;
  bool _leaving = false;  // a choice was made: later taps do nothing
};

}  // namespace game
