/*
 * Drives the Twindle component with a TestWorld clock of fixed 0.125 s frames and compares what
 * its targets hold after a known number of frames. A test fills Twindle::Settings with steps, in
 * code or from layout JSON, and adds the component, which builds its tween during creation. It
 * then calls Play or PlayBackwards and steps the world. The first frame after playing starts only
 * shows the start, so n frames carry the tween (n - 1) × 0.125 s forward. Counters, attached once
 * the component exists, record onBegin and onComplete.
 */
#include <gtest/gtest.h>

#include "common/tween/Quaternion.h"
#include "common/tween/Twindle.h"
#include "common/tween/TwindleJson.h"
#include "common/tween/TwindleSteps.h"
#include "common/tween/TwindleStepsUi.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/DefaultControls.h"

using engine::Ease;
using engine::GameObject;
using engine::Vector3;
using namespace Zeltor::Twindle;
using Json = nlohmann::ordered_json;

namespace {

constexpr double kStep = 0.125;  // binary-exact frames: positions land on exact values

// Builds a step, sets its link and, where the class has SetEase, makes it linear. Progress is then
// elapsed time over duration, so a 0 to 1 move lasting 0.5 s stands at 0.5 after 0.25 s; the
// halfway checks depend on this. The requires test is settled at compile time, so a step class
// without SetEase can be built here too.
template <typename S, typename... A>
std::shared_ptr<S> Step(TweenLink link, A&&... args) {
  auto s = std::make_shared<S>(std::forward<A>(args)...);
  s->SetLink(link);
  if constexpr (requires { s->SetEase(Ease::Linear); }) s->SetEase(Ease::Linear);
  return s;
}

// Counts both events of one or more components. The callbacks capture this, so a Counter must keep
// its address after Watch: don't copy it, return it or store it where it can be moved.
struct Counter {
  int begun = 0, completed = 0;
  std::vector<engine::Subscription> subs;
  void Watch(Twindle* t) {
    subs.push_back(t->onBegin.Add([this] { ++begun; }));
    subs.push_back(t->onComplete.Add([this] { ++completed; }));
  }
};

class TwindleTest : public ::testing::Test {
 protected:
  // Must stay the first member: members are initialised in declaration order, so the world exists
  // before the GameObject::Create calls below run.
  engine::testing::TestWorld world{kStep};
  GameObject* host = GameObject::Create("Host");
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  GameObject* d = GameObject::Create("D");

