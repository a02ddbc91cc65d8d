/*
 * Runs a frame from cameras to overlays on top of a RenderDevice. Render, which Attach hooks to
 * the world's render event, calls DrawFrame and then presents; ReadScreen and Screenshot go
 * through DrawFrame too, but do not present. DrawFrame hands each camera to RenderCamera, which
 * culls, sorts and draws the enabled renderers. The list of live systems and the list of overlay
 * passes are shared by the whole process.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/sdl/SdlRenderDevice.h"

namespace engine {
namespace {
// Render systems alive, oldest first; the newest is current. Any may be destroyed first.
std::vector<RenderSystem*>& Alive() {
  static std::vector<RenderSystem*> alive;
  return alive;
}

std::vector<std::pair<int, RenderSystem::OverlayPass>>& Overlays() {
  // Built on first use, so a pass can be registered during static initialisation, whatever order
  // the source files are initialised in.
  static std::vector<std::pair<int, RenderSystem::OverlayPass>> passes;
  return passes;
}

bool Overlaps(const Rect& a, const Rect& b) {
  // The comparisons are strict, so rectangles that only share an edge do not overlap: x from 0 to
  // 1 misses x from 1 to 2.
  return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}
}  // namespace

RenderSystem::RenderSystem(std::unique_ptr<RenderDevice> device) : _device(std::move(device)) {
  // A null device is replaced by one that draws nothing, so the other methods use _device without
  // checking it.
  if (!_device) _device = std::make_unique<NullRenderDevice>();
  Alive().push_back(this);
  s_current = this;
}

std::unique_ptr<RenderSystem> RenderSystem::CreateHeadless(int width, int height) {
  return std::make_unique<RenderSystem>(CreateSoftwareRenderDevice(width, height));
}

std::unique_ptr<RenderSystem> RenderSystem::CreateNull(int width, int height) {
  return std::make_unique<RenderSystem>(std::make_unique<NullRenderDevice>(width, height));
}

RenderSystem::~RenderSystem() {
  Detach();
  std::erase(Alive(), this);
  // Destroying an older system leaves the newest current; destroying the newest hands over to the
  // one made before it that is still alive.
  s_current = Alive().empty() ? nullptr : Alive().back();
}

void RenderSystem::Attach(World& world) {
  // A system follows one world at a time: attaching again first drops the earlier subscription.
  _hook.Remove();
  _hook = world.onRender.Add([this] { Render(); });
}

void RenderSystem::Detach() { _hook.Remove(); }

void RenderSystem::RegisterOverlay(int order, OverlayPass pass) {
  auto& passes = Overlays();
  passes.emplace_back(order, std::move(pass));
  // The stable sort keeps passes of equal order in the sequence they were registered.
  std::stable_sort(passes.begin(), passes.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

void RenderSystem::Render() {
  DrawFrame();
  _device->Present();
}

void RenderSystem::DrawFrame() {
  // Counted before the early return, so the frame count also advances in the no-draw mode.
  ++_frames;
  if (!_device->DrawsPixels()) return;
  _device->BeginFrame();
  const auto cams = Camera::allCameras();
  // When every camera draws into a texture, or there is none, no camera would clear the screen
  // before the overlays.
  if (std::none_of(cams.begin(), cams.end(), [](Camera* c) { return !c->targetTexture; }))
    _device->Clear(Color::black());
  for (Camera* cam : cams) RenderCamera(*cam);
  _device->SetTarget(nullptr);
  for (auto& [order, pass] : Overlays()) pass(*this);
}

void RenderSystem::RenderCamera(Camera& cam) {
  if (!_device->DrawsPixels()) return;
  const RenderTexture* rt = cam.targetTexture.get();
  _device->SetTarget(rt);
  const IntRect screen = _device->ScreenRect();
  const int w = rt ? rt->width() : screen.w, h = rt ? rt->height() : screen.h;
  if (cam.clearFlags == CameraClearFlags::SolidColor) _device->Clear(cam.backgroundColor);
  RenderContext ctx(*_device, cam, w, h);
  ctx.view = cam.ViewRect();
  // A target 960 pixels high showing 10 world units gives 96 pixels per unit.
  ctx.pixelsPerUnit = ctx.view.height > 0 ? float(h) / ctx.view.height : 0;

  std::vector<Renderer*> visible;
  Rect bounds;
  for (Renderer* r : Renderer::Enabled()) {
    if (!Layers::Contains(cam.cullingMask, r->gameObject()->layer())) continue;
    if (!r->GetBounds(bounds) || !Overlaps(bounds, ctx.view)) continue;
    visible.push_back(r);
  }
  // Creation numbers differ between renderers, so no two compare equal and the order stays the
  // same from frame to frame.
  std::sort(visible.begin(), visible.end(), [](Renderer* a, Renderer* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder
                                              : a->creationOrder() < b->creationOrder();
  });
  for (Renderer* r : visible) r->Draw(ctx);
  if (rt) _device->SetTarget(nullptr);
}

PixelBuffer RenderSystem::ReadScreen() {
  DrawFrame();
  return _device->ReadPixels(nullptr);
}

bool RenderSystem::Screenshot(const std::filesystem::path& path, std::string* error) {
  if (!_device->DrawsPixels()) {
    if (error) *error = "the no-draw mode has no pixels to save";
    return false;
  }
  const PixelBuffer pixels = ReadScreen();
  std::string why;
  if (!SavePng(pixels, path, &why)) {
    Log::Errorf("screenshot failed: {}", why);
    if (error) *error = why;
    return false;
  }
  return true;
}

}  // namespace engine
