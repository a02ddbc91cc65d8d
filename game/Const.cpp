/*
 * Builds progress keys and the face layer mask; the text identifies stored progress, so changing a
 * format here, or a name returned by ToString, would leave existing entries unfound.
 */
#include "game/Const.h"

#include <fmt/format.h>

#include "engine/render/Layers.h"
#include "game/SetDetail.h"

namespace game {

std::string Const::PassFaceKey(std::string_view faceId, Difficulty difficulty) {
  return fmt::format("Pass_{0}_{1}", faceId, ToString(difficulty));
}

std::string Const::TryAttempFaceKey(std::string_view faceId, Difficulty difficulty) {
  return fmt::format("TryAttemp_{0}_{1}", faceId, ToString(difficulty));
}

std::string Const::RewardKey(const SetDetail& setDetail) { return "faceReward_" + setDetail.faceId; }

uint32_t Const::FaceLayerMask() { return engine::Layers::MaskOf(FACE_LAYER); }

}  // namespace game
