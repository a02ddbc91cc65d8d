// Authoring holder: a scene component the stage-authoring tools read to lay out a stage and find its
// textures and JSON documents. The game logic never reads it.
#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace game {

class StageCreator : public engine::Component {
 public:
  engine::Ref<engine::GameObject> rootObj;                          // object under which a stage is laid out
  std::string stageId;                                              // the stage being authored
  std::string texturesPath = "Assets/_Project/Textures/Gameplay";   // folder of the stage textures
  std::string jsonPath = "Assets/_Project/Textures/Gameplay/Json";  // folder of the authoring documents
  std::string mode;                                                 // face family being authored
  engine::Vector2 canvasSize;                                       // authoring canvas size

  // rootObj's transform, or nullptr when it is unset or destroyed.
  [[nodiscard]] engine::Transform* RootObj() const;
  [[nodiscard]] const std::string& StageId() const { return stageId; }
  [[nodiscard]] const std::string& Mode() const { return mode; }
  [[nodiscard]] engine::Vector2 CanvasSize() const { return canvasSize; }
  [[nodiscard]] const std::string& TexturePath() const { return texturesPath; }
  // texturesPath + "/" + stageId
  [[nodiscard]] std::string StageTexturesPath() const { return texturesPath + "/" + stageId; }
  // jsonPath + "/" + stageId + ".json"
  [[nodiscard]] std::string StageJsonPath() const { return jsonPath + "/" + stageId + ".json"; }

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace game