  // A (Appear, 0.5 s) with B (Join, 0.25 s), a 0.5 s pause, then D (Appear, 0.25 s after 0.1 s).
  Twindle::Settings Abcd() {
    // All three targets are placed away from their steps' start values (5 against 0, 9 against 1,
    // -7 against 0), so a start value that was not written shows up in the checks.
    a->transform()->SetPosition({5, 0, 0});
    b->transform()->localScale = {9, 9, 9};
    d->transform()->localPosition = {0, -7, 0};
    Twindle::Settings s;
    s.id = "abcd";
    s.steps.push_back(Step<TransfromDoMoveXTween>(TweenLink::Appear, a->transform(), 0.f, 1.f, 0.5f));
    s.steps.push_back(Step<TransfromDoScaleXTween>(TweenLink::Join, b->transform(), 1.f, 2.f, 0.25f));
    s.steps.push_back(Step<AwaitTween>(TweenLink::Await, 0.5f));
    auto last = Step<TransfromLocalDoMoveYTween>(TweenLink::Appear, d->transform(), 0.f, 3.f, 0.25f);
    // The delay is added after the pause: D begins at 0.5 + 0.5 + 0.1 = 1.1 s and ends at 1.35 s.
    last->SetDelay(0.1f);
    s.steps.push_back(last);
    return s;
  }
  float ax() const { return a->transform()->position().x; }
  float bx() const { return b->transform()->localScale.x; }
  float dy() const { return d->transform()->localPosition.y; }
};

TEST_F(TwindleTest, SequenceJoinsAwaitsAndShowsStartValuesAtBuild) {
  auto* t = host->AddComponent<Twindle>(Abcd());
  Counter c;
  c.Watch(t);
  // Built on creation: every target shows its start value before anything plays.
  EXPECT_EQ(ax(), 0.f);
  EXPECT_EQ(bx(), 1.f);
  EXPECT_EQ(dy(), 0.f);
  // B runs beside A and ends within A's 0.5 s, so it adds nothing to the sum, while the pause and
  // D's delay both count.
  EXPECT_FLOAT_EQ(t->Duration(), 0.5f + 0.5f + 0.1f + 0.25f);
  world.Step(4);
  EXPECT_EQ(ax(), 0.f);  // paused until played

  t->Play();
  world.Step(1);  // the first update shows the start
  world.Step(2);  // 0.25 s: A halfway, B (joined) done
  EXPECT_FLOAT_EQ(ax(), 0.5f);
  EXPECT_FLOAT_EQ(bx(), 2.f);
  world.Step(4);  // 0.75 s: in the pause, D not begun
  EXPECT_FLOAT_EQ(ax(), 1.f);
  EXPECT_EQ(dy(), 0.f);
  EXPECT_EQ(c.completed, 0);
  // Twelve frames since Play, eleven of which move time: 11 × 0.125 = 1.375 s. The frame before
  // stood at 1.25 s, so this is the first one past the end.
  world.Step(5);  // 1.375 s ≥ 1.35 s
  EXPECT_FLOAT_EQ(dy(), 3.f);
  EXPECT_EQ(c.completed, 1);
  EXPECT_TRUE(t->Tween().IsComplete());
  EXPECT_TRUE(t->Tween().IsActive());  // kept for replays
}

// onBegin follows calls to Play, even one that changes nothing because the tween is running, while
// onComplete is raised once for each finished forward run.
TEST_F(TwindleTest, PlayTwiceDoesNotRestartAndPlayAfterCompletionReplays) {
  auto* t = host->AddComponent<Twindle>(Abcd());
  Counter c;
  c.Watch(t);
  t->Play();
  world.Step(3);
  // A stands at 0.5 here, 0.25 s in. After a restart, one more frame could bring it to 0.25 at
  // most, so a greater value later proves that the second Play went on.
  const float before = ax();
  t->Play();  // running: goes on where it is
  EXPECT_EQ(c.begun, 2);
  world.Step(1);
  EXPECT_GT(ax(), before);
  world.Step(20);
  EXPECT_EQ(c.completed, 1);
  t->Play();  // complete: rewinds to the start values and plays again
  // Read before any frame has passed: the rewind happens inside Play and reaches D too, although D
  // comes last in the sequence.
  EXPECT_EQ(ax(), 0.f);
  EXPECT_EQ(dy(), 0.f);
  EXPECT_EQ(c.begun, 3);
  world.Step(20);
  EXPECT_EQ(c.completed, 2);
  EXPECT_FLOAT_EQ(dy(), 3.f);
}

// At time zero there is nothing to play back, so PlayBackwards first jumps to the end and writes
// the end values within the call. The 20 frames that follow cover far more than the 1.35 s needed
// to return.
TEST_F(TwindleTest, PlayBackwardsFromUnplayedJumpsToTheEndAndReturnsToTheStart) {
  auto* t = host->AddComponent<Twindle>(Abcd());
  t->PlayBackwards();
  EXPECT_FLOAT_EQ(ax(), 1.f);
  EXPECT_FLOAT_EQ(bx(), 2.f);
  EXPECT_FLOAT_EQ(dy(), 3.f);
  world.Step(20);
  EXPECT_EQ(ax(), 0.f);
  EXPECT_EQ(bx(), 1.f);
  EXPECT_EQ(dy(), 0.f);
  // Complete means standing at the end. A finished backward run stands at the start, with the
  // whole sequence ahead of the next Play.
  EXPECT_FALSE(t->Tween().IsComplete());
  t->Play();  // forwards again from the start
  world.Step(20);
  EXPECT_FLOAT_EQ(dy(), 3.f);
}

TEST_F(TwindleTest, InstantStepsCompleteInBothDirectionsAndReplay) {
  struct Case {
    const char* why;
    int steps;
  } cases[] = {{"one zero-length step", 1}, {"a sequence of zero-length steps", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    GameObject* target = GameObject::Create("Target");
    GameObject* owner = GameObject::Create("Owner");
    Twindle::Settings s;
    // Each step starts at 0 and step i ends at i + 1, so the last one decides the result: three
    // steps leave the target at 3 forwards and at 0 backwards.
    for (int i = 0; i < c.steps; ++i)
      s.steps.push_back(Step<TransfromDoMoveXTween>(TweenLink::Appear, target->transform(), 0.f,
                                                    static_cast<float>(i + 1), 0.f));
    auto* t = owner->AddComponent<Twindle>(s);
    Counter n;
    n.Watch(t);
    const float end = static_cast<float>(c.steps);
    // completed has to equal the round number, so the backward run between two rounds must not
    // raise onComplete. Several rounds also show that a tween without length can be played again
    // from either end.
    for (int round = 1; round <= 3; ++round) {
      t->Play();
      world.Step(2);
      EXPECT_EQ(n.completed, round) << "forwards, round " << round;
      EXPECT_FLOAT_EQ(target->transform()->position().x, end);
      t->PlayBackwards();
      world.Step(2);
      EXPECT_FALSE(t->Tween().IsPlaying()) << "backwards finishes, round " << round;
      EXPECT_FLOAT_EQ(target->transform()->position().x, 0.f);
    }
  }
}

// hideOnCreate deactivates the component's own object during AddComponent, and Play has to
// activate it again. How often onBegin is raised then depends on playAtTime, since activation or
// the first Start may call for a play of its own.
TEST_F(TwindleTest, HiddenComponentsShowOnPlayAndActivationPlaysAgain) {
  // OnActivate: the activation inside Play() plays first, so onBegin is raised twice for one call.
  Twindle::Settings s = Abcd();
  s.hideOnCreate = true;
  s.playAtTime = Twindle::PlayAtTime::OnActivate;
  auto* t = host->AddComponent<Twindle>(std::move(s));
  Counter c;
  c.Watch(t);
  EXPECT_FALSE(host->activeSelf());
  t->Play();
  EXPECT_TRUE(host->activeSelf());
  EXPECT_EQ(c.begun, 2);

  // AtStart: played by Play(), then once more by its first Start, without restarting.
  GameObject* other = GameObject::Create("Other");
  GameObject* target = GameObject::Create("Target");
  Twindle::Settings s2;
  s2.hideOnCreate = true;
  s2.playAtTime = Twindle::PlayAtTime::AtStart;
  s2.steps.push_back(Step<TransfromDoMoveXTween>(TweenLink::Appear, target->transform(), 0.f, 8.f, 1.f));
  auto* t2 = other->AddComponent<Twindle>(std::move(s2));
  Counter c2;
  c2.Watch(t2);
  EXPECT_FALSE(other->activeSelf());
  t2->Play();
  EXPECT_EQ(c2.begun, 1);
  // The first Start falls within these frames and raises the second onBegin. Three frames are 0.25
  // s of a 1 s move to 8, hence 2; a restart by Start would leave the target behind that.
  world.Step(3);
  EXPECT_EQ(c2.begun, 2);
  EXPECT_FLOAT_EQ(target->transform()->position().x, 2.f);  // 0.25 s in: not restarted by Start
}

// An await only spaces out other steps, so on its own it gives nothing to build. Play still shows
// the object and raises onBegin, but onComplete does not follow, even after more than the 0.5 s of
// the await: don't let other work wait for it on such a component.
TEST_F(TwindleTest, AnAwaitOnlyComponentBuildsNoTween) {
  Twindle::Settings s;
  s.id = "wait";
  s.hideOnCreate = true;
  s.steps.push_back(std::make_shared<AwaitTween>(0.5f));
  auto* t = host->AddComponent<Twindle>(std::move(s));
  Counter c;
  c.Watch(t);
  t->Play();
  EXPECT_TRUE(host->activeSelf());
  EXPECT_EQ(c.begun, 1);
  EXPECT_FALSE(t->Tween().IsActive());
  EXPECT_EQ(t->Duration(), 0.f);
  world.Step(10);
  EXPECT_EQ(c.completed, 0);
  t->Release(true);  // nothing built: nothing released
  // Gives a pending destruction a frame to take effect, so that finding the component afterwards
  // means there was none.
  world.Step();
  EXPECT_EQ(Twindle::FindTweenById("wait"), t);
}

// An id leads to one component, and a later registration takes the entry over. A component going
// away must therefore check that the entry is its own: clearing by id alone would make second
// unfindable as soon as first is destroyed.
TEST_F(TwindleTest, RegistryByIdLastCreatedWinsAndOnlyItsHolderClearsIt) {
  Twindle::Settings s = Abcd();
  auto* first = host->AddComponent<Twindle>(s);
  auto* second = a->AddComponent<Twindle>(s);
  EXPECT_EQ(Twindle::FindTweenById("abcd"), second);
  GameObject::Destroy(first);  // an earlier registration going away leaves the later one's entry
  world.Step();
  EXPECT_EQ(Twindle::FindTweenById("abcd"), second);
  GameObject::Destroy(second);  // the holder going away clears it
  world.Step();
  // Emptied just before the lookup, so the message checked below can only come from that call.
  world.ClearLog();
  EXPECT_EQ(Twindle::FindTweenById("abcd"), nullptr);
  EXPECT_TRUE(world.LogContains("Can't find tween id abcd", engine::LogLevel::Info));

  // The component second pointed to is gone, so the variable gets a new one on another object.
  // Release(false) leaves that object alive, unlike Release(true) further down.
  second = d->AddComponent<Twindle>(s);
  second->Play();
  second->Release(false);  // the component only
  world.Step();
  EXPECT_FALSE(d->IsDestroyed());
  EXPECT_EQ(d->GetComponent<Twindle>(), nullptr);
  EXPECT_EQ(Twindle::FindTweenById("abcd"), nullptr);

  auto* third = b->AddComponent<Twindle>(Abcd());
  third->Release(true);  // the whole object
  world.Step();
  // Looked up by name, because b must not be dereferenced once its object is destroyed.
  EXPECT_EQ(world.world().Find("B"), nullptr);
}

// Target paths are relative to the object given to the parser, here Fly: "Tex" is its child, and
// "../Corner" goes up to Canvas and down again.
TEST_F(TwindleTest, LayoutJsonDeclaresAComponentFoundById) {
  GameObject* canvas = GameObject::Create("Canvas");
  GameObject* fly = GameObject::Create("Fly", canvas->transform());
  GameObject* tex = GameObject::Create("Tex", fly->transform());
  GameObject* corner = GameObject::Create("Corner", canvas->transform());
  corner->transform()->SetPosition({4, 6, 0});
  const Json layout = Json::parse(R"({
    "id": "CaptureTexFly", "playAtTime": "Manual", "hideOnCreate": true,
    "steps": [
      {"type": "TransfromDoScaleTween", "target": "Tex", "start": {"x": 1, "y": 1, "z": 1},
       "end": {"x": 0.5, "y": 0.5, "z": 1}, "duration": 0.5, "ease": "Linear"},
      {"type": "MovetoTarget", "target": "Tex", "end": "../Corner", "duration": 0.5, "link": "Join",
       "ease": "Linear"},
      {"type": "NoSuchStep"},
      {"type": "TransfromDoMoveXTween", "target": "Tex", "end": "far"},
      {"type": "AwaitTween", "duration": 0.25, "link": "Await"}
    ]})");
  // A step that cannot be read costs only itself: the parser logs it with its zero-based index and
  // keeps the others. The fourth entry, whose end is a word instead of a number, is therefore
  // reported as step 3.
  auto* t = fly->AddComponent<Twindle>(ParseTwindleSettings(layout, fly));
  EXPECT_TRUE(world.LogContains("unknown step type 'NoSuchStep'", engine::LogLevel::Error));
  EXPECT_TRUE(world.LogContains("step 3 left out", engine::LogLevel::Error));
  EXPECT_FALSE(fly->activeSelf());
  // Scale and move share the same 0.5 s and the closing await adds 0.25 s; the two rejected steps
  // add nothing.
  EXPECT_FLOAT_EQ(t->Duration(), 0.75f);

  Twindle* found = Twindle::FindTweenById("CaptureTexFly");
  ASSERT_EQ(found, t);
  found->Play();
  world.Step(8);
  EXPECT_FLOAT_EQ(tex->transform()->localScale.x, 0.5f);
  // The move ends at Corner's world position, although Tex and Corner have different parents.
  EXPECT_EQ(tex->transform()->position(), Vector3(4, 6, 0));
}

// Eight joined steps of 0.5 s run at the same time on UI and sprite properties. No ease is set, so
// only the two ends are compared, where the ease makes no difference.
TEST(TwindleUiSteps, EachStepStartsAtItsStartAndEndsAtItsEnd) {
  using engine::Color;
  using engine::Vector2;
  engine::testing::TestWorld world{kStep};
  engine::Canvas* canvas = engine::DefaultControls::CreateCanvas();
  engine::Transform* root = canvas->gameObject()->transform();
  auto* sprite = GameObject::Create("Sprite")->AddComponent<engine::SpriteRenderer>();
  auto* image = engine::DefaultControls::CreateImage(root, "Image", Color::white(), {100, 100});
  auto* panel = engine::DefaultControls::CreateImage(root, "Panel", Color::white(), {100, 100}, {5, 6});
  auto* group = GameObject::CreateUI("Group", root)->AddComponent<engine::CanvasGroup>();
  auto* label = engine::DefaultControls::CreateText(root, "Label", "Hi", 40, Color::white(), {200, 60});
  auto* mover = engine::DefaultControls::CreateImage(root, "Mover", Color::white(), {10, 10}, {-50, -50});
  auto* goal = engine::DefaultControls::CreateImage(root, "Goal", Color::white(), {10, 10}, {300, 400});
  engine::RectTransform* panelRect = panel->rectTransform();
  // 0.8 differs from both the step's start (0) and its end (0.2), so the alpha read later tells
  // which value was applied.
  label->SetColor({1, 1, 1, 0.8f});

  const Color red{1, 0, 0, 1}, clearBlue{0, 0, 1, 0};
  auto colour = std::make_shared<SpriteRendererColorTween>(sprite, red, clearBlue, 0.5f);
  auto fade = std::make_shared<ImageFadeTween>(image, 0.f, 0.5f, 0.5f);
  auto fill = std::make_shared<ImageFillAmountTween>(image, 0.f, 1.f, 0.5f);
  // Both axis steps write to the same anchoredPosition. Each must keep the other's component, or
  // the last one to write would undo the first.
  auto axisX = std::make_shared<RectTransformAnchorPosX>(panelRect, -100.f, 100.f, 0.5f);
  auto axisY = std::make_shared<RectTransformAnchorPosY>(panelRect, -200.f, 200.f, 0.5f);
  auto groupFade = std::make_shared<CanvasGroupFadeTween>(group, 0.f, 1.f, 0.5f);
  auto text = std::make_shared<TextLabelDoAlpha>(label, 0.f, 0.2f, 0.5f);
  // The empty start reference means that the mover sets out from where it is, so building the
  // tween leaves it at (-50, -50).
  auto toGoal =
      std::make_shared<MoveAnchorToTarget>(mover->rectTransform(), TargetRef<engine::RectTransform>(),
                                           TargetRef<engine::RectTransform>(goal->rectTransform()), 0.5f);
  Twindle::Settings s;
  const std::vector<std::shared_ptr<TwindleStep>> all = {colour, fade,      fill, axisX,
                                                         axisY,  groupFade, text, toGoal};
  for (const auto& step : all) {
    step->SetLink(TweenLink::Join);
    s.steps.push_back(step);
  }
  auto* t = canvas->gameObject()->AddComponent<Twindle>(std::move(s));
  EXPECT_EQ(sprite->color(), red);
  EXPECT_EQ(image->color().a, 0.f);
  EXPECT_EQ(image->fillAmount(), 0.f);
  EXPECT_EQ(panelRect->anchoredPosition(), Vector2(-100, -200));  // each axis step wrote its start
  EXPECT_EQ(group->alpha, 0.f);
  EXPECT_FLOAT_EQ(label->color().a, 0.8f);  // its start value is not used
  EXPECT_EQ(mover->rectTransform()->anchoredPosition(), Vector2(-50, -50));

  t->Play();
  world.Step(6);
  EXPECT_EQ(sprite->color(), clearBlue);
  EXPECT_EQ(image->color().a, 0.5f);
  EXPECT_EQ(image->color().r, 1.f);  // a fade keeps the colour
  EXPECT_EQ(image->fillAmount(), 1.f);
  EXPECT_EQ(panelRect->anchoredPosition(), Vector2(100, 200));
  EXPECT_EQ(group->alpha, 1.f);
  EXPECT_FLOAT_EQ(label->color().a, 0.2f);
  EXPECT_EQ(mover->rectTransform()->anchoredPosition(), Vector2(300, 400));

  // The editor's value access reads and writes the same property.
  fill->SetCurrentValue(0.25f);
  EXPECT_EQ(fill->GetCurrentValue(), 0.25f);
  EXPECT_EQ(image->fillAmount(), 0.25f);
  axisX->SetCurrentValue(7.f);
  EXPECT_EQ(panelRect->anchoredPosition(), Vector2(7, 200));
}

TEST(TwindleJsonSteps, EveryStepClassCanBeNamedByALayout) {
  engine::testing::TestWorld world{kStep};
  const std::vector<std::string> names = {"TransfromDoMoveTween",
                                          "TransfromDoMoveXTween",
                                          "TransfromDoMoveYTween",
                                          "TransfromDoMoveZTween",
                                          "TransfromDoLocalMoveTween",
                                          "TransfromDoLocalMoveXTween",
                                          "TransfromLocalDoMoveYTween",
                                          "TransfromDoLocalMoveZTween",
                                          "TransformDORotateTween",
                                          "TransformDORotateQuaternionTween",
                                          "TransformDOLocalRotateTween",
                                          "TransformDOLocalRotateQuaternionTween",
                                          "TransfromDoScaleTween",
                                          "TransfromDoScaleXTween",
                                          "TransfromDoScaleYTween",
                                          "TransfromDoScaleZTween",
                                          "SpriteRendererColorTween",
                                          "SpriteRendererFadeTween",
                                          "RectTransformAnchorPos",
                                          "RectTransformAnchorPosX",
                                          "RectTransformAnchorPosY",
                                          "ImageColorTween",
                                          "ImageFadeTween",
                                          "ImageFillAmountTween",
                                          "CanvasGroupFadeTween",
                                          "MovetoTarget",
                                          "MoveAnchorToTarget",
                                          "TextLabelDoAlpha",
                                          "AwaitTween"};
  // Catches a name dropped from the list by accident, which the loop alone would not notice.
  ASSERT_EQ(names.size(), 29u);
  GameObject* root = GameObject::Create("Root");
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // With string keys in front, nlohmann turns the nested braces into a JSON object. Start, end
    // and target are left out, so a step must parse without them.
    const auto step = ParseTwindleStep(Json{{"type", name}, {"duration", 0.3}, {"link", "Join"}}, root);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->TypeName(), name);
    EXPECT_FLOAT_EQ(step->Duration(), 0.3f);
    EXPECT_EQ(step->Link(), TweenLink::Join);
    if (name != "AwaitTween") {
      EXPECT_FALSE(step->Play().IsActive());  // no target: no tween
    }
  }
  // A rotation can be written as Euler angles or as x, y, z, w, even mixed within one step. The
  // target "." is the root object itself.
  auto quat = ParseTwindleStep(Json::parse(R"({"type": "TransformDOLocalRotateQuaternionTween", "target": ".",
      "start": {"euler": {"x": 0, "y": 0, "z": 90}}, "end": {"x": 0, "y": 0, "z": 0, "w": 1}})"),
                               root);
  // No component and no frame are involved: the step's own Play writes the start rotation.
  quat->Play();
  EXPECT_NEAR(root->transform()->localEulerAngles.z, 90.f, 1e-3);
  // Parsed alone, a step with a value of the wrong kind throws; it is ParseTwindleSettings that
  // turns such a failure into a logged, skipped step.
  EXPECT_THROW(ParseTwindleStep(Json::parse(R"({"type": "ImageFadeTween", "start": "half"})"), root),
               std::runtime_error);
}

