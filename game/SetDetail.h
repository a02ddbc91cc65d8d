// A stage asset: one face to assemble, read-only and shared through the engine's resource cache
// (Resources::Load<SetDetail>("SetDetail/Standard/Set_7")). Holders keep a shared_ptr<const SetDetail>.
//
// JSON form: an object with the members below under the same names; sprites and animation controllers
// are logical resource paths (or null), vectors {"x":..,"y":..}, `animInfo` an object whose member order
// is kept. Unknown members are ignored; `faceId` is required, other missing members take the defaults
// given at the fields; a member of the wrong type fails the load (the resource then yields none).
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "game/AssetRef.h"
#include "game/FaceDetail.h"

namespace engine {
class Sprite;
class AnimatorController;
}  // namespace engine

namespace game {

struct SetDetail {
  // The speed gameplay uses for an asset whose own is absent, zero or negative (the slowest shipped face's).
  static constexpr float DEFAULT_FALL_SPEED = 2.2f;

  std::string faceName;                               // display name
  AssetRef<engine::Sprite> emptyFace;                 // the blank face; its pixel size sets the layout scale
  std::string faceId;                                 // asset face id, e.g. "s_7" or "c_3"
  float fallSpeed = 0.f;                              // world units per second before the difficulty factor
  bool rewardFace = false;                            // locked until one rewarded ad is watched
  bool hotFace = false;                               // featured on the face list
  bool newFace = false;                               // shows the new-face tag
  AssetRef<engine::AnimatorController> gameplayAnim;  // face animator's controller in play; may be empty
  AssetRef<engine::AnimatorController> uiAnim;        // kept with the asset; not read by the game logic
  std::vector<std::pair<std::string, float>> animInfo;  // state name -> seconds held, in stored order
  std::vector<FaceDetail> details;                      // the parts, in falling order

  // Registers the JSON loader with the resources (idempotent; GameDatabase does it on first use).
  static void RegisterAsset();
};

// Decodes a stage asset; throws std::runtime_error naming the bad member.
void from_json(const nlohmann::ordered_json& json, SetDetail& detail);
void from_json(const nlohmann::ordered_json& json, FaceDetail& detail);

}  // namespace game
