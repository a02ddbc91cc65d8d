// Simple shapes drawn in code, with anti-aliased edges: placeholders until the art exists, the default
// particle star, and test fixtures.
#pragma once
#include <memory>
#include <string>

#include "engine/render/Sprite.h"

namespace engine {

class ProceduralSprites {
 public:
  static std::shared_ptr<Sprite> Rectangle(int width, int height, Color32 color,
                                           std::string name = "Rectangle");
  static std::shared_ptr<Sprite> Circle(int diameter, Color32 color, std::string name = "Circle");
  static std::shared_ptr<Sprite> RoundedRect(int width, int height, int radius, Color32 color,
                                             std::string name = "RoundedRect");
  // A five-pointed star.
  static std::shared_ptr<Sprite> Star(int size, Color32 color, std::string name = "Star");
  // The shared white star of particle bursts.
  static std::shared_ptr<const Sprite> DefaultParticle();
};

}  // namespace engine
