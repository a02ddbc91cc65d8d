/*
 * Builds a fixed scene that exercises sprites, particles, UI controls and drawing into a texture,
 * and can save it as a picture. BuildDemoScene places the world first, then a second camera that
 * draws a hidden face into a render texture, and last the UI, which shows that texture. The layer
 * masks of the two cameras keep the face out of the main view. RunDemo wraps the same scene in a
 * headless runtime, steps it and takes the screenshot.
 */
#include "app/Demo.h"

#include <cstdio>

#include "engine/app/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/ProceduralSprites.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/DefaultControls.h"

namespace facedrop_app {
namespace {
using namespace engine;

// Names the object after its sprite; the name is read before the sprite pointer is moved into the
// renderer, which leaves the local pointer empty.
SpriteRenderer* AddSprite(std::shared_ptr<Sprite> sprite, Vector2 position, int order,
                          int layer = Layers::Default) {
  GameObject* go = GameObject::Create(sprite->name());
  go->SetLayer(layer);
  go->transform()->localPosition = position;
  auto* sr = go->AddComponent<SpriteRenderer>(std::move(sprite));
  sr->sortingOrder = order;
  return sr;
}

// A cartoon face, far from the main view, on a layer of its own: only the capture camera sees it.
constexpr Vector2 FACE_AT{0, -40};
// The main camera's mask leaves this layer out and the capture camera's mask holds nothing else,
// so both must use the same constant.
constexpr int FACE_LAYER = 8;

void BuildWorld() {
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  auto* cam = camGo->AddComponent<Camera>();
  cam->backgroundColor = Color::FromRGBA8(32, 44, 72);
  cam->cullingMask = Layers::Everything & ~Layers::MaskOf(FACE_LAYER);

  // Sorting: the red circle (order 1) was made first but draws over the green square made after it
  // (order 0); the blue star (order 2) is on top of both.
  AddSprite(ProceduralSprites::Circle(300, {230, 60, 60, 255}, "RedCircle"), {-1.0f, 4.2f}, 1);
  AddSprite(ProceduralSprites::RoundedRect(260, 260, 40, {70, 190, 90, 255}, "GreenSquare"), {0.4f, 3.6f}, 0);
  AddSprite(ProceduralSprites::Star(240, {80, 120, 240, 255}, "BlueStar"), {1.4f, 4.6f}, 2);
  SpriteRenderer* faded =
      AddSprite(ProceduralSprites::Circle(160, {255, 255, 255, 255}, "Ghost"), {-2.6f, 3.0f}, 3);
  // Half alpha on a white sprite lets the background show through, which demonstrates blending.
  faded->SetColor(Color(1, 1, 1, 0.5f));

  GameObject* fxGo = GameObject::Create("Stars");
  fxGo->transform()->localPosition = {2.6f, 2.6f};
  auto* fx = fxGo->AddComponent<ParticleBurst>();
  fx->count = 14;
  fx->lifetime = 1.5f;
  fx->gravity = -2.f;
  fx->startColor = Color::FromRGBA8(255, 230, 90);
  fx->endColor = Color::FromRGBA8(255, 160, 40, 0);
  fx->sortingOrder = 5;
  // A fixed seed instead of a varying one, so that runs of the demo can be compared.
  fx->seed = 7;
  fx->Play();

  const int face = FACE_LAYER;
  // The face parts are placed relative to FACE_AT, so moving that constant moves the face and the
  // capture camera together. With (0, -40) the left eye lands at (-0.6, -39.65) and the mouth at
  // (0, -40.6). Order 0 for the blank and 1 for the features keeps the features on top.
  AddSprite(ProceduralSprites::Circle(300, {250, 205, 160, 255}, "FaceBlank"), FACE_AT, 0, face);
  AddSprite(ProceduralSprites::Circle(50, {40, 40, 40, 255}, "EyeLeft"), FACE_AT + Vector2{-0.6f, 0.35f}, 1,
            face);
  AddSprite(ProceduralSprites::Circle(50, {40, 40, 40, 255}, "EyeRight"), FACE_AT + Vector2{0.6f, 0.35f}, 1,
            face);
  AddSprite(ProceduralSprites::RoundedRect(140, 36, 18, {200, 70, 80, 255}, "Mouth"),
            FACE_AT + Vector2{0, -0.6f}, 1, face);
}

// Takes its own share of the texture and moves it into the raw image, while the capture camera
// keeps the other share.
void BuildUI(std::shared_ptr<RenderTexture> captured) {
  Canvas* canvas = DefaultControls::CreateCanvas("Canvas");
  Transform* root = canvas->gameObject()->transform();
  const Color ink = Color::FromRGBA8(245, 245, 250);

  Text* title = DefaultControls::CreateText(root, "Title", "Facedrop", 120, ink, {1000, 170}, {0, 820});
  title->bold = true;
  DefaultControls::CreateText(root, "Subtitle",
                              "drawing demo: <color=#FFD24A>sprites</color>, <b>UI</b>, capture", 44,
                              Color::FromRGBA8(200, 210, 230), {1000, 70}, {0, 700});

  DefaultControls::CreateImage(root, "BarBack", Color::FromRGBA8(70, 76, 96), {800, 60}, {0, -100});
  // Has the size and position of BarBack, so the back shows wherever the fill does not reach.
  Image* fill =
      DefaultControls::CreateImage(root, "BarFill", Color::FromRGBA8(90, 210, 120), {800, 60}, {0, -100});
  fill->type = ImageType::Filled;
  // The "37%" label below is plain text and does not follow this value; change both together.
  fill->SetFillAmount(0.37f);
  DefaultControls::CreateText(root, "BarLabel", "37%", 40, ink, {800, 60}, {0, -40});

  Toggle* toggle = DefaultControls::CreateToggle(root, "Sound", "Sound", {400, 80}, {-200, -240});
  toggle->SetIsOn(true, false);
  RectTransform::Of(toggle)->SetPivot({0, 0.5f});
  // The label is looked up by name; if the child or its Text is missing, only the recolouring is
  // skipped.
  if (auto* label = toggle->gameObject()->transform()->Find("Label"))
    if (auto* t = label->gameObject()->GetComponent<Text>()) t->SetColor(ink);

  Slider* slider = DefaultControls::CreateSlider(root, "Volume", {700, 60}, {0, -380});
  slider->SetValue(0.6f, false);

  // 380 units behind a 360-unit picture with the same centre leaves a rim of 10 units on each
  // side.
  DefaultControls::CreateImage(root, "CaptureFrame", ink, {380, 380}, {-250, -650});
  RawImage* raw = DefaultControls::CreateRawImage(root, "Capture", {360, 360}, {-250, -650});
  raw->texture = std::move(captured);

  DefaultControls::CreateButton(root, "Play", "Play", {360, 140}, {250, -650},
                                Color::FromRGBA8(255, 200, 70));
}
}  // namespace

void BuildDemoScene() {
  BuildWorld();
  GameObject* capGo = GameObject::Create("Capture Camera");
  capGo->transform()->localPosition = FACE_AT;
  auto* capture = capGo->AddComponent<Camera>();
  capture->orthographicSize = 1.6f;
  capture->depth = -1;
  // Only the face layer is drawn here, so the main scene and its sprites never enter the captured
  // picture.
  capture->cullingMask = Layers::MaskOf(FACE_LAYER);
  capture->backgroundColor = Color::FromRGBA8(120, 190, 230);
  // Must be set before BuildUI runs, which receives this pointer; otherwise the raw image would
  // get an empty texture.
  capture->targetTexture = RenderTexture::Create(256, 256, "FaceCapture");
  BuildUI(capture->targetTexture);
}

int RunDemo(const std::string& screenshotPath) {
  Runtime runtime(Runtime::Options{});
  auto render = RenderSystem::CreateHeadless(540, 960);
  // The renderer is attached to the runtime's world before the scene is built and stepped.
  render->Attach(runtime.world());
  BuildDemoScene();
  // Steps the scene before the picture is taken, so the particle burst is under way and the
  // capture camera has had frames to draw in.
  for (int i = 0; i < 20; ++i) runtime.Step();
  std::string error;
  if (!render->Screenshot(screenshotPath, &error)) {
    std::fprintf(stderr, "facedrop: cannot save the demo screenshot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace facedrop_app
