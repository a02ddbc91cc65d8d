// Layout of the privacy-policy screen: the dimmed start-up screen behind, the panel with its title and
// text, the "PolicyOpen" button (read the policy) and the "PolicyAccept" button.
#include "engine/ui/DefaultControls.h"
#include "shell/PolicyController.h"
#include "shell/ShellScreens.h"
#include "shell/ShellUI.h"

namespace shell {

// Builds the screen's object tree and returns its controller. The address is read once here,
// before the buttons exist, so OpenPolicy uses the value found at build time. Both click handlers
// hold a Ref instead of a raw pointer and test it on each click, so a click that outlives the
// controller does nothing. The two buttons share one width and height: their centres are 392 apart
// and each is 360 wide, which leaves a gap of 32. The root is activated last, after the address
// and both handlers are set.
engine::Controller* BuildPolicyScreen() {
  engine::Canvas* canvas = ui::ScreenCanvas(PolicyController::POLICY_SCENE_NAME, ui::POLICY_ORDER);
  engine::GameObject* root = canvas->gameObject();
  auto* controller = root->AddComponent<PolicyController>();
  controller->urlPolicy = PolicyController::ConfiguredUrl();
  engine::Ref<PolicyController> self(controller);
  engine::Transform* rootT = root->transform();

  ui::DimBackground(rootT, 0.45f);
  engine::Image* panel = ui::SpriteImage(rootT, "Panel", "UI/Popup/Panel", {900, 700}, {0, 40});
  engine::Transform* p = panel->gameObject()->transform();
  ui::Label(p, "Title", "PRIVACY", 64, ui::TITLE_COLOR, {760, 110}, {0, 282},
            engine::TextAnchor::MiddleCenter, true);
  ui::Label(p, "Text",
            "We use your game data to keep your progress and show ads. Please read our privacy policy and "
            "accept it to play.",
            42, ui::BODY_COLOR, {780, 260}, {0, 70}, engine::TextAnchor::MiddleCenter);

  engine::Button* open =
      ui::PillButton(p, "PolicyOpen", "UI/Buttons/Button_Blue", "Read policy", {360, 128}, {-196, -206});
  open->onClick.Add([self] {
    if (auto* c = self.get()) c->OpenPolicy();
  });
  engine::Button* accept =
      ui::PillButton(p, "PolicyAccept", "UI/Buttons/Button_Green", "Accept", {360, 128}, {196, -206});
  accept->onClick.Add([self] {
    if (auto* c = self.get()) c->AcceptPolicy();
  });

  root->SetActive(true);
  return controller;
}

}  // namespace shell
