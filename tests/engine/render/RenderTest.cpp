#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/ProceduralSprites.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/DefaultControls.h"

using namespace engine;

namespace {
constexpr Color32 RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255}, BLUE{0, 0, 255, 255}, YELLOW{255, 255, 0, 255};
constexpr Color32 BLACK{0, 0, 0, 255};

// A 200 × 200 headless screen and a camera of size 1 at the origin: 100 pixels per world unit, the
// screen shows x and y in [-1, 1].
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render = RenderSystem::CreateHeadless(200, 200);
    render->Attach(w.world());
    GameObject* go = GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    cam = go->AddComponent<Camera>();
    cam->orthographicSize = 1;
  }
  SpriteRenderer* AddSprite(const std::string& name, Color32 color, Vector2 pos, int order = 0, int layer = 0,
                            int px = 100) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->localPosition = pos;
    auto* sr = go->AddComponent<SpriteRenderer>(ProceduralSprites::Rectangle(px, px, color, name));
    sr->sortingOrder = order;
    return sr;
  }
  // Screen pixel at a world point.
  Color32 At(const PixelBuffer& p, Vector2 world) const {
    const Vector3 s = cam->WorldToScreenPoint(world);
    return p.GetPixel(int(s.x), int(s.y));
  }
  engine::testing::TestWorld w;
  std::unique_ptr<RenderSystem> render;
  Camera* cam = nullptr;
};
}  // namespace

TEST_F(RenderTest, SpritesDrawBySortingOrderThenCreationOrder) {
  // A spans x in [-0.5, 0.5], B [-0.3, 0.7], C [-0.7, 0.3].
  AddSprite("A", RED, {0, 0}, 1);
  SpriteRenderer* b = AddSprite("B", GREEN, {0.2f, 0}, 0);
  AddSprite("C", BLUE, {-0.2f, 0}, 1);
  w.Step();
  struct Case {
    float x;
    Color32 expected;
  };
  PixelBuffer p = render->ReadScreen();
  for (Case c : {Case{0.f, BLUE}, {0.4f, RED}, {0.6f, GREEN}, {-0.6f, BLUE}, {0.9f, BLACK}})
    EXPECT_EQ(At(p, {c.x, 0}), c.expected) << "x=" << c.x;

  b->sortingOrder = 5;
  p = render->ReadScreen();
  EXPECT_EQ(At(p, {0.f, 0}), GREEN);
  EXPECT_EQ(At(p, {0.4f, 0}), GREEN);
  EXPECT_EQ(At(p, {-0.4f, 0}), BLUE);
}

TEST_F(RenderTest, SpriteTransformFlipAndTint) {
  // A two-colour sprite: left half red, right half blue.
  PixelBuffer px(100, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) px.SetPixel(x, y, x < 50 ? RED : BLUE);
  auto sprite = Sprite::Create(Texture2D::FromPixels(px, "halves"));
  GameObject* go = GameObject::Create("s");
  auto* sr = go->AddComponent<SpriteRenderer>(sprite);
  go->transform()->localScale = {1.5f, 2.f, 1.f};  // 1.5 × 1 world units
  PixelBuffer p = render->ReadScreen();
  EXPECT_EQ(At(p, {-0.6f, 0.45f}), RED);
  EXPECT_EQ(At(p, {0.6f, -0.45f}), BLUE);
  EXPECT_EQ(At(p, {0.8f, 0}), BLACK);

  sr->flipX = true;
  p = render->ReadScreen();
  EXPECT_EQ(At(p, {-0.6f, 0}), BLUE);
  EXPECT_EQ(At(p, {0.6f, 0}), RED);

  sr->flipX = false;
  go->transform()->localEulerAngles.z = 90;  // counter-clockwise: the left half goes to the bottom
  p = render->ReadScreen();
  EXPECT_EQ(At(p, {0, -0.6f}), RED);
  EXPECT_EQ(At(p, {0, 0.6f}), BLUE);

  go->transform()->localEulerAngles.z = 0;
  sr->SetColor(Color(1, 1, 1, 0.5f));
  p = render->ReadScreen();
  const Color32 half = At(p, {-0.6f, 0});
  EXPECT_NEAR(half.r, 128, 2);
  EXPECT_EQ(half.b, 0);
}

