#include "game/Const.h"

#include <fmt/format.h>

#include "game/SetDetail.h"

std::string Const::PassFaceKey(std::string_view faceId, Difficulty difficulty) {
  return fmt::format("Pass_{0}_{1}", faceId, ToString(difficulty));
}

std::string Const::TryAttempFaceKey(std::string_view faceId, Difficulty difficulty) {
  return fmt::format("TryAttemp_{0}_{1}", faceId, ToString(difficulty));
}

std::string Const::RewardKey(const SetDetail& setDetail) { return "faceReward_" + setDetail.faceId; }

uint32_t Const::FaceLayerMask() {
  // Layer 8 is named "Face" by the engine's layer table.
  static const uint32_t mask = 1u << 8;
  return mask;
}
