// Meshes: textured, coloured triangles in the local space of their object, and the MeshFilter component
// that gives an object its mesh. The 2D renderer does not draw meshes; they are built and combined in
// code (one mesh from several, for a capture or an export).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

struct Mesh {
  std::string name;
  std::vector<Vector3> vertices;
  std::vector<Vector2> uv;     // one per vertex, or empty
  std::vector<Color> colors;   // one per vertex, or empty
  std::vector<int> triangles;  // three vertex indices per triangle

  [[nodiscard]] int vertexCount() const { return static_cast<int>(vertices.size()); }
  [[nodiscard]] int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
  // A w × h rectangle centred on the origin in the plane z = 0, uvs 0..1, two triangles.
  static std::shared_ptr<Mesh> Quad(float width, float height, std::string name = {});
};

class MeshFilter : public Component {
 public:
  MeshFilter() = default;
  explicit MeshFilter(std::shared_ptr<const Mesh> mesh) : sharedMesh(std::move(mesh)) {}

  std::shared_ptr<const Mesh> sharedMesh;  // nullptr: no mesh

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace engine
