// One falling part of the face during play: its sprite and the star burst of a correct placement.
// Made from the gameplay layout's part template, one per part, as a child of the blank face.
// Depends on: engine (sprite renderer, particle burst, tweens), the stage data.
#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/SpriteRenderer.h"
#include "game/FaceDetail.h"

namespace game {

class FaceDetailGo : public engine::Component {
 public:
  static constexpr float CORRECT_SCALE = 1.1f;          // the pulse of a correct placement
  static constexpr float CORRECT_PULSE_SECONDS = 0.3f;  // up, then as long back down

  // ---- set by the template
  engine::Ref<engine::SpriteRenderer> _sprite;
  engine::Ref<engine::ParticleBurst> _correctFx;

  // The part it shows (empty before Setup).
  [[nodiscard]] const FaceDetail& Detail() const { return _detail; }

  // Shows the part's sprite at the drawing order given (later parts draw over earlier ones).
  void Setup(const FaceDetail& detail, int orderOnFace);
  // Star burst, and the sprite's scale up to 1.1 and back (sine out, 0.3 s each way).
  void OnCorrect();

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  FaceDetail _detail;
};

}  // namespace game
