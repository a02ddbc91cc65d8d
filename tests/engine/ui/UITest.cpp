#include <gtest/gtest.h>

#include <functional>

#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/DefaultControls.h"

using namespace engine;

namespace {
// One pointer event per frame, as the input layer feeds them.
struct Step {
  PointerPhase phase;
  Vector2 pos;
};

class UITest : public ::testing::Test {
 protected:
  void SetUp() override { canvas = DefaultControls::CreateCanvas(); }
  Transform* root() { return canvas->gameObject()->transform(); }
  void Play(const std::vector<Step>& steps, int pointer = -1) {
    for (const Step& s : steps) {
      EventSystem::Feed(pointer, s.pos, s.phase);
      w.Step();
    }
  }
  engine::testing::TestWorld w;  // no render system: the screen is 1080 × 1920, canvas scale 1
  Canvas* canvas = nullptr;
};

// A change made between reads, and what the read gives after it.
template <class T>
struct Change {
  const char* what;
  std::function<void()> apply;
  T expected;
};

// Makes the changes in turn (each builds on those before it) and checks the read after each.
template <class T, class Read>
void ExpectAfterEach(const std::vector<Change<T>>& changes, const Read& read) {
  for (const Change<T>& c : changes) {
    c.apply();
    EXPECT_EQ(read(), c.expected) << c.what;
  }
}

std::vector<std::string> Names(const std::vector<RaycastResult>& hits) {
  std::vector<std::string> out;
  for (auto& h : hits) out.push_back(h.gameObject->name());
  return out;
}
}  // namespace

TEST_F(UITest, RaycastIsTopmostFirstAndSkipsWhatDoesNotBlock) {
  DefaultControls::CreateImage(root(), "Back", Color::white(), {400, 400});
  DefaultControls::CreateImage(root(), "Front", Color::white(), {200, 200});
  // A group that lets taps through, with an image over everything.
  GameObject* overlay = GameObject::CreateUI("Overlay", root());
  overlay->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  DefaultControls::CreateImage(overlay->transform(), "Ghost", Color::white(), {1000, 1000});
  DefaultControls::CreateImage(root(), "Label", Color::white(), {1000, 1000})->raycastTarget = false;
  // A later canvas with a higher sorting order is on top of the first.
  Canvas* popup = DefaultControls::CreateCanvas("Popup", 10);
  DefaultControls::CreateImage(popup->gameObject()->transform(), "Dialog", Color::white(), {100, 100},
                               {150, 0});

  const Vector2 centre{540, 960};
  EXPECT_EQ(Names(EventSystem::RaycastAll(centre)), (std::vector<std::string>{"Front", "Back"}));
  EXPECT_EQ(Names(EventSystem::RaycastAll({690, 960})), (std::vector<std::string>{"Dialog", "Back"}));
  EXPECT_EQ(Names(EventSystem::RaycastAll({540 + 250, 960})), std::vector<std::string>{});
  EXPECT_FALSE(EventSystem::IsPointerOverUI(Vector2{540 + 250, 960}));

  // A turned rectangle is hit where it is drawn, not where its unturned box would be.
  Image* diamond = DefaultControls::CreateImage(root(), "Diamond", Color::white(), {200, 200}, {0, -600});
  diamond->rectTransform()->localEulerAngles.z = 45;
  EXPECT_EQ(Names(EventSystem::RaycastAll({540, 360 + 135})), std::vector<std::string>{"Diamond"});
  EXPECT_EQ(Names(EventSystem::RaycastAll({540 + 95, 360 + 95})), std::vector<std::string>{});

  // The layer mask filters by the object's layer.
  w.world().Find("Front")->SetLayer(8);
  EXPECT_EQ(Names(EventSystem::RaycastAll(centre, Layers::MaskOf(Layers::UI))),
            std::vector<std::string>{"Back"});
  // A group that blocks again, and an inactive object, are back to the usual rules.
  overlay->GetComponent<CanvasGroup>()->blocksRaycasts = true;
  w.world().Find("Back")->SetActive(false);
  EXPECT_EQ(Names(EventSystem::RaycastAll(centre)), (std::vector<std::string>{"Ghost", "Front"}));
}