TEST_F(RenderTest, CullingMaskAndRenderTextureReadBack) {
  // A layer the game names for itself: the engine knows it by number only until then.
  constexpr int face = 8;
  EXPECT_EQ(Layers::NameToLayer("Face"), -1);
  Layers::SetName(face, "Face");
  ASSERT_EQ(Layers::NameToLayer("Face"), face);
  AddSprite("Plain", RED, {-0.5f, 0}, 0, Layers::Default, 50);
  AddSprite("FacePart", YELLOW, {0.5f, 0}, 0, Layers::NameToLayer("Face"), 50);
  cam->cullingMask = Layers::Everything & ~Layers::GetMask({"Face"});

  // A capture camera draws only the face layer into a texture the size of the screen.
  GameObject* capGo = GameObject::Create("Capture");
  auto* capture = capGo->AddComponent<Camera>();
  capture->orthographicSize = 1;
  capture->depth = -1;
  capture->cullingMask = Layers::MaskOf(face);
  capture->backgroundColor = Color::clear();
  capture->targetTexture = RenderTexture::CreateScreenSized("capture");
  ASSERT_EQ(capture->targetTexture->width(), 200);
  w.Step();

  const PixelBuffer screen = render->ReadScreen();
  EXPECT_EQ(At(screen, {-0.5f, 0}), RED);
  EXPECT_EQ(At(screen, {0.5f, 0}), BLACK);  // culled from the main view

  const PixelBuffer rt = capture->targetTexture->ReadPixels();
  ASSERT_EQ(rt.width, 200);
  EXPECT_EQ(rt.GetPixel(150, 100), YELLOW);
  EXPECT_EQ(rt.GetPixel(50, 100).a, 0);                 // the plain sprite is not on the face layer
  const PixelBuffer part = rt.Region(120, 70, 80, 60);  // the face sprite covers x 125..174, y 75..124
  EXPECT_EQ(part.GetPixel(10, 10), YELLOW);
  EXPECT_EQ(part.GetPixel(2, 2).a, 0);
  EXPECT_EQ(part.GetPixel(79, 59).a, 0);

  // The render texture shown in a raw image, over the world.
  Canvas* canvas = DefaultControls::CreateCanvas();
  RawImage* raw = DefaultControls::CreateRawImage(canvas->gameObject()->transform(), "Raw", {1080, 1080});
  raw->texture = capture->targetTexture;
  const PixelBuffer shown = render->ReadScreen();
  EXPECT_EQ(shown.GetPixel(150, 100), YELLOW);
  EXPECT_EQ(shown.GetPixel(50, 100), RED);  // transparent parts of the capture let the world through

  // The capture can also be taken on demand.
  cam->cullingMask = Layers::Everything;
  capture->cullingMask = Layers::MaskOf(Layers::Default);
  capture->Render();
  EXPECT_EQ(capture->targetTexture->ReadPixels().GetPixel(50, 100), RED);
}

TEST(CameraMapping, MainCameraAtTheDesignReference) {
  engine::testing::TestWorld w;  // no render system: the screen is the 1080 × 1920 reference
  GameObject* go = GameObject::Create("Main Camera");
  go->tag = "MainCamera";
  auto* cam = go->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), cam);
  const Rect v = cam->ViewRect();
  EXPECT_FLOAT_EQ(v.xMin(), -5.4f);
  EXPECT_FLOAT_EQ(v.xMax(), 5.4f);
  EXPECT_FLOAT_EQ(v.yMin(), -9.6f);
  EXPECT_FLOAT_EQ(v.yMax(), 9.6f);
  struct Case {
    Vector3 world, screen;
  };
  for (Case c : {Case{{0, 0}, {540, 960}},
                 {{-5.4f, -9.6f}, {0, 0}},
                 {{5.4f, 9.6f}, {1080, 1920}},
                 {{1, -2}, {640, 760}}}) {
    const Vector3 s = cam->WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3) << c.world.x << "," << c.world.y;
    EXPECT_NEAR(s.y, c.screen.y, 1e-3);
    const Vector3 back = cam->ScreenToWorldPoint(c.screen);
    EXPECT_NEAR(back.x, c.world.x, 1e-4);
    EXPECT_NEAR(back.y, c.world.y, 1e-4);
  }
  go->transform()->localPosition = {1, 2, -10};
  EXPECT_NEAR(cam->WorldToScreenPoint({1, 2, 0}).x, 540, 1e-3);
  EXPECT_NEAR(cam->WorldToScreenPoint({1, 2, 0}).y, 960, 1e-3);
}

