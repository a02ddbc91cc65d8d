// The world renderer and frame presenter. Each frame (World::onRender): every enabled camera in depth
// order draws the renderers of its culling mask, sorted by sortingOrder then creation order, into its
// target texture or the screen; then the overlay passes (the UI canvases) draw onto the screen; then
// the frame is presented. Also screenshots and pixel read-back.
//
//   auto render = engine::RenderSystem::CreateHeadless(540, 960);   // or: window->CreateDevice()
//   render->Attach(runtime.world());
//   ... runtime.Step(); ...
//   render->Screenshot("shot.png");
//
// One render system is current at a time (the newest); textures and cameras reach it through Current().
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/render/RenderDevice.h"

namespace engine {

class World;
class Camera;

class RenderSystem {
 public:
  explicit RenderSystem(std::unique_ptr<RenderDevice> device);
  // The SDL software renderer on a width × height surface: the same drawing as the window, no display.
  static std::unique_ptr<RenderSystem> CreateHeadless(int width = 540, int height = 960);
  // Draws nothing and decodes no image (fast simulations); the screen has the given size.
  static std::unique_ptr<RenderSystem> CreateNull(int width = 540, int height = 960);
  ~RenderSystem();
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  // Asked several times a frame (screen size, textures): kept in a pointer the constructor and destructor
  // set.
  static RenderSystem* Current() { return s_current; }

  // Draws and presents in every frame's render step of the world (until Detach or destruction).
  void Attach(World& world);
  void Detach();

  // Draws a frame and presents it.
  void Render();
  // Draws a frame without presenting it.
  void DrawFrame();
  // Draws a frame and reads the screen back (empty in the no-draw mode).
  PixelBuffer ReadScreen();
  // Draws a frame and saves it as a PNG. False, with the reason, on failure or in the no-draw mode.
  bool Screenshot(const std::filesystem::path& path, std::string* error = nullptr);
  // Draws one camera now into its target.
  void RenderCamera(Camera& camera);

  [[nodiscard]] RenderDevice& device() { return *_device; }
  [[nodiscard]] int64_t framesDrawn() const { return _frames; }

  // Passes drawn onto the screen after the cameras, in ascending order; the UI registers order 0.
  // Registered once per process (not cleared by a state reset).
  using OverlayPass = std::function<void(RenderSystem&)>;
  static void RegisterOverlay(int order, OverlayPass pass);

 private:
  static inline RenderSystem* s_current = nullptr;  // the newest alive
  std::unique_ptr<RenderDevice> _device;
  Subscription _hook;
  int64_t _frames = 0;
};

}  // namespace engine
