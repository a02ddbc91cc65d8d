// The toolkit's UI pieces driven by synthetic input, as a player would use them. Headless, the screen is
// the 1080 × 1920 design reference, so a control at design offset (x, y) from the centre is tapped at
// (540 + x, 960 + y).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analytics/FirebaseManager.h"
#include "analytics/LogFirebaseEventOnClick.h"
#include "analytics/diagnostics/DebugManager.h"
#include "analytics/diagnostics/DebugModeToggle.h"
#include "analytics/diagnostics/DebugSwitchExampleController.h"
#include "analytics/diagnostics/ErrorDialog.h"
#include "analytics/diagnostics/ErrorLogger.h"
#include "analytics/diagnostics/ToastMessage.h"
#include "engine/app/Application.h"
#include "engine/resources/Templates.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "engine/ui/DefaultControls.h"
#include "tests/support/SandboxTesting.h"

using namespace Brevant::Utils;
using Brevant::FirebaseManagerNS::LogFirebaseEventOnClick;

namespace {
constexpr float CX = 540, CY = 960;

engine::Transform* Canvas() {
  return engine::DefaultControls::CreateCanvas("Canvas")->gameObject()->transform();
}

// Adds a component and sets it up before it awakes: the object is inactive during the add, so
// `configure` runs first and the component wakes with its final fields. The object is left active,
// whatever it was before, and it still owns the returned component.
template <typename T, typename F>
T* AddBefore(engine::GameObject* go, F configure) {
  go->SetActive(false);
  T* c = go->AddComponent<T>();
  configure(*c);
  go->SetActive(true);
  return c;
}
}  // namespace

TEST(ToastUi, ShowsTheMessageAndItsOkButtonClosesIt) {
  engine::testing::TestWorld w;
  // Five seconds is far longer than the few steps of this test, so the toast's disappearance below
  // comes from the tap.
  ToastMessage::ShowMessage("Saved", 5);
  w.Step();
  auto toasts = w.world().FindObjectsOfType<ToastMessage>();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0]->Message(), "Saved");
  EXPECT_TRUE(toasts[0]->button);
  w.Tap(CX + 385, CY - 640);
  // The tap asks for the toast's destruction, and the step carries it out.
  w.Step();
  EXPECT_TRUE(w.world().FindObjectsOfType<ToastMessage>().empty());
}

TEST(ErrorDialogUi, TextCanBeSetAndExtendedAndTheButtonCloses) {
  engine::testing::TestWorld w;
  engine::GameObject* go = engine::Templates::Instantiate(ErrorDialog::TEMPLATE_NAME);
  ASSERT_TRUE(go);
  auto* dialog = go->GetComponent<ErrorDialog>();
  dialog->SetText("Stage s_4 failed to load");
  // AddText appends exactly what it is given, so the caller supplies the line break.
  dialog->AddText("\nretrying");
  EXPECT_EQ(dialog->CurrentText(), "Stage s_4 failed to load\nretrying");
  w.Step();
  EXPECT_TRUE(go->survivesSceneLoads());
  // The Ref can be asked whether its object is gone; the raw pointer must not be used after the
  // tap.
  engine::Ref<engine::GameObject> ref(go);
  w.Tap(CX, CY - 370);
  w.Step();
  EXPECT_TRUE(ref.IsNull());
}

TEST(DebugModeToggleUi, ToggleShowsTheSwitchButtonFlipsItAndF1FlipsItOncePerFrame) {
  engine::testing::TestWorld w;
  // The switch is on before any control exists and the toggle is set to off below, so a control
  // that did not read the switch on starting would show the wrong state.
  DebugManager::SetDebugModeActive(true);
  engine::Transform* root = Canvas();
  engine::Toggle* toggle = engine::DefaultControls::CreateToggle(root, "T", "Debug", {400, 100}, {0, 300});
  // The second argument suppresses the change event, which would otherwise flip or count something
  // before the test begins.
  toggle->SetIsOn(false, false);
  int raised = 0;
  // Attached ahead of the component, so it would catch an event raised while the component copies
  // the switch into the toggle.
  toggle->onValueChanged.Add([&](bool) { ++raised; });
  AddBefore<DebugModeToggle>(toggle->gameObject(),
                             [](DebugModeToggle& t) { t.uiType = DebugModeToggle::InteractType::Toggle; });
  engine::Button* button = engine::DefaultControls::CreateButton(root, "B", "Flip", {400, 100}, {0, -300});
  AddBefore<DebugModeToggle>(button->gameObject(),
                             [](DebugModeToggle& t) { t.uiType = DebugModeToggle::InteractType::Button; });
  w.Step();
  EXPECT_TRUE(toggle->isOn()) << "shown as the switch is";
  EXPECT_EQ(raised, 0) << "without raising its change";
  // The toggle is 400 wide and centred, so it spans -200 to 200 and its box lies near the left
  // end. The tap turns the switch from on to off, and the button tap below turns it on again.
  w.Tap(CX - 150, CY + 300);  // the toggle's box
  EXPECT_FALSE(DebugManager::DebugModeActive());
  w.Tap(CX, CY - 300);
  EXPECT_TRUE(DebugManager::DebugModeActive());
  // Both live components hear the key. Two flips would cancel out and leave the switch on, so
  // reading off shows that a single flip was made in this frame.
  w.input().Key(engine::KeyCode::F1);
  EXPECT_FALSE(DebugManager::DebugModeActive()) << "two toggles live, one flip";
  engine::Application::SetDebugBuild(false);
  w.input().Key(engine::KeyCode::F1);
  EXPECT_FALSE(DebugManager::DebugModeActive()) << "the key is for development builds";
}

