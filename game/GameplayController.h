// The gameplay screen ("Gameplay"): plays one face at one difficulty. Every part of the face becomes a
// step; steps are played one after another: the part enters at the top of the falling rectangle straight
// above its target x and falls; once it is at or below the controllable line a new touch of the play
// area (not over a UI control) stops it where it is, and untouched it stops by itself below the bottom of
// the falling rectangle. A stopped part whose position lies in the score rectangle counts as correct.
// After the last step the result decides win (at least 60 % correct) or loss, stores the pass flag and
// the player's layout of a won face, and raises onWin or onLose for the result panels.
//
// Sections: data (State, SceneData, SessionData, GameStep) · layout fields · start (Start) · frame
// loop (Update) · start overlay, settings and debug tools · face animation and capture · result and
// navigation · read-only views for the screen's HUD and the script player.
//
// Frame loop, in order: the debug overlay (debug mode only); nothing more unless Playing with a step
// left; play time; the current step: entered (it does not move in that frame), or, once ended, scored
// and the index advanced (the result runs after the last one) — and then the step taken this frame
// falls, so an ended step gets one more fall update in the frame it is scored.
//
// Depends on: the stage data and progress store, touch input, the ads facade of the game, analytics,
// the app shell (GameShell.h), engine (screens, cameras, UI, tweens, routines).
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/screens/ScreenManager.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/Difficulty.h"
#include "game/FaceDetailGo.h"
#include "game/SetDetail.h"

namespace game {

class BuildFace;
class HomeControl;

class GameplayController : public engine::Controller {
 public:
  static constexpr const char* SCENE_NAME = "Gameplay";
  static constexpr const char* SELECT_FACE_SCENE = "SelectFace";
  static constexpr const char* CAPTURE_TWEEN_ID = "CaptureTexFly";
  static constexpr float MUL_SPEED_MEDIUM = 1.1f;
  static constexpr float MUL_SPEED_HARD = 1.3f;  // also every challenge face
  static constexpr float PROGRESS_SECONDS = 0.5f;
  static constexpr float LIKE_SECONDS = 1.5f;

  // ---- data ---------------------------------------------------------------------------------------------

  enum class State : int32_t { Notset = 0, Prepare = 1, Playing = 2, Pause = 3, Result = 4 };

  // What the screen is opened with (copied, never shared).
  struct SceneData {
    std::shared_ptr<const SetDetail> faceInAsset;  // the stage asset to play
    std::string faceInGame;                        // the in-game face id of the slot played
    Difficulty difficulty = Difficulty::NotSet;    // Easy/Medium/Hard; NotSet for challenge faces

    // The asset face id's text before its first '_' ("" without an asset).
    [[nodiscard]] std::string PrefixStage() const;
    // The asset face id's number (0 without an asset).
    [[nodiscard]] int NumberId() const;
    // Advances to the next playable face of the same family and difficulty, skipping reward faces that
    // are still locked; faceInAsset is none when there is no further face.
    void NextStage();
  };

  // Statistics of the current play.
  struct SessionData {
    std::string faceId;     // the in-game face id
    std::string faceAsset;  // the asset face id
    std::string faceName;
    float playTimeSec = 0;   // game seconds since play began
    float firstWinRate = 0;  // 1 / attempts at this face and difficulty

    // "Face_name: …\nFace_id: …\nFace_asset : …\nPlay_time_sec:  1.234\nFirst_win_rate:  0.500"
    [[nodiscard]] std::string ToString() const;
  };

  // One falling part.
  class GameStep {
   public:
    // Shared by every step; set when a screen starts (the last started screen's values stay).
    static engine::Rect FallingOffset;  // parts enter at its top edge, stop by themselves below its bottom
    static float ControllableLine;      // world y at or below which a touch stops the part
    static float MulSpeed;              // difficulty factor; 1 before any stage started

    GameStep(FaceDetailGo* detailGo, float fallSpeed) : detailGo(detailGo), fallSpeed(fallSpeed) {}

    engine::Ref<FaceDetailGo> detailGo;
    float fallSpeed = 0;  // world units per second

    [[nodiscard]] bool Initialize() const { return _initialize; }
    [[nodiscard]] bool EndStep() const { return _endStep; }
    // Enters the step.
    void Init();
    // One frame of fall; stops the part on a new play-area touch at or below the line, or below the
    // falling rectangle.
    void Falling();