// The top hit walks the tree backwards and stops at the first graphic: it must name what RaycastAll puts
// first, whatever groups, masks, nesting and canvases are in the way.
TEST_F(UITest, TheTopHitIsWhatRaycastAllPutsFirst) {
  DefaultControls::CreateImage(root(), "Back", Color::white(), {600, 600});
  GameObject* panel = GameObject::CreateUI("Panel", root());
  RectTransform::Of(panel)->SetSizeDelta({300, 300});
  panel->AddComponent<RectMask2D>();
  // Larger than its masked parent: hit only inside the mask.
  Image* wide = DefaultControls::CreateImage(panel->transform(), "Wide", Color::white(), {800, 100});
  DefaultControls::CreateImage(wide->transform(), "WideChild", Color::white(), {50, 50}, {200, 0});
  GameObject* quiet = GameObject::CreateUI("Quiet", root());
  quiet->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  GameObject* loud = GameObject::CreateUI("Loud", quiet->transform());
  auto* again = loud->AddComponent<CanvasGroup>();
  again->ignoreParentGroups = true;
  DefaultControls::CreateImage(loud->transform(), "Reblocked", Color::white(), {100, 100}, {0, 250});
  DefaultControls::CreateImage(quiet->transform(), "Through", Color::white(), {100, 100}, {0, -250});
  Image* off = DefaultControls::CreateImage(root(), "Off", Color::white(), {1000, 1000});
  off->SetEnabled(false);
  Canvas* low = DefaultControls::CreateCanvas("Low", -5);
  DefaultControls::CreateImage(low->gameObject()->transform(), "Under", Color::white(), {1080, 1920});

  // The mask's edges (x 390 to 690) and points just beyond, where the walk may leave the panel out.
  const Vector2 points[] = {{540, 960},         {540 + 200, 960},      {540 + 140, 960},
                            {540, 960 + 250},   {540, 960 - 250},      {540 + 400, 960},
                            {10, 10},           {540 - 140, 960 + 40}, {540 + 150, 960},
                            {540 - 150, 960},   {540 + 150.5f, 960},   {540 + 151.5f, 960},
                            {540 - 151.5f, 960}};
  for (const Vector2 p : points) {
    const auto all = EventSystem::RaycastAll(p);
    const auto top = EventSystem::RaycastTop(p);
    ASSERT_FALSE(all.empty()) << p.x << "," << p.y;  // the low canvas covers the screen
    ASSERT_TRUE(top) << p.x << "," << p.y;
    EXPECT_EQ(top->gameObject, all.front().gameObject) << p.x << "," << p.y << ": " << Names(all)[0];
    EXPECT_EQ(top->sortingOrder, all.front().sortingOrder);
  }
  // Spot checks of what the rules give.
  EXPECT_EQ(EventSystem::RaycastTop({540 + 200, 960})->gameObject->name(), "Back");  // masked away
  EXPECT_EQ(EventSystem::RaycastTop({540 + 140, 960})->gameObject->name(), "Wide");
  EXPECT_EQ(EventSystem::RaycastTop({540, 960 + 250})->gameObject->name(), "Reblocked");
  EXPECT_EQ(EventSystem::RaycastTop({540, 960 - 250})->gameObject->name(), "Back");  // lets taps through
  EXPECT_EQ(EventSystem::RaycastTop({540 + 400, 960})->gameObject->name(), "Under");
}

// Sorting orders are public fields: a change between hit tests (no new canvas, same hierarchy) decides the
// next hit, in both directions, with ties broken by creation.
TEST_F(UITest, ChangedSortingOrderDecidesTheNextHit) {
  DefaultControls::CreateImage(root(), "First", Color::white(), {1080, 1920});
  Canvas* second = DefaultControls::CreateCanvas("Second", 0);
  DefaultControls::CreateImage(second->gameObject()->transform(), "Second", Color::white(), {1080, 1920});
  const auto top = [] { return EventSystem::RaycastTop({540, 960})->gameObject->name(); };
  EXPECT_EQ(top(), "Second") << "a tie: the later canvas is on top";
  const struct {
    int first, second;
    const char* expected;
  } cases[] = {{5, 0, "First"}, {5, 9, "Second"}, {0, 0, "Second"}, {-1, -2, "First"}, {-1, -1, "Second"}};
  for (const auto& c : cases) {
    canvas->sortingOrder = c.first;
    second->sortingOrder = c.second;
    EXPECT_EQ(top(), c.expected) << c.first << " vs " << c.second;
  }
}

