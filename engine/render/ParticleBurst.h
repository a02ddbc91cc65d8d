// A burst of particles, the star effect of a correct placement: Play() emits `count` particles at the
// object's position that fly out in random directions at a speed in [speedMin, speedMax], fall under
// gravity, and go from the start to the end colour and size over their lifetime. Particles live in
// world space (they do not follow the object after the burst) and are drawn with the sprites, in the
// same sorting order.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

class ParticleBurst : public Renderer {
 public:
  int count = 12;                        // particles per Play()
  float lifetime = 0.6f;                 // seconds
  float speedMin = 2.f, speedMax = 4.f;  // world units per second
  float gravity = -6.f;                  // world units per second², along y
  float spreadDegrees = 360.f;           // directions within this cone around +y (360: all around)
  float spinMax = 180.f;                 // each particle turns at up to ± this many degrees a second
  Color startColor = Color::white();
  Color endColor = Color(1, 1, 1, 0);
  float startSize = 0.4f, endSize = 0.1f;  // world units
  std::shared_ptr<const Sprite> sprite;    // nullptr: a white star
  bool playOnEnable = false;
  bool unscaledTime = false;  // run on real time (effects over a paused game)
  uint32_t seed = 0;          // 0: a seed from the creation order (runs stay repeatable)

  // Emits a burst (adding to particles still alive).
  void Play();
  // Removes every particle.
  void Clear() { _particles.clear(); }
  [[nodiscard]] bool isPlaying() const { return !_particles.empty(); }
  [[nodiscard]] int aliveCount() const { return static_cast<int>(_particles.size()); }

  void Draw(RenderContext& context) override;
  bool GetBounds(Rect& bounds) const override;

 protected:
  void OnEnable() override;
  void Update() override;
  [[nodiscard]] bool WantsUpdate() const override { return true; }

 private:
  struct Particle {
    Vector2 position, velocity;
    float age, rotation, spin;
  };
  std::vector<Particle> _particles;
  // Made by the first Play(): a default-made engine fills its whole state only to be seeded again, and
  // every falling part carries a burst that most never play.
  std::optional<std::mt19937> _rng;
};

}  // namespace engine
