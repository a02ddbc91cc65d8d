#include "game/GameDatabase.h"

#include <charconv>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "game/Const.h"
#include "game/LogText.h"

namespace game {

std::unordered_map<std::string, std::string> GameDatabase::LevelRMCF;

FACEDROP_ON_RESET(GameDatabase) { GameDatabase::LevelRMCF.clear(); }

namespace {

constexpr std::string_view kStandardFolder = "SetDetail/Standard/Set_";
constexpr std::string_view kChallengeFolder = "SetDetail/Challenge/Set_";

}  // namespace

std::string_view GameDatabase::FacePrefix(std::string_view faceId) {
  return faceId.substr(0, faceId.find(Const::Prefix_SplitStage));
}

std::optional<int> GameDatabase::FaceNumber(std::string_view faceId) {
  const size_t first = faceId.find(Const::Prefix_SplitStage);
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view piece = faceId.substr(first + 1);
  piece = piece.substr(0, piece.find(Const::Prefix_SplitStage));
  // Plain decimal digits only: no sign, no blanks, so the path below is built from the number alone.
  if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  int number = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return number;
}

std::optional<std::string> GameDatabase::ResourcePath(std::string_view faceId) {
  const auto number = FaceNumber(faceId);
  if (!number) return std::nullopt;
  // The "s" test comes first: "cs_1" is a standard face.
  std::string_view folder;
  if (faceId.find(Const::Prefix_StandardStage) != std::string_view::npos)
    folder = kStandardFolder;
  else if (faceId.find(Const::Prefix_ChallengeStage) != std::string_view::npos)
    folder = kChallengeFolder;
  else
    return std::nullopt;
  return std::string(folder) + std::to_string(*number);
}

std::shared_ptr<const SetDetail> GameDatabase::LoadSetDetail(std::string_view faceId) {
  SetDetail::RegisterAsset();
  if (!FaceNumber(faceId)) {
    engine::Log::Errorf("GameDatabase: \"{}\" is not a face id (expected prefix_number, e.g. s_7)",
                        LogText(faceId));
    return nullptr;
  }
  const auto path = ResourcePath(faceId);
  if (!path) {
    engine::Log::Warningf("GameDatabase: \"{}\" names no face family (neither standard nor challenge)",
                          LogText(faceId));
    return nullptr;
  }
  return engine::Resources::Load<SetDetail>(*path);  // a missing asset logs once and yields none
}

std::shared_ptr<const SetDetail> GameDatabase::GetRealFace(std::string_view faceId) {
  // Only the in-game id is looked up; the map's answer is never mapped again.
  if (const auto it = LevelRMCF.find(std::string(faceId)); it != LevelRMCF.end())
    return LoadSetDetail(it->second);
  return LoadSetDetail(faceId);
}

}  // namespace game