TEST_F(UITest, ClickFiresOnReleaseInsideThePressedButton) {
  Button* button = DefaultControls::CreateButton(root(), "Play", "Play", {300, 100});
  Button* other = DefaultControls::CreateButton(root(), "Other", "", {300, 100}, {0, 300});
  int clicks = 0, otherClicks = 0;
  button->onClick.Add([&] { ++clicks; });
  other->onClick.Add([&] { ++otherClicks; });
  const Vector2 in{540, 960}, edge{689, 1009}, out{540, 1100}, otherPos{540, 1260};
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int clicks;
  };
  const std::vector<Case> cases = {
      {"tap", {{PointerPhase::Began, in}, {PointerPhase::Ended, in}}, 1},
      {"held, then released",
       {{PointerPhase::Began, in}, {PointerPhase::Stationary, in}, {PointerPhase::Ended, in}},
       1},
      {"moved within",
       {{PointerPhase::Began, in}, {PointerPhase::Moved, edge}, {PointerPhase::Ended, edge}},
       1},
      {"released outside",
       {{PointerPhase::Began, in}, {PointerPhase::Moved, out}, {PointerPhase::Ended, out}},
       0},
      {"out and back", {{PointerPhase::Began, in}, {PointerPhase::Moved, out}, {PointerPhase::Ended, in}}, 1},
      {"pressed outside",
       {{PointerPhase::Began, out}, {PointerPhase::Moved, in}, {PointerPhase::Ended, in}},
       0},
      {"released over another button", {{PointerPhase::Began, in}, {PointerPhase::Ended, otherPos}}, 0},
      {"cancelled", {{PointerPhase::Began, in}, {PointerPhase::Canceled, in}}, 0},
  };
  for (const Case& c : cases) {
    clicks = otherClicks = 0;
    Play(c.steps);
    EXPECT_EQ(clicks, c.clicks) << c.name;
    EXPECT_EQ(otherClicks, 0) << c.name;
    EXPECT_FALSE(EventSystem::AnyActive()) << c.name;
  }

  // Pressed: tinted, and the only active widget; a second finger presses nothing meanwhile.
  clicks = 0;
  EventSystem::Feed(1, in, PointerPhase::Began);
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(button->targetGraphic->tint(), button->colors.pressedColor);
  Play({{PointerPhase::Began, otherPos}, {PointerPhase::Ended, otherPos}}, 2);
  EXPECT_EQ(otherClicks, 0);
  EventSystem::Feed(1, in, PointerPhase::Ended);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->targetGraphic->tint(), button->colors.normalColor);

  // Not interactable, itself or through a canvas group: no click.
  clicks = 0;
  button->SetInteractable(false);
  Play({{PointerPhase::Began, in}, {PointerPhase::Ended, in}});
  button->SetInteractable(true);
  auto* group = button->gameObject()->AddComponent<CanvasGroup>();
  group->interactable = false;
  Play({{PointerPhase::Began, in}, {PointerPhase::Ended, in}});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(button->targetGraphic->tint(), button->colors.disabledColor);

  // A handler may destroy its own button.
  group->interactable = true;
  button->onClick.Add([&] { GameObject::Destroy(button->gameObject()); });
  Play({{PointerPhase::Began, in},
        {PointerPhase::Ended, in},
        {PointerPhase::Began, in},
        {PointerPhase::Ended, in}});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(w.world().Find("Play"), nullptr);
}

