/*
 * Keeps a process-wide list of enabled cameras and converts between world units and target pixels.
 * OnEnable and OnDisable maintain the list, allCameras returns a sorted copy of it, and main picks
 * from that copy. Both conversions go through ViewRect, which follows the current size of the
 * target texture or screen, so a resize shows in the next call.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {
std::vector<Camera*>& Registry() {
  static std::vector<Camera*> all;
  return all;
}
uint64_t nextSerial = 0;
}  // namespace

FACEDROP_ON_RESET(Camera) { Registry().clear(); }

void Camera::OnEnable() {
  // Given once and kept while disabled, so a camera enabled again returns to its old place among
  // equal depths.
  if (_serial == 0) _serial = ++nextSerial;
  Registry().push_back(this);
}

void Camera::OnDisable() { std::erase(Registry(), this); }

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Graphics::screenWidth(); }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : Graphics::screenHeight(); }

float Camera::aspect() const {
  const int h = pixelHeight();
  return h > 0 ? float(pixelWidth()) / float(h) : 1.f;
}

Rect Camera::ViewRect() const {
  const Vector3 p = transform()->position();
  const float hh = orthographicSize, hw = orthographicSize * aspect();
  return Rect(p.x - hw, p.y - hh, 2 * hw, 2 * hh);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Rect v = ViewRect();
  // At size 9.6 on 1080 × 1920 with the camera at the origin, x = 2.7 gives (2.7 + 5.4) / 10.8 ×
  // 1080 = 810.
  return {(world.x - v.x) / v.width * float(pixelWidth()), (world.y - v.y) / v.height * float(pixelHeight()),
          world.z - transform()->position().z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const Rect v = ViewRect();
  // At least 1, so an empty target does not divide by zero.
  const float w = float(std::max(1, pixelWidth())), h = float(std::max(1, pixelHeight()));
  return {v.x + screen.x / w * v.width, v.y + screen.y / h * v.height, screen.z + transform()->position().z};
}

void Camera::Render() {
  RenderSystem* rs = RenderSystem::Current();
  if (!rs) {
    Log::Warning("Camera::Render: no render system");
    return;
  }
  rs->RenderCamera(*this);
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> cams = Registry();
  std::sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
    // std::sort does not keep the order of equal elements; the serial settles ties.
    return a->depth != b->depth ? a->depth < b->depth : a->_serial < b->_serial;
  });
  return cams;
}

Camera* Camera::main() {
  auto cams = allCameras();
  for (Camera* c : cams)
    if (c->gameObject()->tag == "MainCamera") return c;
  for (Camera* c : cams)
    if (!c->targetTexture) return c;
  return nullptr;
}

}  // namespace engine
