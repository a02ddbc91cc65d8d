// Base of the components the world renderer draws (sprite renderers, particle bursts): a sorting order,
// the creation order that breaks ties, culling bounds and a Draw call with the camera's mapping. Only
// enabled renderers on active objects are drawn; they register themselves while they are, in OnEnable
// and OnDisable (a subclass that overrides those calls the base). Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"

namespace engine {

class Camera;

// What a renderer draws with: the device and the camera's mapping from world units to target pixels.
class RenderContext {
 public:
  RenderContext(RenderDevice& device, const Camera& camera, int targetWidth, int targetHeight);

  RenderDevice& device;
  const Camera& camera;
  const int targetWidth, targetHeight;
  Rect view;                // world rectangle the camera sees
  float pixelsPerUnit = 1;  // target pixels per world unit (the same along x and y)

  // World point → target pixel (origin top left, y down).
  [[nodiscard]] Vector2 WorldToTarget(Vector2 world) const;
  // Draws `source` of a texture (nullptr: flat colour) as a world quad of `size` world units whose
  // normalised `pivot` (y up) sits at `position`, turned `rotation` degrees counter-clockwise.
  void DrawWorldQuad(const Texture* texture, Rect source, Vector2 position, Vector2 size, Vector2 pivot,
                     float rotation, bool flipX, bool flipY, Color color);
};

class Renderer : public Component {
 public:
  int sortingOrder = 0;  // higher draws later (on top); ties go by creation order
  // Materials drawn with, shared with other renderers; empty by default (plain drawing). Sprite renderers
  // multiply the first material's tint into their colour.
  std::vector<std::shared_ptr<Material>> sharedMaterials;

  // The first shared material, or nullptr.
  [[nodiscard]] Material* sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front().get();
  }

  // Creation order of renderers: the tie-breaker of the sort.
  [[nodiscard]] uint64_t creationOrder() const { return _serial; }
  virtual void Draw(RenderContext& context) = 0;
  // World-space bounds for culling; false when there is nothing to draw.
  virtual bool GetBounds(Rect& bounds) const = 0;

  // Every enabled renderer on an active object, in registration order.
  static const std::vector<Renderer*>& Enabled();

 protected:
  Renderer();
  void OnEnable() override;
  void OnDisable() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  uint64_t _serial;
};

}  // namespace engine