TEST_F(UITest, DragBeyondTenDesignPixelsInAScrollViewCancelsTheClick) {
  ScrollRect* scroll = DefaultControls::CreateScrollView(root(), "List", {800, 600}, {800, 200}, 1);
  Transform* content = scroll->content->gameObject()->transform();
  int clicks = 0;
  for (int i = 0; i < 10; ++i)
    DefaultControls::CreateButton(content, "Item" + std::to_string(i), "", {0, 0})->onClick.Add([&] {
      ++clicks;
    });
  w.Step();
  EXPECT_FLOAT_EQ(scroll->content->rect().height, 2000);  // the grid sized its content
  const Vector2 p{540, 960};
  auto y = [&] { return scroll->content->anchoredPosition().y; };

  Play({{PointerPhase::Began, p},
        {PointerPhase::Moved, p + Vector2{0, 8}},
        {PointerPhase::Ended, p + Vector2{0, 8}}});
  EXPECT_EQ(clicks, 1);  // within the threshold: still a tap, and no scrolling
  EXPECT_FLOAT_EQ(y(), 0);

  std::vector<Step> drag{{PointerPhase::Began, p}};
  for (int i = 1; i <= 6; ++i) drag.push_back({PointerPhase::Moved, p + Vector2{0, 20.f * float(i)}});
  Play(drag);
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(y(), 120);  // the content follows the finger from where it was pressed
  EXPECT_TRUE(scroll->isDragging());
  Play({{PointerPhase::Ended, p + Vector2{0, 120}}});
  EXPECT_EQ(clicks, 1);
  EXPECT_GT(scroll->velocity().y, 0);
  const float released = y();
  w.Advance(0.5f);
  EXPECT_GT(y(), released);  // inertia carries it on
  w.Advance(5.f);
  EXPECT_EQ(scroll->velocity().y, 0);

  // Pulled past the top edge, it springs back.
  scroll->content->SetAnchoredPosition({0, 0});
  Play({{PointerPhase::Began, p}, {PointerPhase::Moved, p - Vector2{0, 400}}});
  EXPECT_LT(y(), 0);
  Play({{PointerPhase::Ended, p - Vector2{0, 400}}});
  w.Advance(1.f);
  EXPECT_NEAR(y(), 0, 0.5f);

  // The wheel moves the content: turned towards the user, the list goes up (shows what is below).
  EventSystem::Feed(-1, p, PointerPhase::Moved);
  const float before = y();
  EventSystem::FeedScroll({0, -2});
  EXPECT_NEAR(y() - before, 2 * scroll->scrollSensitivity, 1e-3);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, AnchoredLayoutFollowsTheScreenSize) {
  Image* panel = DefaultControls::CreatePanel(root(), "Panel", Color::white());
  RectTransform* prt = panel->rectTransform();
  prt->Stretch(40, 100, 40, 200);
  Image* child = DefaultControls::CreateImage(prt, "Child", Color::white(), {200, 100}, {0, 50});
  struct Case {
    int w, h;
    float scale;
    Rect panel, child;  // screen pixels
  };
  for (Case c : {Case{1080, 1920, 1.f, {40, 100, 1000, 1620}, {440, 910, 200, 100}},
                 Case{540, 1200, 0.5f, {20, 50, 500, 1050}, {220, 575, 100, 50}}}) {
    auto screen = RenderSystem::CreateNull(c.w, c.h);
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
    for (auto [rt, expected] : {std::pair{prt, c.panel}, std::pair{child->rectTransform(), c.child}}) {
      const auto k = rt->GetWorldCorners();
      EXPECT_NEAR(k[0].x, expected.x, 1e-3) << c.w << "x" << c.h;
      EXPECT_NEAR(k[0].y, expected.y, 1e-3);
      EXPECT_NEAR(k[2].x, expected.xMax(), 1e-3);
      EXPECT_NEAR(k[2].y, expected.yMax(), 1e-3);
    }
    EXPECT_FLOAT_EQ(prt->rect().height, c.panel.height / c.scale);
    EXPECT_EQ(child->rectTransform()->anchoredPosition(), (Vector2{0, 50}));
  }
  // Moving the local position moves the anchored position along.
  child->rectTransform()->localPosition.x += 30;
  EXPECT_EQ(child->rectTransform()->anchoredPosition(), (Vector2{30, 50}));
}

TEST_F(UITest, ASwitchedOffSubtreeIsLaidOutAgainTheMomentItIsSwitchedOn) {
  Image* panel = DefaultControls::CreatePanel(root(), "Panel", Color::white());
  RectTransform* prt = panel->rectTransform();
  prt->Stretch(40, 100, 40, 200);
  Image* child = DefaultControls::CreateImage(prt, "Child", Color::white(), {200, 100}, {0, 50});
  child->rectTransform()->SetAnchors({0, 0}, {0, 0});  // at the panel's corner, which moves with the screen
  panel->gameObject()->SetActive(false);
  auto screen = RenderSystem::CreateNull(540, 1200);  // the screen changes while the panel is off
  w.Step();
  panel->gameObject()->SetActive(true);
  // Read through the plain transform before any layout pass of the frame: already where the new screen
  // puts it (the child's centre: the panel's corner (20, 50) plus (0, 50) design units at scale 0.5).
  const Vector3 centre = child->gameObject()->transform()->position();
  EXPECT_NEAR(centre.x, 20, 1e-3);
  EXPECT_NEAR(centre.y, 75, 1e-3);
}

