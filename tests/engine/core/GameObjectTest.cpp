/*
 * Tests the object and component core by stepping a test world frame by frame and checking what
 * ran, and in which order. Most lifecycle tests share one global list, `calls`, to which the
 * components' hooks append; the fixture empties it before a test, and tests clear it again before
 * the step they care about. Other tests follow screens through their load, add and close steps,
 * and check events, the main-thread queue, throwing handlers and transforms. Several requests,
 * such as Destroy or a screen load, show their effect only after Step.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/EventBus.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/Singleton.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"

using namespace engine;

namespace {
std::vector<std::string> calls;

// Appends its tag and the hook's name to `calls`, so one list shows the order across several
// objects.
struct Recorder : Component {
  std::string tag;
  explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
  void Awake() override { calls.push_back(tag + ".Awake"); }
  void OnEnable() override { calls.push_back(tag + ".OnEnable"); }
  void Start() override { calls.push_back(tag + ".Start"); }
  void Update() override { calls.push_back(tag + ".Update"); }
  void LateUpdate() override { calls.push_back(tag + ".LateUpdate"); }
  void OnDisable() override { calls.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { calls.push_back(tag + ".OnDestroy"); }
};

class CoreTest : public ::testing::Test {
 protected:
  // Runs once the new world is built, so whatever the previous test's teardown appended is gone
  // too.
  void SetUp() override { calls.clear(); }
  engine::testing::TestWorld w;
};
}  // namespace

TEST_F(CoreTest, LifecycleOrderAndDeferredDestruction) {
  GameObject* go = GameObject::Create("obj");
  go->AddComponent<Recorder>("a");
  // Awake and OnEnable run inside AddComponent when the object is active; Start waits for the
  // first frame, where it precedes Update.
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  w.Step();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));

  calls.clear();
  // One handle of each kind, plus one converted to the base type and one made from a weak pointer:
  // all must turn null together once the object is gone.
  Ref<GameObject> ref(go);
  Ref<Transform> tref(go->transform());
  Ref<Recorder> cref(go->GetComponent<Recorder>());
  Ref<Component> base(cref);             // converted
  Ref<GameObject> fromWeak(ref.weak());  // from the weak pointer
  EXPECT_EQ(ref.get(), go);
  EXPECT_EQ(base.get(), go->GetComponent<Recorder>());
  EXPECT_EQ(fromWeak.get(), go);
  GameObject::Destroy(go);
  EXPECT_TRUE(ref);  // destruction waits for the end of the frame
  EXPECT_TRUE(calls.empty());
  w.Step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(tref);
  EXPECT_FALSE(cref);
  // Gone: every handle reads null, never the old address.
  for (const void* p : {static_cast<const void*>(ref.get()), static_cast<const void*>(tref.get()),
                        static_cast<const void*>(cref.get()), static_cast<const void*>(base.get()),
                        static_cast<const void*>(fromWeak.get())})
    EXPECT_EQ(p, nullptr);
  // The frame that removes the object gives it no further Update: the two teardown hooks are all
  // it gets, OnDisable first.
  EXPECT_EQ(calls, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
}

TEST_F(CoreTest, InactiveObjectDefersAwakeAndComponentsUpdateInCreationOrder) {
  GameObject* parent = GameObject::Create("parent");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("child", parent->transform());
  // No Awake yet, as the parent is inactive. It comes with SetActive(true) below, and the list is
  // cleared after that so that only the frame's own calls are compared.
  child->AddComponent<Recorder>("c");
  GameObject::Create("other")->AddComponent<Recorder>("o");
  EXPECT_EQ(calls, (std::vector<std::string>{"o.Awake", "o.OnEnable"}));
  parent->SetActive(true);
  calls.clear();
  w.Step();
  // "c" was created first, so it updates first even though it woke later.
  EXPECT_EQ(calls, (std::vector<std::string>{"c.Start", "o.Start", "c.Update", "o.Update", "c.LateUpdate",
                                             "o.LateUpdate"}));
  calls.clear();
  parent->SetActive(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"c.OnDisable"}));
}

// Start comes in the frame after whatever made a component startable (its object or an ancestor switched on,
// a move under an active parent, the component enabled), once; switching things off or destroying them
// starts nothing.
TEST_F(CoreTest, StartFollowsEachWayOfSwitchingAComponentOn) {
  GameObject* hidden = GameObject::Create("hidden");
  hidden->SetActive(false);
  GameObject* shown = GameObject::Create("shown");
  GameObject* moved = GameObject::Create("moved", hidden->transform());
  moved->AddComponent<Recorder>("m");
  GameObject::Create("child", hidden->transform())->AddComponent<Recorder>("h");
  auto* disabled = GameObject::Create("disabled")->AddComponent<Recorder>("d");
  disabled->SetEnabled(false);
  GameObject* doomed = GameObject::Create("doomed", shown->transform());
  w.Step();
  auto starts = [] {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.ends_with(".Start")) out.push_back(c);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(starts(), V{});

  calls.clear();
  GameObject::Destroy(doomed);
  GameObject::Create("off", shown->transform())->SetActive(false);
  // Two frames, here and below, so that a late or repeated Start would show.
  w.Step(2);
  EXPECT_EQ(starts(), V{}) << "only switched off and removed";

  calls.clear();
  moved->transform()->SetParent(shown->transform());
  w.Step(2);
  EXPECT_EQ(starts(), V{"m.Start"}) << "moved under an active parent";

  calls.clear();
  // Only h is still below hidden; m has moved away and had its one Start already.
  hidden->SetActive(true);
  w.Step(2);
  EXPECT_EQ(starts(), V{"h.Start"}) << "its parent switched on";

  calls.clear();
  disabled->SetEnabled(true);
  w.Step(2);
  EXPECT_EQ(starts(), V{"d.Start"}) << "enabled";
}

namespace {
// Update and LateUpdate overridden in the shapes a component class has them: the frame calls each one,
// whatever its access or the base it comes from, and leaves out what only Component has.
struct Tagged : Component {
  std::string tag;
  explicit Tagged(std::string t) : tag(std::move(t)) {}
};
struct UpdateOnly : Tagged {
  using Tagged::Tagged;

 protected:
  void Update() override { calls.push_back(tag + ".Update"); }
};
struct LateOnly : Tagged {
  using Tagged::Tagged;

 private:
  void LateUpdate() override { calls.push_back(tag + ".LateUpdate"); }
};
struct InheritsUpdate : UpdateOnly {
  using UpdateOnly::UpdateOnly;
};
struct AddsLate : UpdateOnly {
  using UpdateOnly::UpdateOnly;
  void LateUpdate() override { calls.push_back(tag + ".LateUpdate"); }
};
struct Neither : Tagged {
  using Tagged::Tagged;
  void Start() override { calls.push_back(tag + ".Start"); }
};
// Makes the hook mask of a component type readable outside the class, so the static_asserts below
// check it at compile time and a wrong mask breaks the build. Neither gives 0, because Start is no
// per-frame hook; AddsLate gives both bits, one for the inherited Update and one for its own
// LateUpdate.
struct HooksProbe : Component {
  static constexpr uint8_t kUpdate = HOOK_UPDATE, kLate = HOOK_LATE_UPDATE;
  template <typename T>
  static constexpr uint8_t Of() {
    return FrameHooksOf<T>();
  }
};
static_assert(HooksProbe::Of<Neither>() == 0);
static_assert(HooksProbe::Of<UpdateOnly>() == HooksProbe::kUpdate);
static_assert(HooksProbe::Of<InheritsUpdate>() == HooksProbe::kUpdate);
static_assert(HooksProbe::Of<LateOnly>() == HooksProbe::kLate);
static_assert(HooksProbe::Of<AddsLate>() == (HooksProbe::kUpdate | HooksProbe::kLate));
static_assert(HooksProbe::Of<Recorder>() == (HooksProbe::kUpdate | HooksProbe::kLate));
}  // namespace

TEST_F(CoreTest, EachPassCallsTheOverridesInCreationOrderWhereverTheyAreDeclared) {
  GameObject* go = GameObject::Create("hooks");
  go->AddComponent<UpdateOnly>("u");
  go->AddComponent<Neither>("n");
  go->AddComponent<LateOnly>("l");
  GameObject::Create("other")->AddComponent<InheritsUpdate>("i");
  // On the first object but created after "i" on the other one, so it must update after "i": the
  // order follows the components, not their objects.
  go->AddComponent<AddsLate>("a");
  w.Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"n.Start", "u.Update", "i.Update", "a.Update", "l.LateUpdate",
                                             "a.LateUpdate"}));
  // Switched off and on again, each is called as before.
  go->SetActive(false);
  // Start does not come again, so "n" is missing from the second list, and the order is still that
  // of creation.
  go->SetActive(true);
  calls.clear();
  w.Step();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"u.Update", "i.Update", "a.Update", "l.LateUpdate", "a.LateUpdate"}));
}

namespace {
// Destroys itself and a victim from Update, and adds a new component while the loop runs.
struct Mutator : Component {
  Ref<GameObject> victim;
  int updates = 0;
  // Destroy leaves the objects in place for now, so this Update runs to its end and can still
  // create the new one.
  void Update() override {
    ++updates;
    GameObject::Destroy(gameObject());
    GameObject::Destroy(victim.get());
    GameObject::Create("spawned")->AddComponent<Recorder>("s");
  }
};
}  // namespace

TEST_F(CoreTest, DestroyingAndCreatingDuringUpdateIsSafe) {
  // Created before the victim so that its Update comes first; the other way round, "v" would
  // already have had its Update.
  auto* m = GameObject::Create("m")->AddComponent<Mutator>();
  GameObject* victim = GameObject::Create("victim");
  victim->AddComponent<Recorder>("v");
  m->victim = Ref<GameObject>(victim);
  Ref<Mutator> mref(m);
  calls.clear();
  w.Step();
  EXPECT_FALSE(mref);
  EXPECT_EQ(w.world().Find("victim"), nullptr);
  // The victim, destroyed before its turn, gets no Update; the spawned component starts next frame.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "v.Update"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "v.OnDestroy"), 1);
  calls.clear();
  w.Step();
  // A single "s" shows that the mutator had one Update and was not called again before it went.
  EXPECT_EQ(calls, (std::vector<std::string>{"s.Start", "s.Update", "s.LateUpdate"}));
}

namespace {
// A screen that notes what the screen manager tells it: the data it was opened with and how often
// each notification came.
struct TestScreen : Controller {
  std::string scene;
  std::any received;
  int hidden = 0, back = 0, shown = 0;
  explicit TestScreen(std::string s) : scene(std::move(s)) {}
  std::string SceneName() const override { return scene; }
  void OnActive(std::any data) override { received = std::move(data); }
  void OnShown() override { ++shown; }
  void OnHidden() override { ++hidden; }
  void OnKeyBack() override { ++back; }
};
ScreenManager::Builder ScreenBuilder(const std::string& name) {
  // Captures a copy of the name, because the manager calls the builder later, when the string
  // passed in may be gone.
  return [name] { return GameObject::Create(name)->AddComponent<TestScreen>(name); };
}
}  // namespace

TEST_F(CoreTest, ScreenLoadReplacesAddStacksCloseHidesLater) {
  for (auto n : {"A", "B", "Popup", "Loading"}) ScreenManager::Register(n, ScreenBuilder(n));
  GameObject* keeper = GameObject::Create("keeper");
  GameObject::DontDestroyOnLoad(keeper);
  GameObject::Create("scenery");

  ScreenManager::Load("A", 7);
  w.Step();
  ASSERT_EQ(ScreenManager::TopName(), "A");
  EXPECT_EQ(std::any_cast<int>(static_cast<TestScreen*>(ScreenManager::Top())->received), 7);
  EXPECT_EQ(w.world().Find("scenery"), nullptr);  // the start-up scene went with the load

  ScreenManager::SetLoadingSceneName("Loading");
  // With a loading screen the change takes three steps: the first shows it while A stays on the
  // stack, the second puts B in A's place, and after the third both the loading screen and A's
  // object are gone.
  ScreenManager::Load("B");
  w.Step();
  EXPECT_EQ(ScreenManager::StackNames(), std::vector<std::string>{"A"});
  EXPECT_NE(w.world().Find("Loading"), nullptr);  // shown while B is built
  w.Step();
  EXPECT_EQ(ScreenManager::StackNames(), std::vector<std::string>{"B"});
  w.Step();
  EXPECT_EQ(w.world().Find("Loading"), nullptr);
  EXPECT_EQ(w.world().Find("A"), nullptr);
  EXPECT_NE(w.world().Find("keeper"), nullptr);  // survives scene loads

  int shownCb = 0, hiddenCb = 0;
  ScreenManager::Add(
      "Popup", {}, [&](Controller*) { ++shownCb; }, [&](Controller*) { ++hiddenCb; });
  w.Step(2);
  EXPECT_EQ(ScreenManager::StackNames(), (std::vector<std::string>{"B", "Popup"}));
  EXPECT_EQ(shownCb, 1);
  auto* popup = static_cast<TestScreen*>(ScreenManager::Top());
  ScreenManager::OnKeyBack();
  EXPECT_EQ(popup->back, 1);  // the back key reaches the top screen only

  ScreenManager::Close();
  w.Step();  // the close starts the hide transition
  EXPECT_EQ(hiddenCb, 0);
  EXPECT_EQ(popup->hidden, 0);
  w.Step();  // the hidden notification comes on a later frame
  EXPECT_EQ(hiddenCb, 1);
  EXPECT_EQ(ScreenManager::TopName(), "B");
  w.Step();
  EXPECT_EQ(w.world().Find("Popup"), nullptr);

  // A load replacing a stacked popup delivers its hidden notification too.
  ScreenManager::Add("Popup", {}, {}, [&](Controller*) { ++hiddenCb; });
  w.Step(2);
  ScreenManager::SetLoadingSceneName("");
  // Nothing closes the popup here: the load itself must clear the stack and call the hidden
  // callback, which takes hiddenCb from 1 to 2. One step is enough this time, as there is no
  // loading screen to show first.
  ScreenManager::Load("A");
  w.Step();
  EXPECT_EQ(hiddenCb, 2);
  EXPECT_EQ(ScreenManager::StackNames(), std::vector<std::string>{"A"});
}

TEST_F(CoreTest, UnknownScreenLogsAndKeepsTheCurrentOne) {
  ScreenManager::Register("A", ScreenBuilder("A"));
  ScreenManager::Load("A");
  w.Step();
  // A name without a builder must cost no more than an error in the log: A stays on top.
  ScreenManager::Add("Nope");
  w.Step();
  EXPECT_EQ(ScreenManager::TopName(), "A");
  EXPECT_TRUE(w.LogContains("no screen named 'Nope'", LogLevel::Error));
}

namespace {
struct Note {
  std::string text;
};
struct Manager : Component {
  int n = 0;
};
}  // namespace

TEST_F(CoreTest, EventBusMostRecentFirstSingletonAndMainThreadQueue) {
  std::vector<std::string> order;
  auto a = EventBus<Note>::Subscribe([&](const Note& n) { order.push_back("first:" + n.text); });
  // Declared before it is assigned, so that the handler can refer to it and remove its own
  // subscription while being called.
  Subscription b;
  b = EventBus<Note>::Subscribe([&](const Note& n) {
    order.push_back("second:" + n.text);
    b.Remove();
  });
  // "x" reaches both handlers, the latest subscriber first, and the removal in the middle must not
  // make the older one miss it; "y" then finds only the older one.
  EventBus<Note>::Trigger({"x"});
  EventBus<Note>::Trigger({"y"});
  EXPECT_EQ(order, (std::vector<std::string>{"second:x", "first:x", "first:y"}));

  Manager* m = Singleton<Manager>::Instance();
  EXPECT_EQ(Singleton<Manager>::Instance(), m);

  int ran = 0;
  std::thread t([&] { MainThread::Post([&] { ++ran; }); });
  // After the join the post has surely happened, so ran is still 0 only because the task waits for
  // the next step. The task then runs within Step, not on the posting thread, so the plain int
  // needs no lock.
  t.join();
  EXPECT_EQ(ran, 0);
  w.Step();
  EXPECT_EQ(ran, 1);
}

namespace {
struct Thrower : Component {
  int updates = 0;
  void Update() override {
    ++updates;
    throw std::runtime_error("boom");
  }
};
}  // namespace

TEST_F(CoreTest, ThrowingHandlerIsLoggedAndFrameGoesOn) {
  auto* t = GameObject::Create("t")->AddComponent<Thrower>();
  GameObject::Create("r")->AddComponent<Recorder>("r");
  calls.clear();
  // The thrower was created first and throws before "r" has its turn. "r" must still get its
  // Update, and the thrower is called again in the second frame.
  w.Step(2);
  EXPECT_EQ(t->updates, 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "r.Update"), 2);
  EXPECT_TRUE(w.LogContains("exception in Update: boom", LogLevel::Error));
}

TEST_F(CoreTest, TransformHierarchyMapsPoints) {
  GameObject* p = GameObject::Create("p");
  p->transform()->localPosition = {1, 2};
  p->transform()->localScale = {2, 2, 1};
  p->transform()->localEulerAngles.z = 90;
  GameObject* c = GameObject::Create("c", p->transform());
  c->transform()->localPosition = {1, 0};
  // From child to world: (1, 0) scaled by 2 is (2, 0), turned by 90 degrees it is (0, 2), and
  // moved by (1, 2) it is (1, 4).
  const Vector3 wp = c->transform()->position();
  EXPECT_NEAR(wp.x, 1, 1e-5);
  EXPECT_NEAR(wp.y, 4, 1e-5);
  // Passing true keeps the world placement: without a parent, the child itself must take over the
  // position and the scale of 2 that came from p.
  c->transform()->SetParent(nullptr, true);
  EXPECT_NEAR(c->transform()->position().y, 4, 1e-5);
  EXPECT_NEAR(c->transform()->lossyScale().x, 2, 1e-5);
  EXPECT_EQ(p->transform()->Find("c"), nullptr);
}
