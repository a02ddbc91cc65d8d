/*
 * Exercises a collection of static helpers for numbers, text, matrices, movement, meshes, camera
 * captures, materials, animation clips, delayed calls and debug lines. Tests that create objects
 * build a TestWorld first, and those that depend on time move it on with Step or Advance. The
 * capture fixture adds a headless renderer so that pixels can be read back, while one test shows
 * what the same helpers give without a renderer. Expected values are small enough to work out by
 * hand.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/utils/Utilities.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Mesh.h"
#include "engine/render/ProceduralSprites.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"

using Brevant::Utils::Utilities;

using engine::Color;
using engine::Vector3;
using Quaternion = Zeltor::Twindle::Quaternion;

namespace {
// A layer of the caller's own, away from the UI layer.
constexpr int FACE_LAYER = 8;

// The tolerance is absolute and applies to each axis, which absorbs the rounding of sines and
// cosines.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Utilities, RangesAndRandomElements) {
  engine::testing::TestWorld w;
  // The argument types choose the overload, so the same numbers give opposite answers at the
  // bounds: 5.0f is outside 5 to 10, the int 5 is inside.
  EXPECT_FALSE(Utilities::InRange(5.0f, 5.0f, 10.0f));  // float bounds are excluded
  EXPECT_TRUE(Utilities::InRange(7.5f, 5.0f, 10.0f));
  EXPECT_FALSE(Utilities::InRange(10.0f, 5.0f, 10.0f));
  EXPECT_TRUE(Utilities::InRange(5, 5, 10));  // int bounds are included
  EXPECT_TRUE(Utilities::InRange(10, 5, 10));
  EXPECT_FALSE(Utilities::InRange(11, 5, 10));

  const std::set<int> collection{3, 1, 2};
  std::set<int> seen;
  // With an even pick, 200 draws miss a given one of the three elements with a chance of
  // (2/3)^200, about 10^-35, so the test does not fail by bad luck. A set also has no indexing, so
  // the helper has to reach its element by iterator.
  for (int i = 0; i < 200; ++i) seen.insert(Utilities::GetRandomElement(collection));
  EXPECT_EQ(seen, collection);
  // There is no element to return from an empty collection, so the helper throws.
  EXPECT_THROW(Utilities::GetRandomElement(std::vector<int>{}), std::out_of_range);
}

TEST(Utilities, FormatsTwoDecimalsAndInterpolatesColours) {
  struct Case {
    float f;
    const char* text;
  };
  // The float's real value decides the rounding: 1.005f and 2.675f are stored slightly below their
  // decimals and go down. 0.125 is exact, a true tie, and goes away from zero on both sides, where
  // rounding half to even would give 0.12.
  for (const Case& c : {Case{1.005f, "1.00"},
                        {2.5f, "2.50"},
                        {0.125f, "0.13"},
                        {-0.125f, "-0.13"},
                        {2.675f, "2.67"},
                        {1234.5678f, "1234.57"},
                        {0.f, "0.00"}})
    EXPECT_EQ(Utilities::FormatString(c.f), c.text) << c.f;

  const Color black = Color::black(), white = Color::white();
  EXPECT_NEAR(Utilities::InverseLerpColor(black, white, Color(0.5f, 0.5f, 0.5f, 1)), 0.5f, 1e-6f);
  EXPECT_EQ(Utilities::InverseLerpColor(black, white, white), 1.f);
  // White lies twice as far from black as the grey end does, so the uncapped result would be 2.
  EXPECT_EQ(Utilities::InverseLerpColor(black, Color(0.5f, 0.5f, 0.5f, 1), white), 1.f);  // capped
  // Equal ends leave no distance to divide by; the answer is 0.
  EXPECT_EQ(Utilities::InverseLerpColor(white, white, black), 0.f);                       // a = b
  // The literal is one float step below the float nearest to π; this comparison allows four steps,
  // so both pass.
  EXPECT_FLOAT_EQ(Utilities::ConvertDegToRad(180), 3.14159256f);
}

TEST(Utilities, MatricesComposeTranslationRotationAndScale) {
  const engine::Matrix4x4 trs = Utilities::Get_TRS_Matrix({1, 2, 3}, {0, 0, 90}, {2, 2, 2});
  // Scale comes first, then rotation, then translation: (1, 0, 0) becomes (2, 0, 0), turns to (0,
  // 2, 0) and moves to (1, 4, 3).
  ExpectNear(trs.MultiplyPoint3x4({1, 0, 0}), {1, 4, 3});
  // X is applied last: Ry turns (1, 0, 0) to (0, 0, −1), then Rx to (0, 1, 0).
  ExpectNear(Utilities::GetRotationMatrix({90, 90, 0}).MultiplyPoint3x4({1, 0, 0}), {0, 1, 0});
  const engine::Matrix4x4 t = Utilities::GetTranslationMatrix({4, 5, 6});
  // The translation sits in the fourth column, so points are multiplied as column vectors.
  EXPECT_EQ(t.GetColumn(3), (engine::Vector4{4, 5, 6, 1}));
  EXPECT_EQ(Utilities::GetScaleMatrix({2, 3, 4})(1, 1), 3.f);
  // The quaternion form agrees with the Euler form for a turn about z.
  ExpectNear(Utilities::TRS({1, 2, 3}, Quaternion::Euler({0, 0, 90}), {2, 2, 2}).MultiplyPoint3x4({1, 0, 0}),
             {1, 4, 3});
}

namespace {
// Calls the helper once per frame, as a game component would, so that each step uses that frame's
// time.
class Mover : public engine::Component {
 public:
  Vector3 target;
  float vel = 0;
  int arrived = 0;

 protected:
  void Update() override {
    // The helper keeps no memory of having arrived, so the callback runs again on every frame that
    // starts within reach. A caller that wants it once must stop calling.
    Utilities::TryMove2Target(transform(), target, vel, [this] { ++arrived; });
  }
};
}  // namespace

TEST(Utilities, TryMove2TargetStepsThenSnapsAndReportsEveryCloseCall) {
  engine::testing::TestWorld w;
  engine::GameObject* go = engine::GameObject::Create("mover");
  auto* m = go->AddComponent<Mover>();
  m->target = {2.05f, 0, 0};
  m->vel = 60;  // one unit per frame at 60 fps
  w.Step();     // the first frame has no time
  ExpectNear(go->transform()->position(), {0, 0, 0});
  w.Step();
  ExpectNear(go->transform()->position(), {1, 0, 0});
  EXPECT_EQ(m->arrived, 0);
  w.Step();  // at 2.0: closer than 0.1, so it lands exactly
  // An exact comparison works because the position is set to the target itself, not reached by
  // adding steps.
  EXPECT_EQ(go->transform()->position(), (Vector3{2.05f, 0, 0}));
  EXPECT_EQ(m->arrived, 1);
  w.Step();
  EXPECT_EQ(m->arrived, 2);
}

TEST(Utilities, TryRotate2TargetTurnsByAtMostTheStep) {
  engine::testing::TestWorld w;
  // Two steps are needed because the first frame has a delta time of zero, which would make every
  // turn below zero degrees.
  w.Step(2);  // deltaTime is now 1/60
  engine::GameObject* go = engine::GameObject::Create("turner");
  const Quaternion target = Quaternion::Euler({0, 0, 90});
  // The speed is in degrees per second: 1800 × 1/60 = 30. The calls below share one frame and
  // therefore the same step, giving 30, 60 and 90.
  Utilities::TryRotate2Target(go->transform(), target, 30 * 60);  // 30 degrees per call
  EXPECT_NEAR(go->transform()->rotationZ(), 30, 1e-2f);
  Utilities::TryRotate2Target(go->transform(), target, 30 * 60);
  Utilities::TryRotate2Target(go->transform(), target, 30 * 60);
  EXPECT_NEAR(go->transform()->rotationZ(), 90, 1e-2f);
  Utilities::TryRotate2Target(go->transform(), target, 30 * 60);  // there: it stays
  EXPECT_NEAR(go->transform()->rotationZ(), 90, 1e-2f);
}

TEST(Utilities, CombineMeshCentresOnTheAverageAndPlacesEachMesh) {
  engine::testing::TestWorld w;
  const auto quad = engine::Mesh::Quad(1, 1);
  engine::GameObject* a = engine::GameObject::Create("a");
  engine::GameObject* b = engine::GameObject::Create("b");
  // With a at the origin and b at x = 2, the average position, and so the pivot, is (1, 0, 0).
  b->transform()->localPosition = {2, 0, 0};
  b->transform()->localEulerAngles.z = 90;
  b->transform()->localScale = {2, 2, 2};
  std::vector<engine::MeshFilter*> filters{a->AddComponent<engine::MeshFilter>(quad),
                                           b->AddComponent<engine::MeshFilter>(quad)};
  Vector3 pivot;
  // The pivot is written back through the argument, and the vertices come out relative to it; an
  // object showing the mesh has to stand at the pivot to cover the originals.
  const auto mesh = Utilities::CombineMesh(filters, pivot);
  ExpectNear(pivot, {1, 0, 0});
  ASSERT_EQ(mesh->vertexCount(), 8);
  ASSERT_EQ(mesh->triangleCount(), 4);
  EXPECT_EQ(mesh->uv.size(), 8u);
  ExpectNear(mesh->vertices[0], {-1.5f, -0.5f, 0});  // a's (−0.5, −0.5) moved by −pivot
  // b's (−0.5, −0.5): scaled to (−1, −1), turned 90° to (1, −1), moved by (2, 0) − pivot.
  ExpectNear(mesh->vertices[4], {2, -1, 0});
  // The second quad's indices 0, 1, 2, 0, 2, 3 are shifted by the four vertices of the first one.
  EXPECT_EQ(std::vector<int>(mesh->triangles.begin() + 6, mesh->triangles.end()),
            (std::vector<int>{4, 5, 6, 4, 6, 7}));

  // The nines show that the pivot is overwritten even for an empty list, where there is no count
  // to divide by.
  Vector3 none{9, 9, 9};
  EXPECT_EQ(Utilities::CombineMesh({}, none)->vertexCount(), 0);
  EXPECT_EQ(none, Vector3::zero());
}

namespace {
constexpr engine::Color32 RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255};

// A 200 × 200 headless screen and a camera of size 1 at the origin: 100 pixels per world unit.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render = engine::RenderSystem::CreateHeadless(200, 200);
    render->Attach(w.world());
    engine::GameObject* go = engine::GameObject::Create("Main Camera");
    cam = go->AddComponent<engine::Camera>();
    cam->orthographicSize = 1;
    cam->backgroundColor = Color::clear();
    // A red face part under a green plain sprite at the same place (screen x 125..174, y 75..124).
    AddSprite("face", RED, FACE_LAYER, 0);
    AddSprite("plain", GREEN, engine::Layers::Default, 1);
  }
  // The centre is half a unit right of the middle of the view: 100 + 0.5 × 100 = pixel 150 across
  // and 100 up.
  void AddSprite(const std::string& name, engine::Color32 c, int layer, int order) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->localPosition = {0.5f, 0, 0};
    go->AddComponent<engine::SpriteRenderer>(engine::ProceduralSprites::Rectangle(50, 50, c, name))
        ->sortingOrder = order;
  }
  engine::testing::TestWorld w;
  // Declared after the world, so it is destroyed before the world it is attached to.
  std::unique_ptr<engine::RenderSystem> render;
  engine::Camera* cam = nullptr;
};
}  // namespace

TEST_F(CaptureTest, CaptureCameraReadsTheRectOfTheChosenLayersAndRestoresTheCamera) {
  // Capturing needs another mask and target for a moment; both must be back afterwards or the
  // camera would go on drawing the wrong layers into a texture.
  const engine::LayerMask before = cam->cullingMask;
  const auto face =
      Utilities::CaptureCamera(*cam, engine::Rect(100, 50, 100, 100), engine::Layers::MaskOf(FACE_LAYER));
  EXPECT_EQ(cam->cullingMask, before);
  EXPECT_EQ(cam->targetTexture, nullptr);
  ASSERT_EQ(face->width(), 100);
  ASSERT_EQ(face->height(), 100);
  const engine::PixelBuffer p = face->GetPixels();
  EXPECT_EQ(p.GetPixel(50, 50), RED);  // screen (150, 100): the green sprite is not on the face layer
  // Screen (105, 55) is outside the sprite, so the camera's clear background shows through with
  // zero alpha.
  EXPECT_EQ(p.GetPixel(5, 5).a, 0);

  const auto plain =
      Utilities::CaptureCamera(*cam, engine::Rect(100, 50, 100, 100), engine::Layers::Everything);
  // With all layers drawn, the green sprite covers the red one because its sorting order is
  // higher.
  EXPECT_EQ(plain->GetPixels().GetPixel(50, 50), GREEN);

  // Without a rectangle the texture has the size of the screen, so the pixels below are read at
  // screen coordinates with no offset.
  auto rt = Utilities::CaptureCamera(*cam, engine::Layers::MaskOf(FACE_LAYER));
  ASSERT_EQ(rt->width(), 200);
  EXPECT_EQ(Utilities::GetTexture2D(*rt)->GetPixels().GetPixel(150, 100), RED);
  const auto sprite = Utilities::CreateSpriteFromRenderTexture(*rt);
  EXPECT_EQ(sprite->rect(), engine::Rect(0, 0, 200, 200));
  EXPECT_EQ(sprite->pivot(), (engine::Vector2{0.5f, 0.5f}));
  EXPECT_EQ(sprite->pixelsPerUnit(), 100.f);
  EXPECT_EQ(sprite->texture()->GetPixels().GetPixel(150, 100), RED);
  // Takes the caller's pointer by reference and clears it, which is what makes the second call
  // harmless.
  Utilities::ReleaseTexture(rt);
  EXPECT_EQ(rt, nullptr);
  Utilities::ReleaseTexture(rt);  // nothing left: nothing happens
}

TEST(Utilities, TexturesWithoutARenderSystemAreBlankOfTheRightSize) {
  engine::testing::TestWorld w;
  const auto sprite = Utilities::CreateSprite(30, 20);
  EXPECT_EQ(sprite->texture()->width(), 30);
  EXPECT_EQ(sprite->rect(), engine::Rect(0, 0, 30, 20));
  // 30 × 20 pixels at 100 pixels per unit.
  EXPECT_EQ(sprite->worldSize(), (engine::Vector2{0.3f, 0.2f}));
  EXPECT_EQ(sprite->texture()->GetPixels().GetPixel(3, 3).a, 0);

  engine::Camera* cam = engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
  const auto capture =
      Utilities::CaptureCamera(*cam, engine::Rect(0, 0, 64.9f, 10), engine::Layers::Everything);
  EXPECT_EQ(capture->width(), 64);  // (int) of the rectangle's size
  EXPECT_EQ(capture->height(), 10);
}

TEST(Utilities, ClonedMaterialsKeepWhatWasSharedShared) {
  engine::testing::TestWorld w;
  auto a = engine::Material::Create("a"), b = engine::Material::Create("b");
  a->color = Color(1, 0, 0, 1);
  auto add = [](std::vector<std::shared_ptr<engine::Material>> materials) {
    auto* r = engine::GameObject::Create("r")->AddComponent<engine::SpriteRenderer>();
    r->sharedMaterials = std::move(materials);
    return r;
  };
  engine::SpriteRenderer* r1 = add({a});
  engine::SpriteRenderer* r2 = add({a, b});
  // The empty slot has to stay empty, and the null renderer in the list below has to be skipped.
  engine::SpriteRenderer* r3 = add({b, nullptr});
  // The leftover entry shows that the map is cleared and not added to.
  std::unordered_map<uint64_t, std::shared_ptr<engine::Material>> clones{{12345, nullptr}};
  Utilities::CloneShareMaterial4Renderer({r1, r2, nullptr, r3}, clones);
  EXPECT_EQ(clones.size(), 2u);  // emptied first, then one copy per material
  EXPECT_NE(r1->sharedMaterials[0], a);
  // Renderers that shared a material before share its copy afterwards, so four filled slots need
  // only two copies.
  EXPECT_EQ(r1->sharedMaterials[0], r2->sharedMaterials[0]);
  EXPECT_EQ(r2->sharedMaterials[1], r3->sharedMaterials[0]);
  EXPECT_NE(r3->sharedMaterials[0], b);
  EXPECT_EQ(r3->sharedMaterials[1], nullptr);
  // The map is keyed by the instance ID of the original, not by that of the copy.
  EXPECT_EQ(clones.at(a->GetInstanceID()), r1->sharedMaterials[0]);
  EXPECT_EQ(r1->sharedMaterials[0]->color, a->color);
  EXPECT_NE(r1->sharedMaterials[0]->GetInstanceID(), a->GetInstanceID());
}

TEST(Utilities, GetClipByIndexCountsTheControllersStates) {
  engine::testing::TestWorld w;
  auto* animator = engine::GameObject::Create("anim")->AddComponent<engine::Animator>();
  EXPECT_EQ(Utilities::GetClipByIndex(animator, 0), nullptr);  // no controller
  animator->runtimeAnimatorController = engine::AnimatorController::FromJson(
      R"({"states": {"Idle": {"length": 1, "tracks": []}, "Win": {"length": 2, "tracks": []}}})");
  ASSERT_NE(animator->runtimeAnimatorController, nullptr);
  // Indices count from zero, so Idle is 0 and Win is 1. An index outside the list, a missing
  // controller or a null animator gives null.
  ASSERT_NE(Utilities::GetClipByIndex(animator, 1), nullptr);
  EXPECT_EQ(Utilities::GetClipByIndex(animator, 1)->name, "Win");
  EXPECT_EQ(Utilities::GetClipByIndex(animator, 2), nullptr);
  EXPECT_EQ(Utilities::GetClipByIndex(animator, -1), nullptr);
  EXPECT_EQ(Utilities::GetClipByIndex(nullptr, 0), nullptr);
}

TEST(Utilities, InvokeRoutineCallsOnceAfterTheDelayOfGameTime) {
  engine::testing::TestWorld w;
  auto* host = engine::GameObject::Create("host")->AddComponent<engine::Component>();
  int calls = 0;
  EXPECT_TRUE(Utilities::InvokeRoutine(
      host, [&] { ++calls; }, 0.5f));
  // The total of game time is what counts: 0.4 s is too early, the second at time scale 0 adds
  // nothing, and 0.2 s more makes 0.6 s, past the delay of 0.5 s.
  w.Advance(0.4f);
  EXPECT_EQ(calls, 0);
  engine::Time::SetTimeScale(0);  // game time stands still
  w.Advance(1.f);
  EXPECT_EQ(calls, 0);
  engine::Time::SetTimeScale(1);
  w.Advance(0.2f);
  EXPECT_EQ(calls, 1);
  w.Advance(1.f);
  EXPECT_EQ(calls, 1);
  // Without a host nothing can run the routine, and the result says so.
  EXPECT_FALSE(Utilities::InvokeRoutine(
      nullptr, [&] { ++calls; }, 0));
}

TEST(Utilities, BoundsAndRectanglesBecomeDebugAndGizmoLines) {
  engine::testing::TestWorld w;
  w.Step();
  // The box gives twelve lines that last half a second, the rectangle four gizmo lines, drawn in
  // that order.
  Utilities::DebugDrawBounds(engine::Bounds({0, 0, 0}, {2, 4, 6}), Color::red(), 0.5f);
  Utilities::GizmosDrawRect(engine::Rect(-1, -2, 2, 4), Color(0, 1, 0, 1));
  auto lines = engine::DebugDraw::Lines();
  ASSERT_EQ(lines.size(), 16u);
  std::map<float, int> edgeLengths;  // a 2 × 4 × 6 box has four edges of each length
  for (int i = 0; i < 12; ++i) {
    EXPECT_FALSE(lines[i].gizmo);
    EXPECT_EQ(lines[i].color, Color::red());
    // Floats can serve as map keys here because the edges run along the axes and their lengths
    // come out exact.
    ++edgeLengths[(lines[i].to - lines[i].from).magnitude()];
  }
  EXPECT_EQ(edgeLengths, (std::map<float, int>{{2.f, 4}, {4.f, 4}, {6.f, 4}}));
  std::set<std::pair<float, float>> corners;
  for (int i = 12; i < 16; ++i) {
    EXPECT_TRUE(lines[i].gizmo);
    EXPECT_EQ(lines[i].from.z, 0);
    // Four different starting points mean that each corner begins one side.
    corners.insert({lines[i].from.x, lines[i].from.y});
  }
  EXPECT_EQ(corners, (std::set<std::pair<float, float>>{{-1, -2}, {-1, 2}, {1, 2}, {1, -2}}));
  w.Step();  // gizmos last their frame only
  // One frame is much shorter than half a second, so the twelve lines of the box are still there.
  EXPECT_EQ(engine::DebugDraw::Lines().size(), 12u);
  w.Advance(0.5f);
  EXPECT_TRUE(engine::DebugDraw::Lines().empty());
}