TEST_F(UITest, FilledImageDrawsItsShareOfTheWidth) {
  auto render = RenderSystem::CreateHeadless(540, 960);  // canvas scale 0.5: the image is 400 px wide
  DefaultControls::CreatePanel(root(), "Back", Color::black());
  Image* bar = DefaultControls::CreateImage(root(), "Bar", Color::red(), {800, 100});
  bar->type = ImageType::Filled;
  struct Case {
    int origin;
    float amount;
    int first, count;  // red pixels along the middle row
  };
  for (Case c : {Case{0, 0.37f, 70, 148}, {1, 0.37f, 470 - 148, 148}, {0, 1.f, 70, 400}, {0, 0.f, -1, 0}}) {
    bar->fillOrigin = c.origin;
    bar->SetFillAmount(c.amount);
    const PixelBuffer p = render->ReadScreen();
    int first = -1, count = 0;
    for (int x = 0; x < p.width; ++x)
      if (p.GetPixel(x, 480) == Color32{255, 0, 0, 255}) {
        if (first < 0) first = x;
        ++count;
      }
    EXPECT_EQ(count, c.count) << "origin " << c.origin << " amount " << c.amount;
    EXPECT_EQ(first, c.first) << "origin " << c.origin << " amount " << c.amount;
  }

  // With a sprite, the fill shows the matching part of the picture: left half red, right half blue.
  PixelBuffer halves(100, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 100; ++x)
      halves.SetPixel(x, y, x < 50 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255});
  bar->sprite = Sprite::Create(Texture2D::FromPixels(halves, "halves"));
  bar->SetColor(Color::white());
  bar->SetFillAmount(0.5f);
  for (int origin : {0, 1}) {
    bar->fillOrigin = origin;
    const PixelBuffer p = render->ReadScreen();
    int red = 0, blue = 0;
    for (int x = 0; x < p.width; ++x) {
      const Color32 c = p.GetPixel(x, 480);
      red += c.r > 200 && c.b < 50;
      blue += c.b > 200 && c.r < 50;
    }
    EXPECT_NEAR(red, origin == 0 ? 200 : 0, 1) << "origin " << origin;
    EXPECT_NEAR(blue, origin == 1 ? 200 : 0, 1) << "origin " << origin;
  }
}

TEST_F(UITest, TextIsRasterisedOnceWhileUnchanged) {
  auto render = RenderSystem::CreateHeadless(540, 960);
  Text* label = DefaultControls::CreateText(root(), "Label", "Hello", 80, Color::white(), {800, 200});
  auto whiteColumns = [&](int& first, int& last) {
    const PixelBuffer p = render->ReadScreen();
    first = -1, last = -1;
    for (int x = 0; x < p.width; ++x)
      for (int y = 430; y < 530; ++y)
        if (p.GetPixel(x, y).r > 200) {
          if (first < 0) first = x;
          last = x;
          break;
        }
  };
  const int64_t before = TextRasterizations();
  int first = 0, last = 0;
  whiteColumns(first, last);
  EXPECT_GT(first, 70);
  EXPECT_LT(last, 470);
  EXPECT_NEAR((first + last) / 2.0, 270, 4);  // centred
  render->ReadScreen();
  label->SetColor(Color(1, 1, 1, 0.5f));
  render->ReadScreen();
  EXPECT_EQ(TextRasterizations() - before, 1);

  label->SetColor(Color::white());
  label->alignment = TextAnchor::MiddleLeft;
  whiteColumns(first, last);
  EXPECT_NEAR(first, 70, 4);
  label->SetText("Hello again");
  render->ReadScreen();
  EXPECT_EQ(TextRasterizations() - before, 3);
  EXPECT_GT(label->renderedSize().x, 0);
}

TEST_F(UITest, ToggleAndSliderFollowThePointer) {
  Toggle* toggle = DefaultControls::CreateToggle(root(), "Sound", "Sound", {400, 80}, {0, 300});
  Slider* slider = DefaultControls::CreateSlider(root(), "Volume", {600, 60});
  std::vector<bool> toggled;
  std::vector<float> values;
  toggle->onValueChanged.Add([&](bool on) { toggled.push_back(on); });
  slider->onValueChanged.Add([&](float v) { values.push_back(v); });
  w.Step();
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(toggle->graphic->enabled());
  const Vector2 box{540 - 200 + 40, 960 + 300};
  Play({{PointerPhase::Began, box}, {PointerPhase::Ended, box}});
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(toggle->graphic->enabled());
  EXPECT_EQ(toggled, std::vector<bool>{false});

  // The track spans x in [240, 840]; a slider drags at once, without the threshold.
  Play({{PointerPhase::Began, {390, 960}},
        {PointerPhase::Moved, {395, 960}},
        {PointerPhase::Moved, {690, 960}},
        {PointerPhase::Ended, {690, 960}}});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_NEAR(values[0], 0.25f, 1e-4);
  EXPECT_NEAR(values[2], 0.75f, 1e-4);
  EXPECT_NEAR(slider->fillRect->anchorMax().x, 0.75f, 1e-4);
  Play({{PointerPhase::Began, {2000, 960}}, {PointerPhase::Ended, {2000, 960}}});
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4);  // a press off the slider changes nothing
}

