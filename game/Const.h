// Shared constants of the game core: face-id parts, progress-key builders and fixed keys, the win share,
// music and analytics names, and the mask of the render layer that holds the assembled face.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "game/Difficulty.h"

namespace game {

struct SetDetail;

class Const {
 public:
  // Face ids: prefix, separator, number ("s_7", "c_3").
  static constexpr std::string_view Prefix_StandardStage = "s";
  static constexpr std::string_view Prefix_ChallengeStage = "c";
  static constexpr char Prefix_SplitStage = '_';
  static constexpr int MaxStandard = 20;
  static constexpr int MaxChallenge = 10;

  // Share of correctly placed parts needed to win (compared in 32-bit float).
  static constexpr float WinPercent = 0.6f;

  // Fixed progress keys (the progress store's `Own` table).
  static constexpr std::string_view KEY_SESSION = "Session";
  static constexpr std::string_view KEY_HAPTIC = "Haptic";
  static constexpr std::string_view KEY_SOUND = "Sound";
  static constexpr std::string_view KEY_SELECT_FACE_TUTORIAL = "SelectFaceTutorial";
  static constexpr std::string_view KEY_SELECT_DIFFICULTY_TUTORIAL = "SelectDifficultyTutorial";
  // Settings-store key of the haptics switch read by the haptics helper; its value is the empty string.
  static constexpr std::string_view PREF_VIBRATION = "";

  // Background music names.
  static constexpr std::string_view MUSIC_SELECT_LEVEL = "Theme_select_level";
  static constexpr std::string_view MUSIC_GAMEPLAY = "Theme_gameplay";

  // Analytics parameter names.
  static constexpr std::string_view PARAM_STAGE_ID = "stage_id";
  static constexpr std::string_view PARAM_PLAY_TIME_SEC = "play_time_sec";
  static constexpr std::string_view PARAM_FIRST_WIN_RATE = "first_win_rate";

  // "Pass_{faceId}_{difficulty name}", e.g. Pass_s_7_Medium (faceId is the asset face id).
  static std::string PassFaceKey(std::string_view faceId, Difficulty difficulty);
  // "TryAttemp_{faceId}_{difficulty name}", e.g. TryAttemp_c_3_NotSet.
  static std::string TryAttempFaceKey(std::string_view faceId, Difficulty difficulty);
  // "faceReward_" + the asset's faceId, e.g. faceReward_s_12.
  static std::string RewardKey(const SetDetail& setDetail);

  // The render layer of the assembled face (named "Face" by RegisterGameplayScreens), and its mask.
  static constexpr int FACE_LAYER = 8;
  static uint32_t FaceLayerMask();
};

}  // namespace game
