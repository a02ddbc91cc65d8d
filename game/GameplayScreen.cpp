/*
 * Builds the whole gameplay screen in code and wires it together: world objects, HUD, start
 * overlay, result card and captured photo. BuildGameplayScreen runs the builders in order, since
 * the controller needs the world's pointers and the later builders need the controller. After
 * that, control runs through events: a tap starts the count-down, exitHome starts play, and onWin
 * or onLose plays a callback sequence that shows the panel, captures the face and runs the
 * counters. Callbacks hold Refs and test them, because they can fire after an object is gone.
 * RegisterGameplayScreens makes the builder known to the screen manager.
 */
#include "game/GameplayScreen.h"

#include <fmt/format.h>

#include <functional>
#include <string>

#include "ads/AdsUtils.h"
#include "common/tween/Twindle.h"
#include "common/tween/TwindleSteps.h"
#include "common/tween/TwindleStepsUi.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Layers.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/ProceduralSprites.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/screens/ScreenManager.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/RectTransform.h"
#include "game/BuildFace.h"
#include "game/CallbackSequence.h"
#include "game/Const.h"
#include "game/FaceDetailGo.h"
#include "game/GameDatabase.h"
#include "game/GameShell.h"
#include "game/GameplayController.h"
#include "game/GameplayHud.h"
#include "game/GameplayStyle.h"
#include "game/HomeControl.h"