TEST(RichText, ColourMarkupParses) {
  struct Case {
    const char* text;
    bool ok;
    Color32 c;
  };
  for (Case c : {Case{"#FF0000", true, {255, 0, 0, 255}},
                 {"#00ff0080", true, {0, 255, 0, 128}},
                 {"#abc", true, {170, 187, 204, 255}},
                 {"yellow", true, {255, 255, 0, 255}},
                 {"#GG0000", false, {}},
                 {"#12345", false, {}},
                 {"chartreuse", false, {}},
                 {"", false, {}}}) {
    Color32 out;
    EXPECT_EQ(ParseHtmlColor(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.c) << c.text;
    }
  }
  EXPECT_TRUE(HasRichTextMarkup("a <color=#FF0000>3</color> b"));
  EXPECT_TRUE(HasRichTextMarkup("<b>bold</b>"));
  EXPECT_FALSE(HasRichTextMarkup("a < b and <colour=red>"));
  EXPECT_FALSE(HasRichTextMarkup("<color=nope>x"));
}

TEST_F(UITest, RichTextDrawsItsRunsInTheirColours) {
  auto render = RenderSystem::CreateHeadless(540, 960);
  DefaultControls::CreatePanel(root(), "Back", Color::black());
  Text* label = DefaultControls::CreateText(root(), "Label", "<color=#FF0000>red</color> <b>white</b>", 80,
                                            Color::white(), {1000, 200});
  auto count = [&](auto pred) {
    const PixelBuffer p = render->ReadScreen();
    int n = 0;
    for (int y = 400; y < 560; ++y)
      for (int x = 0; x < 540; ++x)
        if (pred(p.GetPixel(x, y))) ++n;
    return n;
  };
  auto red = [](Color32 c) { return c.r > 200 && c.g < 60 && c.b < 60; };
  auto white = [](Color32 c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  EXPECT_GT(count(red), 50);
  EXPECT_GT(count(white), 50);
  label->richText = false;  // the tags are then text, drawn in the label's colour
  EXPECT_EQ(count(red), 0);
  EXPECT_GT(count(white), 50);
}

// The frame's layout pass visits only what was marked: a new rect, a rect given a new parent, a new
// screen size. Property setters lay out at once; what no setter touched stays exactly as it is.
TEST_F(UITest, TheFramePassLaysOutNewAndReparentedRectsAndLeavesTheRest) {
  GameObject* left = GameObject::CreateUI("Left", root());
  RectTransform* lrt = RectTransform::Of(left);
  lrt->SetAnchors({0, 0}, {0, 1});
  lrt->SetSizeDelta({200, 0});
  lrt->SetPivot({0, 0.5f});
  w.Step();
  // A new rect anchored to its parent's top right: placed by the next pass, read through the plain
  // transform (no layout on the way).
  GameObject* badge = GameObject::CreateUI("Badge", lrt);
  RectTransform* brt = RectTransform::Of(badge);
  brt->SetAnchors({1, 1}, {1, 1});
  w.Step();
  EXPECT_FALSE(brt->layoutDirty());
  EXPECT_EQ(badge->transform()->position(), (Vector3{200, 1920, 0}));

  // Moved under the root without keeping its world position: its anchors now count from the root.
  badge->transform()->SetParent(root(), false);
  EXPECT_TRUE(brt->layoutDirty());
  w.Step();
  EXPECT_EQ(badge->transform()->position(), (Vector3{1080, 1920, 0}));

  // A parent's setter lays the children out at once.
  lrt->SetSizeDelta({300, 0});
  GameObject* tip = GameObject::CreateUI("Tip", lrt);
  RectTransform::Of(tip)->SetAnchors({1, 0}, {1, 0});
  lrt->SetSizeDelta({400, 0});
  EXPECT_EQ(tip->transform()->position(), (Vector3{400, 0, 0}));

  // A screen change reaches every rect.
  auto screen = RenderSystem::CreateNull(540, 960);
  w.Step();
  EXPECT_EQ(badge->transform()->position(), (Vector3{540, 960, 0}));
  EXPECT_EQ(tip->transform()->position(), (Vector3{200, 0, 0}));
}

TEST_F(UITest, ARectFollowsEveryChangeUpItsChain) {
  // Panel (the whole canvas) > Column (inset 50 / 100) > Cell (its left half): the cell's rectangle is read
  // after each change further up, whichever way the change came.
  Image* panel = DefaultControls::CreatePanel(root(), "Panel", Color::white());
  RectTransform* prt = panel->rectTransform();
  GameObject* column = GameObject::CreateUI("Column", prt);
  RectTransform* colrt = RectTransform::Of(column);
  colrt->Stretch(50, 100, 50, 100);
  RectTransform* cell = RectTransform::Of(GameObject::CreateUI("Cell", colrt));
  cell->SetAnchors({0, 0}, {0.5f, 1});
  cell->SetSizeDelta({0, 0});
  EXPECT_EQ(cell->rect(), Rect(0, 50, 0, -100));  // the canvas is not laid out yet: 100 x 100
  w.Step();
  EXPECT_EQ(cell->rect(), Rect(-245, -860, 490, 1720));
  std::unique_ptr<RenderSystem> screen;
  const std::vector<Change<Rect>> changes = {
      {"panel size",
       [&] {
         prt->SetSizeDelta({-80, 0});
       },
       Rect(-225, -860, 450, 1720)},
      {"column anchors",
       [&] {
         colrt->SetAnchors({0, 0}, {0.5f, 1});
       },
       Rect(-100, -860, 200, 1720)},
      {"panel height", [&] { prt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 1000); },
       Rect(-100, -400, 200, 800)},
      {"own pivot",
       [&] {
         cell->SetPivot({0, 0});
       },
       Rect(0, 0, 200, 800)},
      {"column offset",
       [&] {
         colrt->SetOffsetMax(colrt->offsetMax() + Vector2{100, 0});
       },
       Rect(0, 0, 250, 800)},
      {"column moved under the root", [&] { column->transform()->SetParent(root(), false); },
       Rect(0, 0, 270, 1720)},
      {"square screen",
       [&] {
         screen = RenderSystem::CreateNull(1080, 1080);
         Canvas::ForceUpdateCanvases();
       },
       Rect(0, 0, 270, 880)},
  };
  ExpectAfterEach(changes, [&] { return cell->rect(); });
}

