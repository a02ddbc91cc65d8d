#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Material.h"
#include "engine/render/ProceduralSprites.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/TestWorld.h"

using namespace engine;

namespace {
constexpr Color32 RED{255, 0, 0, 255}, BLACK{0, 0, 0, 255};

// A 200 × 200 headless screen and a camera of size 1 at the origin: 100 pixels per world unit.
class DebugDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render = RenderSystem::CreateHeadless(200, 200);
    render->Attach(w.world());
    GameObject* go = GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    cam = go->AddComponent<Camera>();
    cam->orthographicSize = 1;
  }
  Color32 At(const PixelBuffer& p, Vector2 world) const {
    const Vector3 s = cam->WorldToScreenPoint(world);
    return p.GetPixel(int(s.x), int(s.y));
  }
  engine::testing::TestWorld w;
  std::unique_ptr<RenderSystem> render;
  Camera* cam = nullptr;
};

// Draws a gizmo line every frame, as the gameplay screen outlines its rectangles.
class Outliner : public Component {
 protected:
  void Update() override { Gizmos::DrawLine({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, Color::red()); }
};
}  // namespace

TEST_F(DebugDrawTest, LinesAreDrawnThroughTheMainCameraWhileVisible) {
  DebugDraw::Line({-0.8f, 0.3f, 0}, {0.8f, 0.3f, 0}, Color::red());
  DebugDraw::Line({-0.4f, -0.9f, 0}, {-0.4f, 0.9f, 0}, Color::red());
  PixelBuffer p = render->ReadScreen();
  EXPECT_EQ(At(p, {0, 0.3f}), RED);
  EXPECT_EQ(At(p, {0.7f, 0.3f}), RED);
  EXPECT_EQ(At(p, {0.9f, 0.3f}), BLACK);  // past its end
  EXPECT_EQ(At(p, {-0.4f, -0.5f}), RED);  // the upright one
  EXPECT_EQ(At(p, {0, 0}), BLACK);

  DebugDraw::SetVisible(false);  // the game's debug mode off
  EXPECT_EQ(At(render->ReadScreen(), {0, 0.3f}), BLACK);
  DebugDraw::SetVisible(std::nullopt);
  Application::SetDebugBuild(false);  // by default: development builds only
  EXPECT_EQ(At(render->ReadScreen(), {0, 0.3f}), BLACK);
  Application::SetDebugBuild(true);
}

TEST_F(DebugDrawTest, GizmosLastTheirFrameAndTimedLinesTheirTime) {
  GameObject* outliner = GameObject::Create("outliner");
  outliner->AddComponent<Outliner>();
  w.Step();
  DebugDraw::Line({-0.9f, -0.8f, 0}, {0.9f, -0.8f, 0}, Color::red(), 0.5f);
  w.Step();
  PixelBuffer p = render->ReadScreen();
  EXPECT_EQ(At(p, {0.2f, 0.2f}), RED);  // the diagonal, drawn again this frame
  EXPECT_EQ(At(p, {0, -0.8f}), RED);
  EXPECT_EQ(DebugDraw::Lines().size(), 2u);
  w.Advance(0.5f);
  EXPECT_EQ(DebugDraw::Lines().size(), 1u);  // the timed line has lapsed, the gizmo is this frame's
  EXPECT_EQ(At(render->ReadScreen(), {0, -0.8f}), BLACK);
  GameObject::Destroy(outliner);
  w.Step(2);
  EXPECT_TRUE(DebugDraw::Lines().empty());
}

TEST_F(DebugDrawTest, ASpriteRendererTakesItsMaterialsTint) {
  GameObject* go = GameObject::Create("s");
  auto* sr =
      go->AddComponent<SpriteRenderer>(ProceduralSprites::Rectangle(100, 100, {255, 255, 255, 255}, "white"));
  auto material = Material::Create("tint");
  material->color = Color(1, 0, 0, 1);
  sr->sharedMaterials = {material};
  EXPECT_EQ(At(render->ReadScreen(), {0, 0}), RED);
  const Material copy(*material);
  EXPECT_NE(copy.GetInstanceID(), material->GetInstanceID());
  EXPECT_EQ(copy.color, material->color);
}