namespace game {
using TavroGames::TavroAdsManager::AdsUtils;

namespace {

using namespace engine;
namespace tw = Zeltor::Twindle;

// ---- helpers --------------------------------------------------------------------------------------------

// The result card's centre (design pixels from the canvas centre) and the photo frame's place on it.
constexpr Vector2 CARD_CENTER{0, 200};
// Measured from the card's centre; BuildCapture adds both vectors because its photo lies on
// another canvas, which puts the photo's end point at {0, 375}.
constexpr Vector2 PHOTO_IN_CARD{0, 175};

// A design point (origin bottom left of the 1080 × 1920 canvas) as an anchored position from its centre.
constexpr Vector2 At(float x, float y) { return {x - 540.f, y - 960.f}; }
// A world point as an anchored position on a full-screen rectangle.
constexpr Vector2 WorldToDesign(Vector2 w) { return w * DESIGN_PER_UNIT; }

std::shared_ptr<const Sprite> Art(const std::string& path) { return Resources::Load<Sprite>(path); }

// Fixed size and an offset from the parent's anchor. Objects that should follow their parent's
// size call Stretch instead.
RectTransform* Place(GameObject* g, Vector2 size, Vector2 position) {
  RectTransform* rt = RectTransform::Of(g);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

// Creates a plain image as a child of parent. Surfaces that must take presses add their Image
// themselves, since this one turns raycastTarget off.
Image* Picture(Transform* parent, const std::string& name, std::shared_ptr<const Sprite> sprite, Vector2 size,
               Vector2 position, Color color = Color::white()) {
  GameObject* g = GameObject::CreateUI(name, parent);
  Place(g, size, position);
  auto* img = g->AddComponent<Image>();
  img->sprite = std::move(sprite);
  img->SetColor(color);
  img->raycastTarget = false;  // decoration: taps go through to the play area
  return img;
}

// Text with raycasts off, so a label lying on a button does not take the press meant for the
// button's own image.
Text* Label(Transform* parent, const std::string& name, const std::string& text, int fontSize, Color color,
            Vector2 size, Vector2 position, bool bold = true, TextAnchor align = TextAnchor::MiddleCenter) {
  Text* t = DefaultControls::CreateText(parent, name, text, fontSize, color, size, position, align);
  t->bold = bold;
  t->raycastTarget = false;
  return t;
}

// A pill button of the UI art with an icon and a label.
Button* PillButton(Transform* parent, const std::string& name, const std::string& art,
                   const std::string& icon, const std::string& label, Vector2 position,
                   Vector2 size = {400, 134}) {
  GameObject* g = GameObject::CreateUI(name, parent);
  Place(g, size, position);
  // This image keeps its raycastTarget, unlike those made by Picture, and is the surface that
  // takes the press for the icon and label on it.
  auto* img = g->AddComponent<Image>();
  img->sprite = Art(art);
  auto* b = g->AddComponent<Button>();
  // The offsets follow the button's width. At 400 wide the icon's centre is at -122, 78 in from
  // the left edge, and the label's box is 270 wide around x = 44, so the text is centred in the
  // room right of the icon.
  Picture(g->transform(), "Icon", Art(icon), {76, 76}, {-size.x / 2 + 78, 6});
  Label(g->transform(), "Text", label, 50, Color::white(), {size.x - 130, size.y}, {44, 6});
  game_shell::AddButtonSound(b);
  return b;
}

Button* RoundButton(Transform* parent, const std::string& name, const std::string& art,
                    const std::string& icon, Vector2 position, float size = 140) {
  GameObject* g = GameObject::CreateUI(name, parent);
  Place(g, {size, size}, position);
  g->AddComponent<Image>()->sprite = Art(art);
  auto* b = g->AddComponent<Button>();
  Picture(g->transform(), "Icon", Art(icon), {size * 0.6f, size * 0.6f}, {0, size * 0.04f});
  game_shell::AddButtonSound(b);
  return b;
}

// Runs fn on the first click only: a result button leaves the screen, and a second press would ask for a
// second interstitial and a second load.
void OnFirstClick(Button* button, Ref<CanvasGroup> group, std::function<void()> fn) {
  // The lock is the group's interactable flag, so it is shared by all buttons registered with the
  // same group: after HOME, a press on NEXT does nothing either. It is set before fn runs, so a
  // press during fn is stopped too. Without a group there is no lock and fn runs on each click.
  button->onClick.Add([group, fn = std::move(fn)] {
    if (CanvasGroup* g = group.get()) {
      if (!g->interactable) return;
      g->interactable = false;
    }
    fn();
  });
}

// A tween of an object's uniform scale between two values, back and forth for ever.
void Breathe(GameObject* go, float from, float to, float seconds) {
  // The scale is set to from first, so the yoyo swings between exactly the two values. One full
  // breath takes twice the given seconds. The loop has no end of its own, which is why it is
  // linked to the object.
  Ref<GameObject> ref(go);
  go->transform()->localScale = Vector3(from, from, 1);
  Tweens::To<Vector3>([ref] { return ref ? ref->transform()->localScale : Vector3::one(); },
                      [ref](Vector3 v) {
                        if (ref) ref->transform()->localScale = v;
                      },
                      Vector3(to, to, 1), seconds)
      .SetEase(Ease::InOutSine)
      .SetLoops(-1, LoopType::Yoyo)
      .SetLink(ref.weak());
}

// Swings between the position the object has at this call and that position plus offset, so place
// the object first. The hint hand, with 0.55 s each way, returns to its start every 1.1 s.
void Bob(GameObject* go, Vector2 offset, float seconds) {
  RectRef ref(RectTransform::Of(go));
  Ref<GameObject> life(go);
  const Vector2 start = ref->anchoredPosition();
  Tweens::To<Vector2>([ref] { return ref ? ref->anchoredPosition() : Vector2{}; },
                      [ref](Vector2 v) {
                        if (ref) ref->SetAnchoredPosition(v);
                      },
                      start + offset, seconds)
      .SetEase(Ease::InOutSine)
      .SetLoops(-1, LoopType::Yoyo)
      .SetLink(life.weak());
}

// A dashed horizontal line texture: white dashes of `dash` pixels with gaps of `gap`, edged in ink so the
// line reads on light and dark art alike. It and the frame below are cached pixels: every gameplay screen
// asks for the same ones, and filling them again on each load showed in profiles.
std::shared_ptr<Sprite> DashedLine(int width, int height, int dash, int gap) {
  // The key carries every parameter that shapes the pixels. A new parameter must go into it as
  // well, or lines that differ would share one cached picture.
  auto tex = Texture2D::FromCachedPixels(
      fmt::format("line {} {} {} {}", width, height, dash, gap), width, height,
      [=](PixelBuffer& px) {
        // Columns are drawn for the first dash pixels of each period and left untouched in the
        // gap. With 30 and 18 the period is 48: x = 0 to 29 is drawn, 30 to 47 is not. At height
        // 10, rows 0, 1, 8 and 9 take the ink colour and the six between are white.
        for (int x = 0; x < width; ++x) {
          if (x % (dash + gap) >= dash) continue;
          for (int y = 0; y < height; ++y) {
            const bool edge = y < 2 || y >= height - 2;
            px.SetPixel(x, y, edge ? Color32{61, 44, 90, 120} : Color32{255, 255, 255, 245});
          }
        }
      },
      "GuideLine");
  return Sprite::Create(std::move(tex), {}, {0.5f, 0.5f}, 100.f, "GuideLine");
}

// The target area's mark: a faint fill with a dashed white border, at half the drawn resolution (the
// renderer scales it up) so it costs little texture memory.
std::shared_ptr<Sprite> DashedFrame(int width, int height, int border, int dash, int gap) {
  // As with the line, all sizes that shape the frame are part of the cache key.
  auto tex = Texture2D::FromCachedPixels(
      fmt::format("frame {} {} {} {} {}", width, height, border, dash, gap), width, height,
      [=](PixelBuffer& px) {
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            // Dashes are counted along the side they lie on: by y on the left and right columns,
            // corners included, and by x on the top and bottom rows. With 12 and 8 the period is
            // 20, so positions 0 to 11 are drawn and 12 to 19 stay unpainted. Pixels inside the
            // border get the faint fill.
            const bool edge = x < border || y < border || x >= width - border || y >= height - border;
            const int along = (x < border || x >= width - border) ? y : x;
            if (edge && along % (dash + gap) < dash)
              px.SetPixel(x, y, Color32{255, 255, 255, 170});
            else if (!edge)
              px.SetPixel(x, y, Color32{255, 255, 255, 34});
          }
      },
      "TargetArea");
  // The 50 pixels per unit must match the factor 50 used for the texture size in BuildWorld. A
  // score rectangle 4 units wide gives 200 pixels and is drawn 4 units wide again; changing one
  // factor alone would make the mark differ from the area that counts.
  return Sprite::Create(std::move(tex), {}, {0.5f, 0.5f}, 50.f, "TargetArea");
}

// Makes a root object whose sortingOrder decides what covers what. The screen uses -100 for the
// background, -10 for the guide line, -5 for the target area, 0 for the face and 100 for the star
// burst.
SpriteRenderer* WorldSprite(const std::string& name, std::shared_ptr<const Sprite> sprite, Vector2 position,
                            int order, int layer = Layers::Default) {
  GameObject* go = GameObject::Create(name);
  go->SetLayer(layer);
  go->transform()->localPosition = position;
  auto* sr = go->AddComponent<SpriteRenderer>(std::move(sprite));
  sr->sortingOrder = order;
  return sr;
}

// One falling part: the sprite, and a child star burst for a correct placement, on the face layer.
FaceDetailGo* MakePart(Transform* parent) {
  // The controller calls this through _faceDetailTemplate for the objects its steps move. The
  // object and its effect child each get the face layer, because the capture camera draws that
  // layer only and would otherwise leave them out of the photo.
  GameObject* go = GameObject::Create("Part", parent);
  go->SetLayer(Const::FACE_LAYER);
  auto* sprite = go->AddComponent<SpriteRenderer>();
  GameObject* fxGo = GameObject::Create("CorrectFx", go->transform());
  fxGo->SetLayer(Const::FACE_LAYER);
  auto* fx = fxGo->AddComponent<ParticleBurst>();
  fx->sprite = Art("UI/Effects/Star");
  fx->count = 14;
  fx->lifetime = 0.7f;
  fx->speedMin = 2.5f;
  fx->speedMax = 5.f;
  fx->gravity = -5.f;
  fx->startSize = 0.45f;
  fx->endSize = 0.12f;
  fx->startColor = Color::FromRGBA8(255, 236, 120);
  fx->endColor = Color::FromRGBA8(255, 170, 60, 0);
  fx->sortingOrder = 100;
  auto* part = go->AddComponent<FaceDetailGo>();
  // GameplayHud reaches the renderer through this field to hide, fade in and fade out the part, so
  // it has to be set before the part is used.
  part->_sprite = sprite;
  part->_correctFx = fx;
  return part;
}

// The challenge test comes first because those faces carry Difficulty::NotSet, which the switch
// would turn into "EASY".
std::string DifficultyText(const GameplayController::SceneData& d) {
  if (d.PrefixStage() == Const::Prefix_ChallengeStage) return "CHALLENGE";
  switch (d.difficulty) {
    case Difficulty::Medium:
      return "MEDIUM";
    case Difficulty::Hard:
      return "HARD";
    default:
      return "EASY";
  }
}
// Follows the same order of tests as DifficultyText, so text and colour agree; a new difficulty
// needs a case in both.
Color DifficultyColor(const GameplayController::SceneData& d) {
  if (d.PrefixStage() == Const::Prefix_ChallengeStage) return Color::FromRGBA8(150, 96, 220);
  switch (d.difficulty) {
    case Difficulty::Medium:
      return Color::FromRGBA8(246, 152, 40);
    case Difficulty::Hard:
      return style::RED;
    default:
      return style::GREEN;
  }
}

// Shows the difficulty of the stage once the screen has its data.
class DifficultyBadge : public Component {
 public:
  Ref<GameplayController> controller;
  Ref<Image> pill;
  Ref<Text> text;