TEST_F(UITest, CornerQueriesFollowDirectWritesAndLeaveARectInPlaceAlone) {
  Image* panel = DefaultControls::CreateImage(root(), "Panel", Color::white(), {400, 400});
  Image* child = DefaultControls::CreateImage(panel->rectTransform(), "Child", Color::white(), {100, 100});
  RectTransform* prt = panel->rectTransform();
  w.Step();
  const auto before = child->rectTransform()->GetWorldCorners();
  const uint64_t version = prt->layoutVersion();
  // Asked again with nothing moved: the same corners, and the parent's layout is not counted as changed.
  EXPECT_EQ(child->rectTransform()->GetWorldCorners(), before);
  EXPECT_EQ(prt->layoutVersion(), version);
  // A direct write to the parent's position is folded in by the next query and moves the child's corners.
  prt->localPosition.x += 30;
  const auto moved = child->rectTransform()->GetWorldCorners();
  EXPECT_EQ(moved[0], before[0] + Vector3(30, 0, 0));
  EXPECT_GT(prt->layoutVersion(), version);
  EXPECT_EQ(prt->anchoredPosition(), (Vector2{30, 0}));
}

TEST_F(UITest, AScrollViewFollowsEveryChangeToItsContent) {
  // A 400 x 400 view over a column of content 1200 high, its top at the view's top.
  GameObject* view = GameObject::CreateUI("View", root());
  RectTransform::Of(view)->SetSizeDelta({400, 400});
  auto* scroll = view->AddComponent<ScrollRect>();
  RectTransform* content = RectTransform::Of(GameObject::CreateUI("Content", view->transform()));
  content->SetAnchors({0, 1}, {1, 1});
  content->SetPivot({0.5f, 1});
  content->SetSizeDelta({0, 1200});
  content->SetAnchoredPosition({0, 0});
  scroll->content = content;
  w.Step();
  EXPECT_EQ(scroll->verticalNormalizedPosition(), 1.f);
  const std::vector<Change<float>> changes = {
      {"setter",
       [&] {
         content->SetAnchoredPosition({0, 400});
       },
       0.5f},
      {"direct write", [&] { content->localPosition.y += 200; }, 0.25f},
      {"new size",
       [&] {
         content->SetSizeDelta({0, 2000});
       },
       0.625f},
      {"direct scale", [&] { content->localScale.y = 0.5f; }, 0.f},
  };
  ExpectAfterEach(changes, [&] { return scroll->verticalNormalizedPosition(); });
}

