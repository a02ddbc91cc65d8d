// One face part of a stage asset: its picture and where it belongs on the face.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "game/AssetRef.h"

namespace engine {
class Sprite;
}

namespace game {

struct FaceDetail {
  std::string d_name;            // unique within its face; key of the saved layout
  AssetRef<engine::Sprite> spr;  // the part's picture
  engine::Vector2 pos;           // target position in world units relative to the face (play uses x only)
  int32_t orderLayer = 0;        // picture slot of this part in a face-list picture
};

}  // namespace game
