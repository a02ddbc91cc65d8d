// Sprites: a rectangle of a texture with a pivot and a scale of pixels per world unit (100 by default:
// one world unit is 100 design pixels). Loaders for the resource system live here too.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Sprite {
 public:
  // A sprite over the whole texture (rect empty) or a part of it.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect = {},
                                        Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.f,
                                        std::string name = {});

  [[nodiscard]] const std::shared_ptr<Texture2D>& texture() const { return _texture; }
  // Part of the texture in pixels, origin at the texture's top-left corner, y down (as image files).
  [[nodiscard]] const Rect& rect() const { return _rect; }
  // Normalised pivot within rect, origin at the bottom left, y up ((0.5, 0.5) = centre).
  [[nodiscard]] Vector2 pivot() const { return _pivot; }
  [[nodiscard]] float pixelsPerUnit() const { return _pixelsPerUnit; }
  // Size in world units (rect size / pixelsPerUnit).
  [[nodiscard]] Vector2 worldSize() const {
    return {_rect.width / _pixelsPerUnit, _rect.height / _pixelsPerUnit};
  }
  [[nodiscard]] const std::string& name() const { return _name; }

 private:
  Sprite() = default;
  std::shared_ptr<Texture2D> _texture;
  Rect _rect;
  Vector2 _pivot{0.5f, 0.5f};
  float _pixelsPerUnit = 100.f;
  std::string _name;
};

// ---- loaders (register them with the resource system) ---------------------------------------------
// Each reads only the image size now and decodes when the texture is first drawn; a file that is not
// an image gives nullptr and one error line.

// A sprite over a whole image file, centre pivot, 100 pixels per unit, named after the file stem.
std::shared_ptr<Sprite> LoadSpriteFromFile(const std::filesystem::path& path);
// The same from encoded bytes; the name is the stem of `logicalPath` ("SetDetail/Face_1" → "Face_1").
std::shared_ptr<Sprite> LoadSpriteFromBytes(const std::string& logicalPath, const std::string& bytes);
std::shared_ptr<Texture2D> LoadTextureFromFile(const std::filesystem::path& path);
std::shared_ptr<Texture2D> LoadTextureFromBytes(const std::string& logicalPath, const std::string& bytes);
// The same, keeping only the image's size: `read` fetches the bytes again whenever they are decoded.
std::shared_ptr<Texture2D> LoadTextureFromSource(const std::string& logicalPath, const std::string& bytes,
                                                 Texture2D::Reader read);
std::shared_ptr<Sprite> LoadSpriteFromSource(const std::string& logicalPath, const std::string& bytes,
                                             Texture2D::Reader read);

}  // namespace engine