// From 350 to 10 the long way is -340 degrees and the short way +20, so the angle runs towards 370
// and is not wrapped on the way: halfway it reads 360. At the end the given value, 10, is written
// instead of 370.
TEST(TwindleRotation, EulerStepsTakeTheShortWayAndQuaternionsRoundTrip) {
  engine::testing::TestWorld world{kStep};
  GameObject* go = GameObject::Create("Spin");
  Twindle::Settings s;
  s.steps.push_back(Step<TransformDOLocalRotateTween>(TweenLink::Appear, go->transform(), Vector3(0, 0, 350),
                                                      Vector3(0, 0, 10), 1.f));
  auto* t = go->AddComponent<Twindle>(std::move(s));
  EXPECT_FLOAT_EQ(go->transform()->localEulerAngles.z, 350.f);
  t->Play();
  world.Step(5);  // halfway: through 360, not back through 180
  EXPECT_NEAR(go->transform()->localEulerAngles.z, 360.f, 1e-3);
  world.Step(5);
  EXPECT_EQ(go->transform()->localEulerAngles.z, 10.f);  // lands exactly on the end value

  for (const Vector3 e : {Vector3(0, 0, 90), Vector3(30, 45, 60), Vector3(350, 10, 200), Vector3(0, 0, 0)}) {
    const Vector3 back = Quaternion::Euler(e).eulerAngles();
    // Measures the angle between the two rotations instead of comparing components, because
    // different Euler angles can describe the same rotation.
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), Quaternion::Euler(e)), 1e-3f)
        << e.x << "," << e.y << "," << e.z;
  }
  const Quaternion half =
      Quaternion::Slerp(Quaternion::Euler({0, 0, 0}), Quaternion::Euler({0, 0, 90}), 0.5f);
  EXPECT_NEAR(half.eulerAngles().z, 45.f, 1e-3);
}

}  // namespace
