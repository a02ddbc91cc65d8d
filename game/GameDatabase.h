// The one lookup from a face id to its stage asset, and the remotely configured level order.
//
// A face id is prefix, '_', decimal number ("s_7"). Standard assets live at "SetDetail/Standard/Set_N",
// challenge assets at "SetDetail/Challenge/Set_N". The level-order map sends an in-game face id (the slot
// the player sees) to the asset face id it shows; ids that are not in it map to themselves.
// Assets come from the engine's resource cache: read-only, shared, a second load is the same object.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/SetDetail.h"

namespace game {

class GameDatabase {
 public:
  // In-game face id -> asset face id; empty until start-up fills it. Replaced as a whole by start-up;
  // cleared with the process state.
  static std::unordered_map<std::string, std::string> LevelRMCF;

  // The asset for a face id, without the level-order map; nullptr (with a log line) when the id is not a
  // face id or no asset exists for it.
  static std::shared_ptr<const SetDetail> LoadSetDetail(std::string_view faceId);
  // The lookup every screen uses: the level-order map applied once to faceId, then LoadSetDetail.
  static std::shared_ptr<const SetDetail> GetRealFace(std::string_view faceId);

  // The resource path of a face id, or nullopt when it is not a face id (no log line).
  static std::optional<std::string> ResourcePath(std::string_view faceId);
  // The number of a face id: the decimal integer between the first and the second '_' (digits only,
  // in 32-bit range), or nullopt.
  static std::optional<int> FaceNumber(std::string_view faceId);
  // The text before the first '_' (the whole id when it has none).
  static std::string_view FacePrefix(std::string_view faceId);
};

}  // namespace game
