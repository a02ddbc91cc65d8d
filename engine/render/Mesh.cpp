/*
 * Builds a rectangle mesh from four corners, listed clockwise from the bottom left and split along
 * the diagonal between corners 0 and 2.
 */
#include "engine/render/Mesh.h"

namespace engine {

std::shared_ptr<Mesh> Mesh::Quad(float width, float height, std::string name) {
  auto m = std::make_shared<Mesh>();
  m->name = std::move(name);
  const float hw = width / 2, hh = height / 2;
  m->vertices = {{-hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}};
  m->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  m->triangles = {0, 1, 2, 0, 2, 3};
  return m;
}

}  // namespace engine