TEST(Letterbox, GameAreaKeepsNineBySixteen) {
  struct Case {
    int w, h;
    IntRect expected;
  };
  for (Case c : {Case{540, 960, {0, 0, 540, 960}},
                 {1000, 960, {230, 0, 540, 960}},
                 {540, 1200, {0, 120, 540, 960}},
                 {1080, 1921, {0, 0, 1080, 1920}},
                 {0, 0, {0, 0, 0, 0}}}) {
    EXPECT_EQ(LetterboxRect(c.w, c.h), c.expected) << c.w << "x" << c.h;
  }
}

TEST_F(RenderTest, TexturesDecodeOnFirstDrawAndAreReleasedWhenUnused) {
  // A real PNG, and a copy whose pixel data is damaged but whose header is intact.
  PixelBuffer px(40, 20, GREEN);
  const auto dir = w.dataDir();
  ASSERT_TRUE(SavePng(px, dir / "green.png"));
  std::ifstream in(dir / "green.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string damaged = bytes;
  for (size_t i = 40; i < damaged.size(); ++i) damaged[i] = char(0x5A);

  auto good = LoadSpriteFromBytes("Sprites/Green", bytes);
  auto bad = LoadSpriteFromBytes("Sprites/Broken", damaged);
  ASSERT_TRUE(good && bad);
  EXPECT_EQ(good->name(), "Green");
  EXPECT_EQ(bad->texture()->width(), 40);  // known from the header, nothing decoded yet
  EXPECT_FALSE(bad->texture()->broken());
  EXPECT_EQ(LoadSpriteFromBytes("Sprites/NotAnImage", "hello"), nullptr);
  EXPECT_TRUE(w.LogContains("'Sprites/NotAnImage' is not a usable image"));

  render->device().evictAfterFrames = 10;
  GameObject* g = GameObject::Create("good");
  g->AddComponent<SpriteRenderer>(good);
  GameObject* b = GameObject::Create("bad");
  b->transform()->localPosition = {0, 0.5f};
  b->AddComponent<SpriteRenderer>(bad);
  w.Step();
  PixelBuffer p = render->ReadScreen();
  EXPECT_EQ(At(p, {0, 0}), GREEN);
  EXPECT_EQ(At(p, {0, 0.5f}), BLACK);
  EXPECT_TRUE(bad->texture()->broken());
  w.Step(5);
  EXPECT_EQ(w.LogCount("cannot decode the image of texture 'Broken'"), 1);

  const auto uploads = render->device().stats().uploads;
  const int resident = render->device().stats().residentTextures;
  g->SetActive(false);
  w.Step(120);
  EXPECT_LT(render->device().stats().residentTextures, resident);
  g->SetActive(true);
  p = render->ReadScreen();
  EXPECT_EQ(At(p, {0, 0}), GREEN);  // uploaded again from the kept bytes
  EXPECT_EQ(render->device().stats().uploads, uploads + 1);
}

TEST_F(RenderTest, QuadsWhollyOffScreenAreNotUploadedButATurnedOneReachingInIsDrawn) {
  AddSprite("Off", RED, {3, 0});
  w.Step();
  EXPECT_EQ(render->device().stats().uploads, 0);
  // Its centre is off screen; turned by 45 degrees its corner reaches x = 0.89.
  AddSprite("Turned", GREEN, {1.6f, 0})->transform()->localEulerAngles.z = 45;
  const PixelBuffer p = render->ReadScreen();
  EXPECT_EQ(render->device().stats().uploads, 1);
  EXPECT_EQ(At(p, {0.95f, 0}), GREEN);
  EXPECT_EQ(At(p, {0.8f, 0}), BLACK);
}

TEST_F(RenderTest, ParticleBurstFallsFadesAndEnds) {
  GameObject* go = GameObject::Create("fx");
  go->transform()->localPosition = {0, 0.5f};
  auto* fx = go->AddComponent<ParticleBurst>();
  fx->count = 16;
  fx->lifetime = 0.5f;
  fx->speedMin = fx->speedMax = 0;
  fx->gravity = -4;
  fx->startSize = fx->endSize = 0.3f;
  fx->startColor = Color::white();
  fx->endColor = Color::white();
  fx->sprite = ProceduralSprites::Rectangle(8, 8, {255, 255, 255, 255});
  EXPECT_FALSE(fx->isPlaying());
  fx->Play();
  EXPECT_EQ(fx->aliveCount(), 16);
  w.Step();
  EXPECT_EQ(At(render->ReadScreen(), {0, 0.5f}), (Color32{255, 255, 255, 255}));
  w.Advance(0.25f);
  Rect b;
  ASSERT_TRUE(fx->GetBounds(b));
  const float y = b.center().y;
  EXPECT_NEAR(y, 0.5f - 0.5f * 4 * 0.25f * 0.25f, 0.03f);  // fell under gravity
  w.Advance(0.3f);
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_EQ(At(render->ReadScreen(), {0, 0.5f}), BLACK);
}

TEST_F(RenderTest, ScreenshotWritesWhatIsOnScreen) {
  AddSprite("A", RED, {0, 0});
  const auto path = w.dataDir() / "shot.png";
  std::string error;
  ASSERT_TRUE(render->Screenshot(path, &error)) << error;
  PixelBuffer saved;
  ASSERT_TRUE(DecodeImageFile(path, saved));
  EXPECT_EQ(saved.width, 200);
  EXPECT_EQ(saved.GetPixel(100, 100), RED);
  EXPECT_EQ(saved.GetPixel(10, 10), BLACK);

  EXPECT_FALSE(render->Screenshot(w.dataDir() / "missing-dir" / "shot.png", &error));
  EXPECT_FALSE(error.empty());

  auto none = RenderSystem::CreateNull(100, 100);  // the newest render system is current
  EXPECT_EQ(Graphics::screenWidth(), 100);
  EXPECT_FALSE(none->Screenshot(path, &error));
  EXPECT_NE(error.find("no-draw"), std::string::npos);
  none.reset();
  EXPECT_EQ(Graphics::screenWidth(), 200);
}

TEST(Downscale, AveragesCoveredAreaWeightedByAlpha) {
  // Opaque red beside transparent black: half-covered red, not a darker red.
  PixelBuffer pair(2, 1);
  pair.SetPixel(0, 0, RED);
  EXPECT_EQ(Downscale(pair, 1, 1).GetPixel(0, 0), (Color32{255, 0, 0, 128}));
  // Three columns into two: each output takes one whole pixel and half of the middle one.
  PixelBuffer row(3, 1);
  row.SetPixel(0, 0, RED), row.SetPixel(1, 0, GREEN), row.SetPixel(2, 0, BLUE);
  const PixelBuffer two = Downscale(row, 2, 1);
  EXPECT_EQ(two.GetPixel(0, 0), (Color32{170, 85, 0, 255}));
  EXPECT_EQ(two.GetPixel(1, 0), (Color32{0, 85, 170, 255}));
  // One colour stays exactly that colour, whatever the ratio.
  const PixelBuffer flat = Downscale(PixelBuffer(37, 23, Color32{12, 200, 99, 255}), 5, 4);
  for (uint32_t p : flat.argb) EXPECT_EQ(Color32::FromARGB(p), (Color32{12, 200, 99, 255}));
}

TEST_F(RenderTest, TexturesDrawnSmallAreUploadedSmallAndGrowWhenDrawnLarge) {
  // 256 × 256: red left half, blue right half; 2.56 world units, so 256 screen pixels at scale 1.
  PixelBuffer px(256, 256, RED);
  for (int y = 0; y < 256; ++y)
    for (int x = 128; x < 256; ++x) px.SetPixel(x, y, BLUE);
  GameObject* go = GameObject::Create("big");
  go->AddComponent<SpriteRenderer>(Sprite::Create(Texture2D::FromPixels(px, "Big")));
  go->transform()->localScale = {0.25f, 0.25f, 1.f};  // drawn 64 pixels wide: a quarter-size upload
  w.Step();
  EXPECT_EQ(render->device().stats().residentBytes, 64 * 64 * 4);
  PixelBuffer p = render->ReadScreen();
  EXPECT_EQ(At(p, {-0.2f, 0}), RED);
  EXPECT_EQ(At(p, {0.2f, 0}), BLUE);

  go->transform()->localScale = {0.75f, 0.75f, 1.f};  // 192 pixels: the full texture again
  w.Step();
  EXPECT_EQ(render->device().stats().residentBytes, 256 * 256 * 4);
  p = render->ReadScreen();
  EXPECT_EQ(At(p, {-0.9f, 0.9f}), RED);
  EXPECT_EQ(At(p, {0.9f, -0.9f}), BLUE);

  // Drawn small again, it gives the texels back once a whole sweep interval has drawn it only small.
  go->transform()->localScale = {0.25f, 0.25f, 1.f};
  w.Step(130);
  EXPECT_EQ(render->device().stats().residentBytes, 64 * 64 * 4);
  p = render->ReadScreen();
  EXPECT_EQ(At(p, {-0.2f, 0}), RED);
  EXPECT_EQ(At(p, {0.2f, 0}), BLUE);
}

TEST(GeneratedTextures, ShapesOfOneKindShareTheirPixelsUntilOneIsWritten) {
  const auto a = ProceduralSprites::RoundedRect(40, 20, 10, {255, 255, 255, 255});
  const auto b = ProceduralSprites::RoundedRect(40, 20, 10, {255, 255, 255, 255});
  ASSERT_NE(a->texture(), b->texture());  // each its own texture (own id, own uploads)
  const PixelBuffer first = a->texture()->GetPixels();
  EXPECT_EQ(first.argb, b->texture()->GetPixels().argb);
  EXPECT_EQ(first.GetPixel(0, 0).a, 0);      // the rounded corner is clear
  EXPECT_EQ(first.GetPixel(20, 10).a, 255);  // the middle is solid
  EXPECT_TRUE(a->texture()->inMemory());

  // Writing one texture leaves the other, and every later shape, as generated.
  a->texture()->SetPixel(20, 10, RED);
  EXPECT_EQ(a->texture()->GetPixels().GetPixel(20, 10), RED);
  EXPECT_EQ(b->texture()->GetPixels().argb, first.argb);
  EXPECT_EQ(ProceduralSprites::RoundedRect(40, 20, 10, {255, 255, 255, 255})->texture()->GetPixels().argb,
            first.argb);
  // Replaced pixels, the same.
  b->texture()->SetPixels(PixelBuffer(2, 2, GREEN));
  EXPECT_EQ(b->texture()->width(), 2);
  EXPECT_EQ(ProceduralSprites::RoundedRect(40, 20, 10, {255, 255, 255, 255})->texture()->GetPixels().argb,
            first.argb);
}

TEST(GeneratedTextures, APixelSourceIsAskedOnceAndOnlyWhenThePixelsAreRead) {
  int made = 0;
  auto tex = Texture2D::FromPixelSource(
      [&] {
        ++made;
        return std::make_shared<const PixelBuffer>(4, 2, BLUE);
      },
      4, 2, "Lazy");
  EXPECT_EQ(made, 0);  // made, sized and handed round without its pixels
  EXPECT_EQ(tex->width(), 4);
  EXPECT_EQ(tex->GetPixels().GetPixel(3, 1), BLUE);
  EXPECT_EQ(tex->GetPixels().GetPixel(0, 0), BLUE);
  EXPECT_EQ(made, 1);

  // A source that breaks its promise gives a clear texture of the promised size, not a crash.
  auto wrong =
      Texture2D::FromPixelSource([] { return std::make_shared<const PixelBuffer>(1, 1, RED); }, 4, 2);
  const PixelBuffer p = wrong->GetPixels();
  EXPECT_EQ(p.width, 4);
  EXPECT_EQ(p.GetPixel(0, 0).a, 0);
}

TEST(GeneratedTextures, CachedPixelsAreFilledOncePerKeyAndSize) {
  int fills = 0;
  auto fill = [&](PixelBuffer& p) {
    ++fills;
    p.argb.assign(p.argb.size(), BLUE.ToARGB());
  };
  auto a = Texture2D::FromCachedPixels("cached test", 4, 2, fill);
  auto b = Texture2D::FromCachedPixels("cached test", 4, 2, fill);
  EXPECT_EQ(fills, 0);  // nothing filled before a read
  EXPECT_EQ(a->GetPixels().GetPixel(3, 1), BLUE);
  EXPECT_EQ(b->GetPixels().GetPixel(0, 0), BLUE);
  EXPECT_EQ(fills, 1);
  // The same key at another size is other pixels, not the first size's under an error.
  const PixelBuffer wide = Texture2D::FromCachedPixels("cached test", 8, 2, fill)->GetPixels();
  EXPECT_EQ(wide.width, 8);
  EXPECT_EQ(wide.GetPixel(7, 1), BLUE);
  EXPECT_EQ(fills, 2);
}
