/*
 * Builds a demonstration screen for the debug switch entirely in code. Register hands Build to the
 * screen manager, and Build lays out the controls, attaches the switch components and connects two
 * buttons to the controller on the canvas. One button flips the switch and reloads the screen,
 * while the other throws an exception after Start has initialized ErrorLogger.
 */
#include "analytics/diagnostics/DebugSwitchExampleController.h"

#include <fmt/format.h>

#include <stdexcept>

#include "analytics/Configure.h"
#include "analytics/Console.h"
#include "analytics/diagnostics/DebugManager.h"
#include "analytics/diagnostics/DebugModeToggle.h"
#include "analytics/diagnostics/DebugSwitchActive.h"
#include "analytics/diagnostics/ErrorLogger.h"
#include "analytics/diagnostics/ToastMessage.h"
#include "engine/ui/DefaultControls.h"

namespace Brevant::Utils {
namespace {

using FirebaseManagerNS::AddConfigured;

DebugSwitchExampleController* Build() {
  using engine::DefaultControls;
  engine::Canvas* canvas = DefaultControls::CreateCanvas("Canvas");
  engine::Transform* root = canvas->gameObject()->transform();
  const engine::Color ink = engine::Color::FromRGBA8(240, 240, 245);
  DefaultControls::CreatePanel(root, "Background", engine::Color::FromRGBA8(30, 34, 48));
  DefaultControls::CreateText(root, "Title", "Debug switch example", 64, ink, {1000, 120}, {0, 760});
  // This text is fixed when the screen is built, which is why ToggleDebugMode loads the screen
  // again.
  DefaultControls::CreateText(
      root, "State",
      fmt::format("Debug mode: {}", Brevant::FirebaseManagerNS::BoolText(DebugManager::DebugModeActive())),
      44, ink, {1000, 80}, {0, 620});

  engine::Button* toggleButton =
      DefaultControls::CreateButton(root, "ToggleDebugModeButton", "Toggle debug mode", {640, 130}, {0, 380});
  engine::Button* throwButton =
      DefaultControls::CreateButton(root, "ThrowExceptionButton", "Throw exception", {640, 130}, {0, 200});

  // A toggle bound to the switch itself.
  engine::Toggle* toggle =
      DefaultControls::CreateToggle(root, "DebugModeToggle", "Debug mode", {640, 100}, {0, 20});
  // uiType has to be Toggle before the component's Start runs, since the default would search this
  // object for a button instead.
  AddConfigured<DebugModeToggle>(
      toggle->gameObject(), [](DebugModeToggle& t) { t.uiType = DebugModeToggle::InteractType::Toggle; });

  // Shown only in debug mode, following the switch; and only in development builds.
  engine::Image* debugPanel = DefaultControls::CreateImage(
      root, "DebugOnlyPanel", engine::Color::FromRGBA8(60, 140, 80), {800, 160}, {0, -220});
  // The label is a child of the panel, so hiding the panel hides it as well.
  DefaultControls::CreateText(debugPanel->gameObject()->transform(), "Label", "Visible in debug mode", 40,
                              ink, {780, 140});
  // Awake reads both fields, so they must be set before it runs. With the switch off the panel
  // starts hidden, and the subscription shows it again once the switch turns on in a development
  // build.
  AddConfigured<DebugSwitchActive>(debugPanel->gameObject(), [](DebugSwitchActive& s) {
    s.mode = DebugSwitchActive::Modes::ShowOnlyInDebugMode;
    s.listenToDebugModeChange = true;
  });
  engine::Text* devLabel =
      DefaultControls::CreateText(root, "DevBuildLabel", "Development build", 40, ink, {800, 80}, {0, -420});
  // No listening is needed here: the result depends only on the build type, which the switch does
  // not affect.
  AddConfigured<DebugSwitchActive>(devLabel->gameObject(), [](DebugSwitchActive& s) {
    s.mode = DebugSwitchActive::Modes::ShowInDebugBuild;
  });

  auto* controller = canvas->gameObject()->AddComponent<DebugSwitchExampleController>();
  // The buttons reach the controller through a Ref, so a click does nothing once the controller is
  // gone.
  engine::Ref<DebugSwitchExampleController> self(controller);
  toggleButton->onClick.Add([self] {
    if (auto* c = self.get()) c->ToggleDebugMode();
  });
  throwButton->onClick.Add([self] {
    if (auto* c = self.get()) c->TestThrowException();
  });
  return controller;
}

}  // namespace

void DebugSwitchExampleController::Register() {
  // Build runs when the screen is loaded, not at registration, so each load reads the switch as it
  // is at that moment.
  engine::ScreenManager::Register(DEBUGSWITCHEXAMPLE_SCENE_NAME, [] { return Build(); });
}

void DebugSwitchExampleController::Start() { ErrorLogger::Initialize(); }

void DebugSwitchExampleController::ToggleDebugMode() {
  // The switch is written first because the toast and the rebuilt screen both read it back.
  // Starting from off, listeners are notified with true, the toast reports the on state, and the
  // reload then creates the state text from the same value.
  DebugManager::SetDebugModeActive(!DebugManager::DebugModeActive());
  ToastMessage::ShowMessage(fmt::format("DebugModeActive: {0}", Brevant::FirebaseManagerNS::BoolText(
                                                                    DebugManager::DebugModeActive())),
                            5);
  engine::ScreenManager::Load(DEBUGSWITCHEXAMPLE_SCENE_NAME);
}

// Nothing in this file catches the exception, so it leaves through the button's click listener.
void DebugSwitchExampleController::TestThrowException() { throw std::runtime_error("Test"); }

}  // namespace Brevant::Utils
