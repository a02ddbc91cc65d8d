/*
 * Runs one play of a face. OnActive settles which stage to play, Start refuses one that cannot be
 * played, and StartStage counts the attempt, sets the shared fall values and makes a step for each
 * part. StartGame then opens the play, and Update drops the parts one at a time, scoring each
 * where it stops. After the last one EndGame decides win or loss, saves the result and prepares
 * the way to the next face. The navigation methods leave through an interstitial and hand the next
 * screen its own copy of the stage data.
 */
#include "game/GameplayController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ads/AdsFacade.h"
#include "ads/AdsUtils.h"
#include "ads/MRECAds.h"
#include "ads/PlacementIDs.h"
#include "analytics/FirebaseManager.h"
#include "analytics/diagnostics/DebugManager.h"
#include "common/touch/ZeltTouch.h"
#include "common/tween/Twindle.h"
#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "game/BuildFace.h"
#include "game/Const.h"
#include "game/FaceElementPool.h"
#include "game/GameDatabase.h"
#include "game/GameShell.h"
#include "game/HomeControl.h"
#include "game/LogText.h"
#include "game/User.h"

namespace game {
namespace ads_facade = TavroGames::TavroAdsManager::ads_facade;
using Brevant::FirebaseManagerNS::FirebaseManager;
using TavroGames::TavroAdsManager::AdsUtils;
using TavroGames::TavroAdsManager::MRECAds;
using TavroGames::TavroAdsManager::API::PlacementIDs;
using Zeltor::ZeltTouch::ZeltTouch;

namespace {
const std::vector<std::string> TAP_SOUNDS = {"Tap_item_1", "Tap_item_2", "Tap_item_3"};
constexpr const char* WIN_SOUND = "Win";
constexpr const char* REMOVE_ADS_TEXT = "Remove ads success";

// The stored value must be exactly 1; anything else counts as off.
bool HapticOn() { return User::GetValue(Const::KEY_HAPTIC) == 1; }
}  // namespace

// ================================================================================================== data

engine::Rect GameplayController::GameStep::FallingOffset;
float GameplayController::GameStep::ControllableLine = 0;
float GameplayController::GameStep::MulSpeed = 1.f;

// The fall values are static and outlive a single play. StartStage overwrites all three for each
// stage; the reset brings back a neutral speed factor of 1.
FACEDROP_ON_RESET(GameplayGameStep) {
  GameplayController::GameStep::FallingOffset = {};
  GameplayController::GameStep::ControllableLine = 0;
  GameplayController::GameStep::MulSpeed = 1.f;
}

// Taken from the asset's id, not from the id the player sees. With the level order sending s_7 to
// s_12, NumberId gives 12 while faceInGame stays s_7.
std::string GameplayController::SceneData::PrefixStage() const {
  if (!faceInAsset) return {};
  return std::string(GameDatabase::FacePrefix(faceInAsset->faceId));
}

// Gives 0 when there is no asset or its id has no readable number.
int GameplayController::SceneData::NumberId() const {
  if (!faceInAsset) return 0;
  return GameDatabase::FaceNumber(faceInAsset->faceId).value_or(0);
}

// Walks the in-game ids upwards within the same prefix and changes both faceInGame and
// faceInAsset. From s_7, with s_8 a reward face not yet earned, it stops at s_9. If s_9 has no
// asset, faceInAsset ends up null, which callers must test; faceInGame then still names the
// missing s_9.
void GameplayController::SceneData::NextStage() {
  const std::string prefix(GameDatabase::FacePrefix(faceInGame));
  std::optional<int> number = GameDatabase::FaceNumber(faceInGame);
  if (!number) {
    engine::Log::Errorf("Gameplay: '{}' is not a face id; there is no next stage", LogText(faceInGame));
    faceInAsset = nullptr;
    return;
  }
  // Bounded by the resources: the first number without an asset ends the search.
  for (int n = *number + 1;; ++n) {
    faceInGame = prefix + Const::Prefix_SplitStage + std::to_string(n);
    faceInAsset = GameDatabase::GetRealFace(faceInGame);
    if (!faceInAsset) return;
    // A reward face whose key is not stored is still locked, so the search passes over it.
    if (faceInAsset->rewardFace && !User::HasValue(Const::RewardKey(*faceInAsset))) continue;
    return;
  }
}

std::string GameplayController::SessionData::ToString() const {
  // " 0.000": a literal blank, then three decimals.
  return fmt::format(
      "Face_name: {0}\nFace_id: {1}\nFace_asset : {2}\nPlay_time_sec:  {3:.3f}\nFirst_win_rate:  {4:.3f}",
      faceName, faceId, faceAsset, playTimeSec, firstWinRate);
}

// Must run before the first Falling: it clears the stop flag that Update reads to decide whether
// to score.
void GameplayController::GameStep::Init() {
  _initialize = true;
  _endStep = false;
}

// Moves the part down by speed times frame time, then looks for a reason to stop. With fallSpeed
// 3, MulSpeed 2 and a frame of 0.02 s the part drops 0.12 units. It only raises the end flag;
// Update does the scoring on its next call.
void GameplayController::GameStep::Falling() {
  FaceDetailGo* go = detailGo.get();
  if (!go) {  // the part's object is gone (its screen is being torn down): nothing can fall
    _endStep = true;
    return;
  }
  engine::Transform* t = go->transform();
  engine::Vector3 p = t->position();
  p += engine::Vector3(0, -1, 0) * fallSpeed * MulSpeed * engine::Time::deltaTime();
  t->SetPosition(p);
  // Above the line a touch neither stops the part nor makes a sound, and the bottom test is not
  // reached either. A part exactly on the line can already be stopped.
  if (p.y > ControllableLine) return;
  const bool touched = ZeltTouch::FingerDownThisFrame(false);
  // Once stopped, the part only moves: the scoring frame's extra update must not stop it a second time.
  if (!_endStep && (touched || p.y < FallingOffset.y)) {
    if (HapticOn()) game_shell::PlayLightHaptic();
    _endStep = true;
  }
  if (touched) game_shell::PlaySfx(TAP_SOUNDS, 1.f);
}

// ================================================================================================ screen

void GameplayController::OnActive(std::any data) {
  // The pointer form of any_cast yields null on a wrong type instead of throwing, so foreign data
  // falls through to the default face.
  if (auto* d = std::any_cast<SceneData>(&data)) {
    _sceneData = *d;
  } else {
    if (data.has_value())
      engine::Log::Errorf(
          "Gameplay: opened with data of type '{}', not a SceneData; playing the default face",
          data.type().name());
    _sceneData = SceneData{nullptr, _defaultFaceId, Difficulty::Easy};
  }
  // Opened without a stage (no data, or a record without its asset): resolve the face id as every
  // screen does.
  if (!_sceneData.faceInAsset) _sceneData.faceInAsset = GameDatabase::GetRealFace(_sceneData.faceInGame);
}

// Needs OnActive to have run first. StartStage dereferences the asset and EndGame divides by the
// number of steps, so a stage without an asset or without parts is turned away here.
void GameplayController::Start() {
  if (!_sceneData.faceInAsset) {
    engine::Log::Errorf("Gameplay: no stage asset for '{}'; back to the face list",
                        LogText(_sceneData.faceInGame));
    if (engine::ScreenManager::IsRegistered(SELECT_FACE_SCENE))
      engine::ScreenManager::Load(SELECT_FACE_SCENE);
    return;
  }
  // Nothing would ever fall, so the play could never end.
  if (_sceneData.faceInAsset->details.empty()) {
    engine::Log::Errorf("Gameplay: the stage asset of '{}' has no parts; back to the face list",
                        LogText(_sceneData.faceInGame));
    if (engine::ScreenManager::IsRegistered(SELECT_FACE_SCENE))
      engine::ScreenManager::Load(SELECT_FACE_SCENE);
    return;
  }
  StartStage();
}

// Prepares everything for the play but does not start it: touches stay off and the state stays
// Prepare until StartGame. The attempt must be counted before the win rate is worked out from it.
void GameplayController::StartStage() {
  const SetDetail& asset = *_sceneData.faceInAsset;
  ZeltTouch::EnableFinger(false);
  User::AddValue(Const::KEY_SESSION, 1);
  game_shell::StopBgm(false);

  _tryAttempKey = Const::TryAttempFaceKey(asset.faceId, _sceneData.difficulty);
  _passFaceKey = Const::PassFaceKey(asset.faceId, _sceneData.difficulty);
  // Attempts are counted only until the face is first passed at this difficulty, so later replays
  // leave the first-win figure alone. A third attempt without a pass holds 3 and gives a rate of
  // 1/3, about 0.333.
  if (!User::HasValue(_passFaceKey)) User::AddValue(_tryAttempKey, 1);

  _sessionData.faceId = _sceneData.faceInGame;
  _sessionData.faceAsset = asset.faceId;
  _sessionData.faceName = asset.faceName;
  _sessionData.playTimeSec = 0;
  int attempts = User::GetValue(_tryAttempKey);
  if (attempts <= 0) {  // only a stored document edited by hand gets here (a pass without attempts)
    engine::Log::Warningf("Gameplay: {} holds {}; counting one attempt", _tryAttempKey, attempts);
    attempts = 1;
  }
  _sessionData.firstWinRate = 1.f / static_cast<float>(attempts);

  GameStep::FallingOffset = _fallingOffset;
  GameStep::ControllableLine = _controllableLine;
  // A challenge face takes the hard factor whatever difficulty came with the scene data.
  if (_sceneData.PrefixStage() == Const::Prefix_ChallengeStage || _sceneData.difficulty == Difficulty::Hard)
    GameStep::MulSpeed = MUL_SPEED_HARD;
  else if (_sceneData.difficulty == Difficulty::Medium)
    GameStep::MulSpeed = MUL_SPEED_MEDIUM;
  else
    GameStep::MulSpeed = 1.f;

  // A part that does not fall, or falls upwards, would never reach the bottom: the play would not end.
  if (!(asset.fallSpeed > 0.f))
    engine::Log::Errorf(
        "Gameplay: the stage asset of '{}' has fallSpeed {}, which is not a speed; its parts fall at {}",
        LogText(asset.faceId), asset.fallSpeed, SetDetail::DEFAULT_FALL_SPEED);
  // The order handed to a part starts at 1, while _steps and _stepResults are indexed from 0.
  _steps.clear();
  for (size_t i = 0; i < asset.details.size(); ++i) CreateStep(asset.details[i], static_cast<int>(i) + 1);
  // Sized by the steps, not by the asset's details, because CreateStep may skip a part. An empty
  // entry means not scored yet.
  _stepResults.assign(_steps.size(), std::nullopt);

  _currentIndex = 0;
  if (engine::SpriteRenderer* blank = _emptyFace.get()) {
    blank->sprite = asset.emptyFace.Get();
    if (blank->sprite) blank->gameObject()->SetName(blank->sprite->name());
  }
  // The coroutine gets its own share of the asset, so the animation data stays alive across its
  // waits.
  StartCoroutine(Co_PlayAnim(_sceneData.faceInAsset));
  if (engine::Text* t = _stageDisplay.get()) t->SetText(asset.faceName);
  _state = State::Prepare;
  if (HapticOn()) game_shell::PlayLightHaptic();
  if (BuildFace* picture = _faceTemplate.get()) picture->Build(_sceneData.faceInAsset, false);
  FirebaseManager::LogEvent("Gameplay_Start", {{std::string(Const::PARAM_STAGE_ID), _sceneData.faceInGame},
                                               {"session_number", User::GetValue(Const::KEY_SESSION)}});
  AdsUtils::ShowBanner(PlacementIDs::Common_Banner, AdsUtils::BannerSize::FullBanner,
                       AdsUtils::BannerPosition::Bottom);
}

// Adds one step, or none when the part object cannot be made, so _steps can be shorter than the
// asset's list of details.
void GameplayController::CreateStep(const FaceDetail& detail, int order) {
  engine::SpriteRenderer* blank = _emptyFace.get();
  FaceDetailGo* go = _faceDetailTemplate && blank ? _faceDetailTemplate(blank->transform()) : nullptr;
  if (!go) {
    engine::Log::Error("Gameplay: the layout has no part template or no blank face; the part is skipped");
    return;
  }
  // The part starts at the top edge of the falling area, at the x its detail gives. With y -6 and
  // height 12 it starts at 6 and is stopped once it drops below -6.
  go->transform()->SetPosition({detail.pos.x, _fallingOffset.y + _fallingOffset.height, 0});
  go->Setup(detail, order);
  if (go->_sprite && go->_sprite->sprite) go->gameObject()->SetName(go->_sprite->sprite->name());
  const float speed = _sceneData.faceInAsset->fallSpeed;
  // The same test as in StartStage: a speed that is not above zero is replaced here, while the
  // error is logged once there instead of once per part.
  _steps.emplace_back(go, speed > 0.f ? speed : SetDetail::DEFAULT_FALL_SPEED);
}

// ============================================================================================ frame loop

void GameplayController::Update() {
  // The debug text is handled before the state check, so it follows the debug switch in every
  // state, not just while playing.
  const bool debug = Brevant::Utils::DebugManager::IsDebugMode();
  if (engine::Text* d = _debugDisplay.get()) {
    if (d->gameObject()->activeSelf() != debug) d->gameObject()->SetActive(debug);
    if (debug) d->SetText(_sessionData.ToString());
  }
  if (_state != State::Playing || _currentIndex >= static_cast<int>(_steps.size())) return;
  _sessionData.playTimeSec = engine::Time::time() - _startTime;

  GameStep& step = _steps[static_cast<size_t>(_currentIndex)];
  // The first update of each step only prepares it; the part begins to move on the next one.
  if (!step.Initialize()) {
    step.Init();
    return;
  }
  // The stop was noticed in an earlier update, so the part is judged at the position where that
  // update left it.
  if (step.EndStep()) {
    bool correct = false;
    if (FaceDetailGo* go = step.detailGo.get()) {
      correct = InScore(go->transform()->position());
      if (correct) {
        ++_correctDetailCount;
        go->OnCorrect();
      }
    }
    // A part whose object is gone counts as a miss: Falling ends its step and correct stays false.
    _stepResults[static_cast<size_t>(_currentIndex)] = correct;
    ++_currentIndex;
    if (_currentIndex >= static_cast<int>(_steps.size())) {
      // Returning here matters: no step is left to run, and the result is already being shown.
      EndGame();
      return;
    }
  }
  // After scoring, step still refers to the part just judged, not to the one _currentIndex now
  // names. The next part gets its first update in the next frame.
  step.Falling();
}

// The lower edges belong to the area and the upper edges do not. With y -1 and height 2, a part at
// -1 scores and one at exactly 1 misses.
bool GameplayController::InScore(engine::Vector2 p) const {
  const engine::Rect& r = _scoreOffset;
  return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

// Empty both for an index out of range and for a step not scored yet; false means a scored miss.
std::optional<bool> GameplayController::StepResult(int i) const {
  if (i < 0 || i >= static_cast<int>(_stepResults.size())) return std::nullopt;
  return _stepResults[static_cast<size_t>(i)];
}

// ========================================================================= start overlay, settings, debug

void GameplayController::StartGame() {
  // Update ignores the steps until this state is set, and play time is measured from this moment.
  _state = State::Playing;
  ZeltTouch::EnableFinger(true);
  _startTime = engine::Time::time();
}

// Opens the settings panel and stops whatever is running behind it: the play itself, or the
// count-down before it. Whatever was stopped resumes in the panel's close callback.
void GameplayController::OpenSetting() {
  if (!engine::ScreenManager::IsRegistered(game_shell::SETTING_SCENE)) {
    // Pausing into a screen that cannot open would leave the stage paused for good.
    engine::Log::Warning("Gameplay: the settings screen is not available");
    return;
  }
  if (_state == State::Playing) {
    _state = State::Pause;
    ZeltTouch::EnableFinger(false);
    // A weak reference, because this screen may be gone by the time the panel closes.
    engine::Ref<GameplayController> self(this);
    engine::ScreenManager::Add(game_shell::SETTING_SCENE, {}, {}, [self](engine::Controller*) {
      if (GameplayController* c = self.get()) {
        c->_state = State::Playing;
        ZeltTouch::EnableFinger(true);
      }
    });
  } else if (HomeControl* home = _homeControl.get(); home && home->counting() && !home->held()) {
    // The count-down holds while the panel is open, or play would begin behind it with nobody watching.
    home->Hold(true);
    engine::Ref<HomeControl> ref(home);
    engine::ScreenManager::Add(game_shell::SETTING_SCENE, {}, {}, [ref](engine::Controller*) {
      if (HomeControl* h = ref.get()) h->Hold(false);
    });
  } else {
    // Nothing is running that needs to be stopped, so no close callback is passed.
    engine::ScreenManager::Add(game_shell::SETTING_SCENE);
  }
}

// Outside play, such as during the count-down or on the result, the back key does nothing here.
void GameplayController::OnKeyBack() {
  if (_state == State::Playing) OpenSetting();
}

// The asset is resolved before anything is loaded, so an unknown id leaves the current stage
// running. The difficulty carries over.
void GameplayController::DebugLoadStage(const std::string& faceId) {
  auto asset = GameDatabase::GetRealFace(faceId);
  if (!asset) {
    engine::Log::Warningf("Gameplay: no stage '{}' to load", LogText(faceId));
    return;
  }
  LoadScene(SCENE_NAME, SceneData{std::move(asset), faceId, _sceneData.difficulty});
}

void GameplayController::DebugRemoveAd() {
  game_shell::ShowOkPopup(REMOVE_ADS_TEXT);
  ads_facade::SetRemoveAd(true);
  AdsUtils::removeRewardAds = true;
}

void GameplayController::DebugMax() { ads_facade::OpenDebuggerMenu(); }

// ================================================================================ face animation, capture

engine::Routine GameplayController::Co_PlayAnim(std::shared_ptr<const SetDetail> setDetail) {
  // Plays the asset's states in a loop, holding each for its own time. With entries of 2 s and 0.5
  // s the cycle repeats every 2.5 s. An asset without a controller, or a layout without an
  // animator, ends the routine at once.
  if (!setDetail) co_return;
  auto controller = setDetail->gameplayAnim.Get();
  if (!controller) co_return;
  engine::Animator* animator = _faceAnim.get();
  if (!animator) co_return;
  animator->runtimeAnimatorController = controller;
  if (setDetail->animInfo.empty()) {
    // Nothing to hold a state for: the controller's default state plays, and the cycle ends here
    // rather than spinning without a wait.
    engine::Log::Warningf(
        "Gameplay: {} has an animation but no state times; the face keeps its default state",
        LogText(setDetail->faceId));
    co_return;
  }
  // Built once and reused on each round; waits[i] belongs to animInfo[i], so the two must keep the
  // same order and length.
  std::vector<engine::WaitForSeconds> waits;
  for (const auto& entry : setDetail->animInfo) waits.emplace_back(entry.second);
  for (;;) {
    for (size_t i = 0; i < setDetail->animInfo.size(); ++i) {
      // Looked up again after each wait, since the animator may have been destroyed meanwhile.
      if (engine::Animator* a = _faceAnim.get()) a->Play(setDetail->animInfo[i].first);
      co_await waits[i];
    }
  }
}

// Moves the face from the main view into a texture that the result display can show. Without a
// capture camera it returns before changing anything, so the face stays visible in the main view.
void GameplayController::CaptureFace() {
  engine::Camera* capture = _captureCam.get();
  if (!capture) {
    engine::Log::Warning("Gameplay: the layout has no capture camera");
    return;
  }
  capture->gameObject()->SetActive(true);
  // Clears only the face layer's bits, so the main camera stops drawing the face and keeps drawing
  // the rest.
  if (engine::Camera* main = _mainCamera.get()) main->cullingMask &= ~Const::FaceLayerMask();
  auto texture = engine::RenderTexture::CreateScreenSized("CapturedFace");
  // The capture camera draws into the same texture that the display shows, so the display needs no
  // copy.
  capture->targetTexture = texture;
  if (engine::RawImage* display = _captureFaceDisplay.get()) display->texture = texture;
  if (auto* fly = Zeltor::Twindle::Twindle::FindTweenById(CAPTURE_TWEEN_ID)) fly->Play();
}

// ================================================================================== result, navigation

void GameplayController::EndGame() {
  _state = State::Result;
  // Cannot divide by zero, because Update gets here only after finishing a step. The casts keep
  // the fraction: 9 of 12 gives 0.75, where integer division would give 0.
  const float ratio = static_cast<float>(_correctDetailCount) / static_cast<float>(_steps.size());
  const SetDetail& asset = *_sceneData.faceInAsset;
  // The threshold is compared with a fraction from 0 to 1, and reaching it exactly is a win.
  if (ratio >= Const::WinPercent) {
    // Set before the handlers run so that they can read it. The pass mark and the layout are
    // written only after them, so a handler that reads the save still sees the earlier values.
    _won = true;
    onWin.Invoke();
    User::SetValue(_passFaceKey, 1);
    SaveInfo layout;
    // Saves where each part landed, hit or miss, since the layout is the picture the player made.
    // Entries are keyed by d_name, so two parts sharing a name would keep only the later position.
    for (const GameStep& step : _steps) {
      const FaceDetailGo* go = step.detailGo.get();
      if (!go) continue;
      const engine::Vector3 p = go->transform()->localPosition;
      layout.detailSave.insert_or_assign(go->Detail().d_name, engine::Vector2{p.x, p.y});
    }
    // Stored before the pool is asked to refresh, because the refreshed picture is meant to show
    // this layout.
    User::StageSaveInfo().insert_or_assign(asset.faceId, std::move(layout));
    FaceElementPool::UpdateFaceElementFollowUser(asset.faceId);

    const std::string prefix = _sceneData.PrefixStage();
    const int number = _sceneData.NumberId();
    // The number comes from the asset id. With a maximum of 20, face 20 counts as the last, while
    // face 19 still goes on to the search below.
    bool lastOfFamily = (prefix == Const::Prefix_StandardStage && number > Const::MaxStandard - 1) ||
                        (prefix == Const::Prefix_ChallengeStage && number > Const::MaxChallenge - 1);
    if (!lastOfFamily) {
      // A next face that cannot be found (the rest are locked, or the level order moved the last one)
      // must not lead into a screen without a stage.
      SceneData next = _sceneData;
      // Only the copy moves on; _sceneData must keep naming the stage just played, for the events
      // below and for Replay.
      next.NextStage();
      lastOfFamily = !next.faceInAsset;
    }
    if (lastOfFamily)
      if (engine::GameObject* next = _nextButton.get()) next->SetActive(false);

    AdsUtils::currentLevel = static_cast<int>(User::StageSaveInfo().size()) + 1;
    game_shell::PlaySfx(WIN_SOUND, 1.f);
    FirebaseManager::LogEvent("Gameplay_Win", std::string(Const::PARAM_STAGE_ID), _sceneData.faceInGame);
    // Read again from the store rather than taken from _sessionData; the lower bound of 1 rules
    // out a division by zero.
    const float firstWinRate = 1.f / static_cast<float>(std::max(1, User::GetValue(_tryAttempKey)));
    FirebaseManager::LogEvent(
        "Gameplay_Win_" + _sceneData.faceInGame,
        {{std::string(Const::PARAM_PLAY_TIME_SEC), static_cast<double>(_sessionData.playTimeSec)},
         {std::string(Const::PARAM_FIRST_WIN_RATE), static_cast<double>(firstWinRate)}});
  } else {
    _won = false;
    onLose.Invoke();
    FirebaseManager::LogEvent("Gameplay_Lose", std::string(Const::PARAM_STAGE_ID), _sceneData.faceInGame);
    FirebaseManager::LogEvent(
        "Gameplay_Lose_Stage_" + _sceneData.faceInGame,
        {{std::string(Const::PARAM_PLAY_TIME_SEC), static_cast<double>(_sessionData.playTimeSec)}});
  }
  // Runs for a loss too, so the attempt counted in StartStage is saved with either outcome.
  User::Save();
  _state = State::Result;
}

// Animates the share of correct parts on the bar and in the text. The callbacks hold weak
// references and the tweens are linked to this controller, so neither outlives the screen.
void GameplayController::IncreaseProgress() {
  if (_steps.empty()) return;
  const float percent = static_cast<float>(_correctDetailCount) / static_cast<float>(_steps.size());
  std::weak_ptr<void> link = weak_from_this();
  if (engine::Image* bar = _progressResult.get()) {
    engine::Ref<engine::Image> ref(bar);
    engine::Tweens::To<float>([ref] { return ref ? ref->fillAmount() : 0.f; },
                              [ref](float v) {
                                if (ref) ref->SetFillAmount(v);
                              },
                              percent, PROGRESS_SECONDS)
        .From(0.f)
        .SetLink(link);
  }
  // The cast drops the fraction: 2 of 3 shows 66%, not 67%.
  const int target = static_cast<int>(percent * 100.f);
  engine::Ref<engine::Text> text = _progressText;
  engine::Ref<engine::GameObject> perfect = _percentPerfect;
  engine::Tweens::Value<int>(0, target, PROGRESS_SECONDS,
                             [text](int v) {
                               if (text) text->SetText(fmt::format("{0}%", v));
                             })
      .SetLink(link)
      .OnComplete([text, perfect, percent] {
        // The exact comparison holds because a number divided by itself is exactly 1, so a single
        // missed part is enough to rule out the perfect label.
        if (percent != 1.f) return;
        if (text) text->SetText("Perfect");
        if (perfect) perfect->SetActive(true);
      });
}

// The number is drawn at random for show; it does not depend on the score and is not stored.
void GameplayController::IncreaseLike(engine::Text* text) {
  const int likes = engine::Random::Range(1000, 2000);
  engine::Ref<engine::Text> ref(text);
  engine::Tweens::Value<int>(0, likes, LIKE_SECONDS, [ref](int v) {
    if (ref) ref->SetText(std::to_string(v));
  }).SetLink(weak_from_this());
}

// The readiness test comes first, so the banner is not taken down when there is nothing to replace
// it.
void GameplayController::ShowNativeAd() {
  if (!MRECAds::adReady) return;
  AdsUtils::HideBanner();
  MRECAds::ShowAd();
}

void GameplayController::LoadScene(const std::string& sceneName, std::any data) {
  if (!engine::ScreenManager::IsRegistered(sceneName)) {
    // Loading an unknown screen would take this one down and leave nothing.
    engine::Log::Errorf("Gameplay: the screen '{}' is not available; staying here", sceneName);
    return;
  }
  engine::ScreenManager::Load(sceneName, std::move(data));
}

// Drops the current rectangle and at once requests another, so one can be ready for a later
// result.
void GameplayController::ClearMRECAd() {
  MRECAds::DestroyAd();
  MRECAds::PreloadMRecAds();
}

void GameplayController::Replay() {
  // The data is captured by value and LoadScene needs no instance, so the callback does not depend
  // on this controller still existing.
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Replay_Lose,
                             [data = _sceneData] { LoadScene(SCENE_NAME, data); });
  // The lose panel may show the medium rectangle; left up, it would cover the replayed stage.
  ClearMRECAd();
}

// The replay button used during the stage: it logs the tap, uses its own placement and, unlike
// Replay, leaves the medium rectangle alone.
void GameplayController::OnReplay() {
  FirebaseManager::LogEvent("Gameplay_Btn_Replay_Tap", std::string(Const::PARAM_STAGE_ID),
                            _sceneData.faceInGame);
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Button_Replay_Gameplay,
                             [data = _sceneData] { LoadScene(SCENE_NAME, data); });
}

// Advances _sceneData itself, unlike the trial on a copy in EndGame, so it must run only once per
// press.
void GameplayController::NextStage() {
  _sceneData.NextStage();
  if (!_sceneData.faceInAsset) {
    // Nowhere further to go (the button is hidden in that case; a press that still arrives goes home).
    engine::Log::Info("Gameplay: no next face; going to the face list");
    GoToSelectFace();
    return;
  }
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level,
                             [data = _sceneData] { LoadScene(SCENE_NAME, data); });
  ClearMRECAd();
}

// Passes no data, since the face list needs no stage from here.
void GameplayController::GoToSelectFace() {
  AdsUtils::ShowInterstitial(PlacementIDs::Inter_Next_Level, [] { LoadScene(SELECT_FACE_SCENE, {}); });
  ClearMRECAd();
}

}  // namespace game
