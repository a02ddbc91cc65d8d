// Layout of the challenge list: the night background, the "Back" button, the title with its subtitle, and
// the scrolling two-column grid of challenge cards between the header and the banner strip.
#include "engine/ui/DefaultControls.h"
#include "game/ChallengeController.h"
#include "game/SelectionScreens.h"
#include "game/SelectionUI.h"
#include "shell/ShellUI.h"

namespace game {
namespace {
namespace ui = shell::ui;
constexpr float LIST_TOP = 640.f;
}  // namespace

engine::Controller* BuildChallengeScreen() {
  engine::Canvas* canvas = ui::ScreenCanvas(ChallengeController::SCENE_NAME, selection_ui::SCREEN_ORDER);
  engine::GameObject* root = canvas->gameObject();
  engine::Transform* rootT = root->transform();
  auto* controller = root->AddComponent<ChallengeController>();
  engine::Ref<ChallengeController> self(controller);

  engine::Image* bg = engine::DefaultControls::CreatePanel(rootT, "Background", engine::Color::white());
  bg->sprite = ui::Sprite("UI/Backgrounds/Challenge");

  engine::Button* back =
      ui::IconButton(rootT, "Back", "UI/Buttons/Button_Round", "UI/Icons/Back", {140, 140}, {-418, 826});
  back->onClick.Add([self] {
    if (auto* c = self.get()) c->Back();
  });
  controller->_titleTxt = ui::Label(rootT, "Title", "Challenge", 72, selection_ui::TITLE_COLOR, {600, 100},
                                    {0, 830}, engine::TextAnchor::MiddleCenter, true);
  ui::Label(rootT, "Subtitle", "Ten faces at top speed", 38, engine::Color::FromRGBA8(222, 206, 255),
            {800, 60}, {0, 720}, engine::TextAnchor::MiddleCenter, false);

  const float bottom = -960.f + selection_ui::BANNER_STRIP;
  engine::ScrollRect* scroll = engine::DefaultControls::CreateScrollView(
      rootT, "ChallengeList", {1080, LIST_TOP - bottom}, selection_ui::CARD_SIZE, selection_ui::GRID_COLUMNS,
      {0, (LIST_TOP + bottom) / 2});
  auto* grid = scroll->content.get()->gameObject()->GetComponent<engine::GridLayoutGroup>();
  grid->spacing = selection_ui::GRID_SPACING;
  grid->paddingTop = 24;
  grid->paddingBottom = 48;
  controller->_faceContainer = scroll->content.get();

  // Built inactive so the controller wakes with its container set; it takes its elements then.
  root->SetActive(true);
  return controller;
}

}  // namespace game