   private:
    bool _initialize = false;
    bool _endStep = false;
  };

  // ---- layout fields (set by the screen's layout builder) -------------------------------------------------

  engine::Rect _fallingOffset;                                                  // world units
  engine::Rect _scoreOffset;                                                    // world units
  float _controllableLine = 0;                                                  // world y
  std::function<FaceDetailGo*(engine::Transform* parent)> _faceDetailTemplate;  // makes one part object
  engine::Ref<engine::SpriteRenderer> _emptyFace;  // the blank face; parent of every part
  engine::Ref<engine::Text> _stageDisplay;
  engine::Ref<BuildFace> _faceTemplate;  // the face as designed, built at start
  engine::Ref<engine::Text> _debugDisplay;
  engine::Ref<HomeControl> _homeControl;  // the start overlay, held while the settings screen is open
  std::string _defaultFaceId = "s_1";     // played when the screen is opened without data
  engine::Event<> onWin, onLose;          // raised once by the result
  // Result panels.
  engine::Ref<engine::Image> _progressResult;
  engine::Ref<engine::Text> _progressText;
  engine::Ref<engine::GameObject> _percentPerfect;
  engine::Ref<engine::GameObject> _nextButton;
  // Face animation and capture.
  engine::Ref<engine::Animator> _faceAnim;
  engine::Ref<engine::Camera> _mainCamera;  // the screen's own camera
  engine::Ref<engine::Camera> _captureCam;
  engine::Ref<engine::RawImage> _captureFaceDisplay;

  // ---- screen ---------------------------------------------------------------------------------------------

  [[nodiscard]] std::string SceneName() const override { return SCENE_NAME; }
  // data: a SceneData (copied); without one, the default face at Easy.
  void OnActive(std::any data) override;
  // The back key pauses into the settings screen while the stage is being played.
  void OnKeyBack() override;

  // Begins play (the start overlay's exitHome is wired to it).
  void StartGame();
  // The settings button: pauses while "Setting" is open on top.
  void OpenSetting();

  // Debug panel.
  void DebugLoadStage(const std::string& faceId);
  void DebugRemoveAd();
  void DebugMax();

  // Face animation: cycles the stage's animator states for their hold times, forever.
  engine::Routine Co_PlayAnim(std::shared_ptr<const SetDetail> setDetail);
  // Renders the face layer into a screen-sized texture shown by _captureFaceDisplay (live), takes the face
  // out of the main view, and plays the "CaptureTexFly" tween.
  void CaptureFace();

  // Result panels.
  void IncreaseProgress();
  void IncreaseLike(engine::Text* text);
  void ShowNativeAd();
  // Navigation (each first gives the ads facade a chance to show an interstitial).
  void Replay();
  void OnReplay();
  void NextStage();
  void GoToSelectFace();

  // ---- read-only views
  // --------------------------------------------------------------------------------------

  [[nodiscard]] State state() const { return _state; }
  [[nodiscard]] const SceneData& sceneData() const { return _sceneData; }
  [[nodiscard]] const SessionData& sessionData() const { return _sessionData; }
  [[nodiscard]] const std::vector<GameStep>& steps() const { return _steps; }
  [[nodiscard]] int currentIndex() const { return _currentIndex; }
  [[nodiscard]] int correctDetailCount() const { return _correctDetailCount; }
  // Whether step i was scored correct; nullopt while it has not been scored.
  [[nodiscard]] std::optional<bool> StepResult(int i) const;
  // Whether the stage was won (nullopt before the result).
  [[nodiscard]] std::optional<bool> won() const { return _won; }
  // Whether a world point lies in the score rectangle.
  [[nodiscard]] bool InScore(engine::Vector2 world) const;

 protected:
  void Start() override;
  void Update() override;

 private:
  void StartStage();
  void CreateStep(const FaceDetail& detail, int order);
  void EndGame();
  static void LoadScene(const std::string& sceneName, std::any data);
  static void ClearMRECAd();

  State _state = State::Notset;
  SceneData _sceneData;
  SessionData _sessionData;
  int32_t _correctDetailCount = 0;
  float _startTime = 0;
  std::vector<GameStep> _steps;
  std::vector<std::optional<bool>> _stepResults;
  int32_t _currentIndex = 0;
  std::string _tryAttempKey, _passFaceKey;
  std::optional<bool> _won;
};

}  // namespace game