TEST_F(UITest, ARootCanvasIsDrivenBackAfterDirectWritesAndFollowsItsReference) {
  Image* child = DefaultControls::CreateImage(root(), "Child", Color::white(), {200, 100});
  RectTransform* crt = child->rectTransform();
  w.Step();
  // Direct writes to the root's transform, between passes: the next pass puts the root back.
  root()->localScale = {2, 2, 1};
  root()->localPosition.x += 50;
  w.Step();
  EXPECT_EQ(root()->localScale, (Vector3{1, 1, 1}));
  EXPECT_EQ(crt->GetWorldCorners()[0], (Vector3{440, 910, 0}));
  // A new reference resolution on the same screen is a new scale.
  canvas->referenceResolution = {540, 960};
  w.Step();
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.f);
  EXPECT_EQ(crt->GetWorldCorners()[0], (Vector3{340, 860, 0}));
}

TEST_F(UITest, ControlsFollowTheCanvasGroupsAboveThemThroughAddsMovesAndRemovals) {
  GameObject* panel = GameObject::CreateUI("Panel", root());
  GameObject* other = GameObject::CreateUI("Other", root());
  Button* button = DefaultControls::CreateButton(panel->transform(), "Play", "Play", {0, 0});
  EXPECT_TRUE(button->IsInteractable());

  auto* group = panel->AddComponent<CanvasGroup>();
  group->interactable = false;
  EXPECT_FALSE(button->IsInteractable());  // a group added above, after the control was asked
  group->SetEnabled(false);
  EXPECT_TRUE(button->IsInteractable());
  group->SetEnabled(true);

  button->gameObject()->transform()->SetParent(other->transform(), false);
  EXPECT_TRUE(button->IsInteractable());  // moved out from under the group
  button->gameObject()->transform()->SetParent(panel->transform(), false);
  EXPECT_FALSE(button->IsInteractable());

  // A nearer group that ignores its parents wins; once it is destroyed and freed, the outer one rules again.
  auto* own = button->gameObject()->AddComponent<CanvasGroup>();
  own->ignoreParentGroups = true;
  EXPECT_TRUE(button->IsInteractable());
  GameObject::Destroy(own);
  w.Step();
  EXPECT_FALSE(button->IsInteractable());
  GameObject::Destroy(group);
  w.Step();
  EXPECT_TRUE(button->IsInteractable());
}

TEST_F(UITest, AGridPlacesItsCellsAgainWhateverMovedThem) {
  GameObject* list = GameObject::CreateUI("List", root());
  RectTransform::Of(list)->SetSizeDelta({300, 300});
  auto* grid = list->AddComponent<GridLayoutGroup>();
  grid->cellSize = {100, 50};
  grid->constraintCount = 3;
  grid->centerHorizontally = false;
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 4; ++i)
    cells.push_back(RectTransform::Of(GameObject::CreateUI("Cell", list->transform())));
  w.Step();
  const auto at = [&](int i) { return cells[static_cast<size_t>(i)]->anchoredPosition(); };
  ASSERT_EQ(at(3), (Vector2{50, -75}));  // second row, first column (centre pivots)

  // Each disturbance, between frames: the next pass puts the cells back in their grid.
  const std::vector<std::pair<const char*, std::function<void()>>> disturbances = {
      {"a setter on a cell",
       [&] {
         cells[1]->SetAnchoredPosition({7, 7});
       }},
      {"a direct write of a cell's position", [&] { cells[2]->localPosition.x += 40; }},
      {"a cell's size",
       [&] {
         cells[0]->SetSizeDelta({10, 10});
       }},
  };
  for (const auto& [what, disturb] : disturbances) {
    disturb();
    w.Step();
    EXPECT_EQ(at(0), (Vector2{50, -25})) << what;
    EXPECT_EQ(cells[0]->sizeDelta(), (Vector2{100, 50})) << what;
    EXPECT_EQ(at(1), (Vector2{150, -25})) << what;
    EXPECT_EQ(at(2), (Vector2{250, -25})) << what;
  }
  // The grid's own settings, and cells that come and go.
  grid->cellSize = {50, 50};
  w.Step();
  EXPECT_EQ(at(1), (Vector2{75, -25}));
  GameObject::Destroy(cells[0]->gameObject());
  w.Step();
  EXPECT_EQ(at(1), (Vector2{25, -25}));
  cells[1]->gameObject()->SetActive(false);
  w.Step();
  EXPECT_EQ(at(2), (Vector2{25, -25}));
}