TEST(LogOnClickUi, ButtonAndToggleLogTheirEvents) {
  engine::testing::TestWorld w;
  ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
  // The service check answers after 0.3 s, and events logged before that would be dropped.
  w.Advance(0.4f);
  engine::Transform* root = Canvas();
  auto* button = engine::DefaultControls::CreateButton(root, "Setting", "Setting", {300, 100}, {0, 300});
  AddBefore<LogFirebaseEventOnClick>(button->gameObject(),
                                     [](LogFirebaseEventOnClick& l) { l.eventName = "Open_Setting"; });
  auto* toggle = engine::DefaultControls::CreateToggle(root, "Sound", "Sound", {400, 100}, {0, -300});
  AddBefore<LogFirebaseEventOnClick>(toggle->gameObject(), [](LogFirebaseEventOnClick& l) {
    l.uiType = LogFirebaseEventOnClick::UIType::Toggle;
    l.eventName = "Sound_On";
    l.eventName_ToggleOff = "Sound_Off";
  });
  auto* plain = engine::GameObject::Create("Plain");
  // An object with neither a button nor a toggle: the component reports the missing part to the
  // console.
  AddBefore<LogFirebaseEventOnClick>(plain, [](LogFirebaseEventOnClick&) {});
  w.Step();
  w.Tap(CX, CY + 300);
  // The toggle starts on, so the first tap logs the off event and the second the on event.
  w.Tap(CX - 150, CY - 300);
  w.Tap(CX - 150, CY - 300);
  EXPECT_EQ(sandbox_testing::EventLines(),
            (std::vector<std::string>{"Open_Setting {}", "Sound_Off {}", "Sound_On {}"}));
  EXPECT_TRUE(w.LogContains("Plain LogFirebaseEventOnClick No button component"));
}

TEST(DebugSwitchExampleUi, FlipsTheSwitchWithAToastReloadsAndFilesTheThrownException) {
  engine::testing::TestWorld w;
  // The screen has to be known by name before it can be loaded.
  DebugSwitchExampleController::Register();
  engine::ScreenManager::Load(DebugSwitchExampleController::DEBUGSWITCHEXAMPLE_SCENE_NAME);
  w.Step(3);
  ASSERT_EQ(engine::ScreenManager::TopName(), "DebugSwitchExample");
  // Find does not return a hidden object, so a null result stands for hidden here.
  EXPECT_FALSE(w.world().Find("DebugOnlyPanel")) << "hidden while the switch is off";
  EXPECT_TRUE(w.world().Find("DevBuildLabel"));
  // Kept as a starting count, so the check below measures just the reload caused by the tap.
  const int loads = engine::ScreenManager::OpenCount("DebugSwitchExample");
  w.Tap(CX, CY + 380);
  w.Step(3);
  EXPECT_TRUE(DebugManager::DebugModeActive());
  EXPECT_EQ(engine::ScreenManager::OpenCount("DebugSwitchExample"), loads + 1) << "the screen reloads";
  auto toasts = w.world().FindObjectsOfType<ToastMessage>();
  ASSERT_EQ(toasts.size(), 1u);
  // The toast is raised before the reload and is still found after it, because toasts survive
  // scene loads.
  EXPECT_EQ(toasts[0]->Message(), "DebugModeActive: True");
  EXPECT_TRUE(w.world().Find("DebugOnlyPanel"));
  // The exception does not escape Tap: it is reported to the console, where the error logger picks
  // it up. This test does not initialize the logger itself, so the filed text also shows that its
  // hook was already attached.
  w.Tap(CX, CY + 200);  // throws inside the click handler
  const auto file = ErrorLogger::LogFilePath(engine::Time::Now());
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Test"), std::string::npos) << "the error logger filed it: " << file;
}
