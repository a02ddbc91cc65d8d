// Materials: what a renderer draws with beyond its own sprite and colour. Minimal for the 2D engine: a
// tint multiplied into the renderer's colour and a main texture for renderers that sample one. Renderers
// hold their materials shared (several renderers may draw with one material); a copy made from a material
// is a new material with its own instance id.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
 public:
  Material();
  explicit Material(std::string name);
  // A new material with the source's settings and a new instance id.
  Material(const Material& source);
  Material& operator=(const Material&) = delete;

  static std::shared_ptr<Material> Create(std::string name = {}) {
    return std::make_shared<Material>(std::move(name));
  }

  std::string name;
  Color color = Color::white();  // tint multiplied into the renderer's colour
  // For renderers that take their texture from the material; sprite renderers draw their sprite's.
  std::shared_ptr<const Texture> mainTexture;

  // Unique for the process run, never reused.
  [[nodiscard]] uint64_t GetInstanceID() const { return _id; }

 private:
  uint64_t _id;
};

}  // namespace engine