 protected:
  void Start() override {
    GameplayController* c = controller.get();
    if (!c) return;
    // Done in Start and not while building, when the scene data has not arrived yet. It is read
    // once: a later change of the data would not reach the badge.
    if (Text* t = text.get()) t->SetText(DifficultyText(c->sceneData()));
    if (Image* p = pill.get()) p->SetColor(DifficultyColor(c->sceneData()));
  }
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

// The face id n places after `faceId` in its family (n may be negative), or "" when there is none.
std::string OtherFace(const std::string& faceId, int n) {
  // An id without a number, or a step below 1, gives an empty string: going back one from "s_1"
  // would be number 0.
  auto number = GameDatabase::FaceNumber(faceId);
  if (!number || *number + n < 1) return {};
  return std::string(GameDatabase::FacePrefix(faceId)) + Const::Prefix_SplitStage +
         std::to_string(*number + n);
}

// ---- the parts of the layout ------------------------------------------------------------------------------

struct WorldParts {
  // Plain pointers that carry the world's objects from BuildWorld to the code that stores them in
  // Refs; they are not kept after the screen is built.
  Camera* main = nullptr;
  Camera* capture = nullptr;
  SpriteRenderer* face = nullptr;
  Animator* animator = nullptr;
  GameObject* targetArea = nullptr;
};

WorldParts BuildWorld() {
  WorldParts w;
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  w.main = camGo->AddComponent<Camera>();
  // orthographicSize is half the view's height, so the view is 2 × CAMERA_SIZE high and, at 9:16,
  // 9/16 of that wide. The sums for the background and the photo rest on this.
  w.main->orthographicSize = CAMERA_SIZE;
  w.main->backgroundColor = Color::FromRGBA8(206, 232, 248);

  GameObject* capGo = GameObject::Create("CaptureCamera");
  w.capture = capGo->AddComponent<Camera>();
  // Same size as the main camera and, like it, left at its starting position, so a world point
  // falls on the same fraction of both views. The cut-out in BuildCapture relies on that.
  w.capture->orthographicSize = CAMERA_SIZE;
  // A clear background and a mask with the face layer alone leave just the face and its parts in
  // the captured picture, so the card shows around them.
  w.capture->backgroundColor = Color::clear();
  w.capture->cullingMask = Const::FaceLayerMask();
  w.capture->depth = -10;
  capGo->SetActive(false);

  // Without the art no background object is made and the main camera's plain colour stays visible.
  if (auto bg = Art("UI/Backgrounds/Gameplay")) {
    SpriteRenderer* sr = WorldSprite("Background", bg, {0, 0}, -100);
    const Vector2 size = bg->worldSize();
    // The larger ratio makes the picture cover the view without being distorted. For a view of 9 ×
    // 16 units and a picture of 10 × 16 the ratios are 0.9 and 1; taking 1 fills the height and
    // lets half a unit hang over on each side.
    const float scale = std::max(2.f * CAMERA_SIZE * 9.f / 16.f / size.x, 2.f * CAMERA_SIZE / size.y);
    sr->transform()->localScale = Vector3(scale, scale, 1);
  }
  // The line at and below which a tap stops the part, across the play area.
  WorldSprite("GuideLine", DashedLine(860, 10, 30, 18), {0, CONTROLLABLE_LINE}, -10);
  // Where a stopped part counts; behind the face, so it shows around it. The HUD shows it during play.
  SpriteRenderer* area = WorldSprite("TargetArea",
                                     DashedFrame(static_cast<int>(SCORE_OFFSET.width * 50.f),
                                                 static_cast<int>(SCORE_OFFSET.height * 50.f), 3, 12, 8),
                                     SCORE_OFFSET.center(), -5);
  area->gameObject()->SetActive(false);
  w.targetArea = area->gameObject();

  // The face is the parent of the falling parts, and the animator sits on the same object, so
  // moving or scaling the face carries the placed parts along. Its sprite is left empty here.
  GameObject* faceGo = GameObject::Create("EmptyFace");
  faceGo->SetLayer(Const::FACE_LAYER);
  faceGo->transform()->localPosition = FACE_CENTER;
  w.face = faceGo->AddComponent<SpriteRenderer>();
  w.face->sortingOrder = 0;
  w.animator = faceGo->AddComponent<Animator>();
  return w;
}

// The HUD objects the controller or the screen builder still needs after BuildHud; the rest is
// wired inside it.
struct Hud {
  Text* name = nullptr;
  BuildFace* reference = nullptr;
  Button* settings = nullptr;
  Button* replay = nullptr;
  Text* debug = nullptr;
};

// Builds the fixed HUD and hands the changing pieces to GameplayHud. Texts created empty here,
// such as the stage name, are filled once the stage is known.
Hud BuildHud(Transform* canvas, Transform* topBar, GameplayController* c, GameplayHud* hud,
             GameObject* targetArea) {
  Hud h;
  Image* namePill =
      Picture(canvas, "NamePill", ProceduralSprites::RoundedRect(520, 100, 50, {255, 255, 255, 255}),
              {520, 100}, At(540, 1846), Color(1, 1, 1, 0.9f));
  h.name = Label(namePill->gameObject()->transform(), "StageName", "", 54, style::INK, {500, 100}, {0, 0});
  Image* badge =
      Picture(canvas, "Difficulty", ProceduralSprites::RoundedRect(240, 60, 30, {255, 255, 255, 255}),
              {240, 60}, At(540, 1760), style::GREEN);
  Text* badgeText =
      Label(badge->gameObject()->transform(), "Text", "", 32, Color::white(), {240, 60}, {0, 0});
  auto* diff = badge->gameObject()->AddComponent<DifficultyBadge>();
  diff->controller = c;
  diff->pill = badge;
  diff->text = badgeText;

  // The face as designed, small in the top-left corner.
  Image* card = Picture(canvas, "ReferenceCard", Art("UI/FaceList/Card"), {236, 300}, At(142, 1758));
  // The card leaves a margin around the small face: 176 × 214 inside 236 × 300, moved down by 4.
  h.reference = BuildFace::Create(card->gameObject()->transform(), {176, 214}, {0, -4}, "Reference");
  Image* tag = Picture(card->gameObject()->transform(), "Caption",
                       ProceduralSprites::RoundedRect(120, 44, 22, {255, 255, 255, 255}), {120, 44},
                       {0, -150}, style::INK_SOFT);
  Label(tag->gameObject()->transform(), "Text", "GOAL", 28, Color::white(), {120, 44}, {0, 0});

  // On a canvas of their own above the start overlay, so the gear and replay work before play too.
  h.settings = RoundButton(topBar, "Settings", "UI/Buttons/Button_Round", "UI/Icons/Settings", At(990, 1842));
  h.replay =
      RoundButton(topBar, "ReplayButton", "UI/Buttons/Button_Round_Blue", "UI/Icons/Replay", At(990, 1680));

  // Bottom: the hint, the counter and the tray, above the banner strip.
  GameObject* hint = GameObject::CreateUI("Hint", canvas);
  Place(hint, {900, 70}, At(540, 540));
  Label(hint->transform(), "Text", "Wait for the face, then tap!", 42, style::INK, {900, 70}, {0, 0});
  hint->SetActive(false);
  Text* counter = Label(canvas, "PartCounter", "", 36, style::INK_SOFT, {600, 50}, At(540, 464));
  GameObject* tray = GameObject::CreateUI("PartsTray", canvas);
  // The width equals TRAY_WIDTH in the HUD code, which sizes the row of tiles by its own constant
  // and not by this rectangle; change both together.
  Place(tray, {1000, 140}, At(540, 352));
  GameObject* feedback = GameObject::CreateUI("Landing", canvas);
  // ShowLanding treats the layer's centre as the middle of the view, so the layer has to cover the
  // whole screen.
  RectTransform::Of(feedback)->Stretch();
  hud->_controller = c;
  hud->_tray = RectTransform::Of(tray);
  hud->_partCounter = counter;
  hud->_hint = hint;
  hud->_targetArea = targetArea;
  hud->_feedbackLayer = RectTransform::Of(feedback);
  // The same factor as WorldToDesign uses, so the landing words and the photo agree on where a
  // world point is.
  hud->designPixelsPerWorldUnit = DESIGN_PER_UNIT;

  // Debug mode only (the controller shows it): the session text and the debug tools.
  h.debug = Label(canvas, "DebugDisplay", "", 26, style::INK, {520, 190}, At(290, 1500), false,
                  TextAnchor::UpperLeft);
  Transform* dbg = h.debug->gameObject()->transform();
  Ref<GameplayController> ref(c);
  struct Tool {
    const char* name;
    const char* label;
    std::function<void()> fn;
  };
  const Tool tools[] = {
      {"DebugPrev", "< Face",
       [ref] {
         if (ref) ref->DebugLoadStage(OtherFace(ref->sceneData().faceInGame, -1));
       }},
      {"DebugNext", "Face >",
       [ref] {
         if (ref) ref->DebugLoadStage(OtherFace(ref->sceneData().faceInGame, 1));
       }},
      {"DebugNoAds", "No ads",
       [ref] {
         if (ref) ref->DebugRemoveAd();
       }},
      {"DebugMax", "MAX",
       [ref] {
         if (ref) ref->DebugMax();
       }},
  };
  // The four buttons are 118 wide and 130 apart, with centres at -195, -65, 65 and 195, which fits
  // the 520 wide text box. At y = -130 they hang just below it, its lower edge being at -95. The
  // loop count must match the tools array.
  for (int i = 0; i < 4; ++i) {
    Button* b =
        DefaultControls::CreateButton(dbg, tools[i].name, tools[i].label, {118, 56},
                                      {-195.f + 130.f * static_cast<float>(i), -130}, Color(1, 1, 1, 0.85f));
    b->onClick.Add(tools[i].fn);
  }
  // The tools are children of this text, so this one switch hides them too.
  h.debug->gameObject()->SetActive(false);
  return h;
}

// Builds the dimmed overlay that waits for the first tap. The dim does not take touches; the
// transparent button above the strip does.
HomeControl* BuildStartOverlay(Transform* root) {
  GameObject* overlay = GameObject::CreateUI("StartOverlay", root);
  RectTransform::Of(overlay)->Stretch();
  Image* dim = DefaultControls::CreatePanel(overlay->transform(), "Dim", Color(0.10f, 0.06f, 0.22f, 0.42f));
  dim->raycastTarget = false;

  // The whole play area above the banner strip starts the count-down.
  GameObject* tapGo = GameObject::CreateUI("TapToPlay", overlay->transform());
  RectTransform::Of(tapGo)->Stretch(0, BOTTOM_STRIP_DESIGN, 0, 0);
  // An invisible image, there to give the button a surface that can be pressed.
  tapGo->AddComponent<Image>()->SetColor(Color::clear());
  auto* tap = tapGo->AddComponent<Button>();
  // Children of the button are placed from its centre, which sits above the strip.
  const Vector2 lift{0, BOTTOM_STRIP_DESIGN / 2};
  // At counts from the canvas centre, while this label's parent is centred half a strip higher.
  // With a strip of 200 the lift is 100, so the canvas position (0, 60) becomes (0, -40) inside
  // the button and shows at the same spot.
  Text* title = Label(tapGo->transform(), "Label", "TAP TO PLAY", 110, Color::white(), {1000, 150},
                      At(540, 1020) - lift);
  Breathe(title->gameObject(), 1.f, 1.07f, 0.6f);
  Label(tapGo->transform(), "Subtitle", "Tap when the part is over the face,", 44, Color(1, 1, 1, 0.95f),
        {1000, 70}, At(540, 900) - lift, false);
  Label(tapGo->transform(), "Subtitle2", "inside the dashed frame", 44, Color(1, 1, 1, 0.95f), {1000, 70},
        At(540, 844) - lift, false);
  Image* hand =
      Picture(tapGo->transform(), "HintHand", Art("UI/Common/HintHand"), {160, 200}, At(640, 720) - lift);
  Bob(hand->gameObject(), {-14, 26}, 0.55f);

  // A child of the overlay and not of the tap area, so it can be shown while that area is hidden,
  // and its position needs no lift.
  Text* count = Label(overlay->transform(), "CountDown", "3", 300, Color::white(), {500, 400},
                      WorldToDesign(FACE_CENTER));
  count->gameObject()->SetActive(false);

  auto* home = overlay->AddComponent<HomeControl>();
  home->_tap2Play = tapGo;
  home->_countDown = count;
  Ref<HomeControl> ref(home);
  // The tap starts the count-down only; play begins when HomeControl raises exitHome, which
  // BuildGameplayScreen connects to StartGame.
  tap->onClick.Add([ref] {
    if (ref) ref->CountDown();
  });
  return home;
}

// What the callback sequences need from the result; the controller's own references are set inside
// BuildResult.
struct ResultParts {
  ResultPanel* panel = nullptr;
  Text* likes = nullptr;
};

// Builds the card with both outcomes in it, each in a group of its own, and leaves the overlay
// inactive. ResultPanel::Show later turns on one group, so the shared title, photo frame and
// progress bar exist once.
ResultParts BuildResult(Transform* root, GameplayController* c) {
  ResultParts r;
  GameObject* overlay = GameObject::CreateUI("Result", root);
  RectTransform::Of(overlay)->Stretch();
  auto* group = overlay->AddComponent<CanvasGroup>();
  DefaultControls::CreatePanel(overlay->transform(), "Dim", style::DIM);  // blocks the play area

  // The card, centred over the bottom strip and the medium rectangle's area (both stay free).
  Image* card = Picture(overlay->transform(), "Card", Art("UI/Popup/Panel_Result"), {960, 1200}, CARD_CENTER);
  Transform* ct = card->gameObject()->transform();
  Text* title = Label(ct, "Title", "", 76, Color::white(), {900, 120}, {0, 522});
  Picture(ct, "PhotoFrame", Art("UI/FaceList/Card"), {460, 540}, PHOTO_IN_CARD);

  Text* percent = Label(ct, "ProgressValue", "0%", 60, style::INK, {400, 80}, {0, -136});
  Image* frame = Picture(ct, "ProgressFrame", Art("UI/Bars/Progress_Frame"), {640, 72}, {0, -200});
  Image* fill =
      Picture(frame->gameObject()->transform(), "Fill", Art("UI/Bars/Progress_Fill"), {608, 40}, {0, 0});
  // A filled image reveals its sprite from 0 to 1, so the bar grows without being squeezed. It
  // starts at 0 for IncreaseProgress to raise. The 608 × 40 fill leaves 16 pixels to the frame on
  // each side.
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->SetFillAmount(0);

  GameObject* win = GameObject::CreateUI("WinGroup", ct);
  // Stretched over the card, the group has the card's centre as its own, so positions in it read
  // like those placed on the card directly. The lose group does the same, and its buttons take the
  // same two places.
  RectTransform::Of(win)->Stretch();
  Picture(win->transform(), "Heart", Art("UI/Icons/Heart"), {84, 84}, {-150, -296});
  r.likes = Label(win->transform(), "Likes", "0", 60, style::INK, {240, 84}, {20, -296}, true,
                  TextAnchor::MiddleLeft);
  Label(win->transform(), "LikesLabel", "likes", 40, style::INK_SOFT, {160, 84}, {190, -300}, false,
        TextAnchor::MiddleLeft);
  Button* home =
      PillButton(win->transform(), "Home", "UI/Buttons/Button_Blue", "UI/Icons/Home", "HOME", {-220, -440});
  Button* next =
      PillButton(win->transform(), "Next", "UI/Buttons/Button_Green", "UI/Icons/Next", "NEXT", {220, -440});

  GameObject* lose = GameObject::CreateUI("LoseGroup", ct);
  RectTransform::Of(lose)->Stretch();
  // The 60% is plain text here and has to follow the controller's win limit by hand.
  Label(lose->transform(), "Subtitle", "Stop 60% of the parts on the face!", 40, style::INK_SOFT, {820, 90},
        {0, -296}, false);
  Button* loseHome =
      PillButton(lose->transform(), "Home", "UI/Buttons/Button_Blue", "UI/Icons/Home", "HOME", {-220, -440});
  Button* replay = PillButton(lose->transform(), "Replay", "UI/Buttons/Button_Orange", "UI/Icons/Replay",
                              "REPLAY", {220, -440});

  Ref<GameplayController> ref(c);
  Ref<CanvasGroup> g(group);
  // All four buttons share one group, so the first press on any of them locks the whole card.
  OnFirstClick(home, g, [ref] {
    if (ref) ref->GoToSelectFace();
  });
  OnFirstClick(loseHome, g, [ref] {
    if (ref) ref->GoToSelectFace();
  });
  OnFirstClick(next, g, [ref] {
    if (ref) ref->NextStage();
  });
  OnFirstClick(replay, g, [ref] {
    if (ref) ref->Replay();
  });

  // The panel sits on the overlay it switches on. Show is a direct call through a Ref and needs no
  // update, so it works while the object is still inactive.
  auto* panel = overlay->AddComponent<ResultPanel>();
  panel->_overlay = overlay;
  panel->_fade = group;
  panel->_card = card->gameObject();
  panel->_title = title;
  panel->_winGroup = win;
  panel->_loseGroup = lose;
  overlay->SetActive(false);

  c->_progressResult = fill;
  c->_progressText = percent;
  c->_nextButton = next->gameObject();
  r.panel = panel;
  return r;
}

// The captured face (a live picture of the face layer), flown from where the face is into the photo frame,
// and the decoration of a perfect result over it.
void BuildCapture(Transform* root, GameplayController* c) {
  // The photo starts exactly over the face in the world: centre and size of PHOTO_WORLD are
  // converted with the same factor as the camera's view, so the change from the real face to its
  // picture is not seen as a jump.
  const Vector2 start = WorldToDesign(PHOTO_WORLD.center());
  const Vector2 size = Vector2{PHOTO_WORLD.width, PHOTO_WORLD.height} * DESIGN_PER_UNIT;
  const Vector2 end = CARD_CENTER + PHOTO_IN_CARD;
  // Scales the photo to a height of 500 inside the 540 high frame, 20 free above and below. A
  // photo 1000 high would get 0.5. The width shrinks by the same factor, so a wider PHOTO_WORLD
  // has to be checked against the frame's 460.
  const float endScale = 500.f / size.y;  // inside the frame's border

  GameObject* photo = GameObject::CreateUI("CapturedFace", root);
  Place(photo, size, start);
  auto* raw = photo->AddComponent<RawImage>();
  raw->raycastTarget = false;
  const float viewW = 2.f * CAMERA_SIZE * 9.f / 16.f, viewH = 2.f * CAMERA_SIZE;
  // Cuts PHOTO_WORLD out of the full-view texture. World x runs from -viewW / 2, texture u from 0,
  // hence the shift before the division. In a view 9 wide, a rectangle from x = -3 with width 6
  // gives u = 1.5 / 9, about 0.17, and a width of about 0.67.
  raw->uvRect = {(PHOTO_WORLD.x + viewW / 2) / viewW, (PHOTO_WORLD.y + viewH / 2) / viewH,
                 PHOTO_WORLD.width / viewW, PHOTO_WORLD.height / viewH};

  auto move = std::make_shared<tw::RectTransformAnchorPos>(RectTransform::Of(photo), start, end, 0.6f);
  move->SetEase(Ease::InOutCubic);
  auto scale = std::make_shared<tw::TransfromDoScaleTween>(photo->transform(), Vector3::one(),
                                                           Vector3(endScale, endScale, 1), 0.6f);
  scale->SetEase(Ease::InOutCubic);
  // Join makes the scaling run together with the move, so it must follow the move in the step
  // list. Equal length and ease keep the two in step all the way.
  scale->SetLink(tw::TweenLink::Join);
  tw::Twindle::Settings fly;
  // CaptureFace starts the flight by this id. Until then hideOnCreate keeps the photo out of
  // sight.
  fly.id = GameplayController::CAPTURE_TWEEN_ID;
  fly.hideOnCreate = true;
  fly.steps = {move, scale};
  photo->AddComponent<tw::Twindle>(std::move(fly));
  c->_captureFaceDisplay = raw;

  // A sticker on the photo's top-right corner.
  GameObject* perfect = GameObject::CreateUI("Perfect", root);
  // Placed from the photo's end point in canvas coordinates, here {196, 525}, so it moves along
  // when the card or the frame is moved. It hangs on the root and not on the photo, so the
  // flight's scaling does not touch it.
  Place(perfect, {340, 96}, end + Vector2{196, 150});
  perfect->transform()->localEulerAngles.z = -12.f;
  Image* ribbon = perfect->AddComponent<Image>();
  ribbon->sprite = ProceduralSprites::RoundedRect(340, 96, 48, {255, 255, 255, 255});
  ribbon->SetColor(style::GOLD);
  ribbon->raycastTarget = false;
  Label(perfect->transform(), "Text", "PERFECT!", 52, Color::white(), {340, 96}, {0, 2});
  Picture(perfect->transform(), "Star", ProceduralSprites::Star(120, {255, 255, 255, 255}), {84, 84},
          {-176, 34}, style::GOLD);
  // Stays off until the controller turns it on through _percentPerfect.
  perfect->SetActive(false);
  c->_percentPerfect = perfect;
}

}  // namespace

// ============================================================================================ the builder

Controller* BuildGameplayScreen() {
  // World and controller come before the canvases because the HUD and result builders store the
  // controller in their objects and callbacks. The controller's fields are all set before it is
  // returned.
  RectTransform::InstallFactory();
  WorldParts w = BuildWorld();

  GameObject* controllerGo = GameObject::Create("GameplayController");
  auto* c = controllerGo->AddComponent<GameplayController>();
  c->_fallingOffset = FALLING_OFFSET;
  c->_scoreOffset = SCORE_OFFSET;
  c->_controllableLine = CONTROLLABLE_LINE;
  c->_faceDetailTemplate = MakePart;
  c->_emptyFace = w.face;
  c->_faceAnim = w.animator;
  c->_mainCamera = w.main;
  c->_captureCam = w.capture;

  // The second argument orders the canvases: HUD 0, start overlay 10, top bar 15, result 20, photo
  // 25. The photo has to lie above the result card it lands on.
  Canvas* canvas = DefaultControls::CreateCanvas("GameplayCanvas", 0);
  // Between the start overlay (10) and the result (20).
  Canvas* topBar = DefaultControls::CreateCanvas("TopBarCanvas", 15);
  auto* hud = canvas->gameObject()->AddComponent<GameplayHud>();
  Hud h = BuildHud(canvas->transform(), topBar->transform(), c, hud, w.targetArea);
  c->_stageDisplay = h.name;
  c->_faceTemplate = h.reference;
  c->_debugDisplay = h.debug;
  Ref<GameplayController> ref(c);
  h.settings->onClick.Add([ref] {
    if (ref) ref->OpenSetting();
  });
  // Ignored once the result is reached: from then on leaving goes through the card's buttons,
  // whose shared lock this button does not have.
  h.replay->onClick.Add([ref] {
    if (ref && ref->state() != GameplayController::State::Result) ref->OnReplay();
  });

  Canvas* startCanvas = DefaultControls::CreateCanvas("StartCanvas", 10);
  HomeControl* home = BuildStartOverlay(startCanvas->transform());
  c->_homeControl = home;
  // The link from the overlay to play: when the count-down is over, exitHome starts the stage.
  home->exitHome.Add([ref] {
    if (ref) ref->StartGame();
  });

  Canvas* resultCanvas = DefaultControls::CreateCanvas("ResultCanvas", 20);
  ResultParts result = BuildResult(resultCanvas->transform(), c);
  Canvas* captureCanvas = DefaultControls::CreateCanvas("CaptureCanvas", 25);
  BuildCapture(captureCanvas->transform(), c);

  // What each result shows, in time.
  auto* winShow = controllerGo->AddComponent<CallbackSequence>();
  // Two separate sequences, as the panel step differs by outcome; the steps they have in common
  // are added in the loop below.
  auto* loseShow = controllerGo->AddComponent<CallbackSequence>();
  Ref<ResultPanel> panel(result.panel);
  Ref<Text> likes(result.likes);
  winShow->Add("Panel", 0.3f).callback.Add([panel] {
    if (panel) panel->Show(true);
  });
  loseShow->Add("Panel", 0.3f).callback.Add([panel] {
    if (panel) panel->Show(false);
    game_shell::PlaySfx("Lose");
  });
  // Adds the same last steps to both, after their own panel step. The panel must come first: it
  // activates the overlay and the outcome's group, which the likes test below looks at.
  for (CallbackSequence* seq : {winShow, loseShow}) {
    seq->Add("Capture", 0.55f).callback.Add([ref] {
      if (ref) ref->CaptureFace();
    });
    seq->Add("Counters", 0.f).callback.Add([ref, likes] {
      if (!ref) return;
      ref->IncreaseProgress();
      // The likes text belongs to the win group, so after a loss it is inactive in the hierarchy
      // and the likes do not count up.
      if (likes && likes->gameObject()->activeInHierarchy()) ref->IncreaseLike(likes.get());
      ref->ShowNativeAd();
    });
  }
  Ref<CallbackSequence> win(winShow), lose(loseShow);
  // The controller raises one of the two events at the result, and that plays the matching
  // sequence.
  c->onWin.Add([win] {
    if (win) win->Play();
  });
  c->onLose.Add([lose] {
    if (lose) lose->Play();
  });
  return c;
}

void RegisterGameplayScreens() {
  engine::Layers::SetName(Const::FACE_LAYER, "Face");
  // Registers the builder and not a finished screen, so each run of it makes a fresh set of
  // objects with fresh counters.
  ScreenManager::Register(GameplayController::SCENE_NAME, [] { return BuildGameplayScreen(); });
  // Set only while it is empty: a handler installed earlier stays, and registering twice does not
  // replace it.
  if (!AdsUtils::showMessagePopup)
    AdsUtils::showMessagePopup = [](const std::string& m) { game_shell::ShowOkPopup(m); };
}

}  // namespace game
