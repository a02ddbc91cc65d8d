// Layout of the face list: the background, the logo and the title, the round "Challenge" and "Settings"
// buttons at the top corners, and the scrolling two-column grid of face cards between the header and the
// banner strip, with the hint hand over the first card.
#include "engine/ui/DefaultControls.h"
#include "game/SelectFaceController.h"
#include "game/SelectionScreens.h"
#include "game/SelectionUI.h"
#include "shell/ShellUI.h"

namespace game {
namespace {
using engine::Vector2;
namespace ui = shell::ui;

constexpr float HEADER_BUTTON_X = 418.f;
constexpr float HEADER_BUTTON_Y = 826.f;
constexpr float LIST_TOP = 612.f;  // from the screen's centre, design pixels
}  // namespace

engine::Controller* BuildSelectFaceScreen() {
  engine::Canvas* canvas = ui::ScreenCanvas(SelectFaceController::SCENE_NAME, selection_ui::SCREEN_ORDER);
  engine::GameObject* root = canvas->gameObject();
  engine::Transform* rootT = root->transform();
  auto* controller = root->AddComponent<SelectFaceController>();
  engine::Ref<SelectFaceController> self(controller);

  engine::Image* bg = engine::DefaultControls::CreatePanel(rootT, "Background", engine::Color::white());
  bg->sprite = ui::Sprite("UI/Backgrounds/SelectFace");

  ui::SpriteImage(rootT, "Logo", "UI/Common/Logo", {540, 171}, {0, 832})->raycastTarget = false;
  engine::Text* title = ui::Label(rootT, "Title", "Pick a face to build", 50, selection_ui::SUBTITLE_COLOR,
                                  {640, 72}, {0, 690}, engine::TextAnchor::MiddleCenter, true);
  controller->_titleTxt = title;

  engine::Button* challenge =
      ui::IconButton(rootT, "Challenge", "UI/Buttons/Button_Round_Green", "UI/Icons/Challenge", {140, 140},
                     {-HEADER_BUTTON_X, HEADER_BUTTON_Y});
  challenge->onClick.Add([self] {
    if (auto* c = self.get()) c->OnClickChallenge();
  });
  ui::Label(rootT, "ChallengeLabel", "Challenge", 30, selection_ui::SUBTITLE_COLOR, {200, 44},
            {-HEADER_BUTTON_X, HEADER_BUTTON_Y - 96}, engine::TextAnchor::MiddleCenter, true);

  engine::Button* settings =
      ui::IconButton(rootT, "Settings", "UI/Buttons/Button_Round_Blue", "UI/Icons/Settings", {140, 140},
                     {HEADER_BUTTON_X, HEADER_BUTTON_Y});
  settings->onClick.Add([self] {
    if (auto* c = self.get()) c->OpenSetting();
  });

  // The list fills the screen between the header and the banner strip.
  const float bottom = -960.f + selection_ui::BANNER_STRIP;
  engine::ScrollRect* scroll = engine::DefaultControls::CreateScrollView(
      rootT, "FaceList", {1080, LIST_TOP - bottom}, selection_ui::CARD_SIZE, selection_ui::GRID_COLUMNS,
      {0, (LIST_TOP + bottom) / 2});
  engine::GameObject* content = scroll->content.get()->gameObject();
  auto* grid = content->GetComponent<engine::GridLayoutGroup>();
  grid->spacing = selection_ui::GRID_SPACING;
  grid->paddingTop = 24;
  grid->paddingBottom = 48;
  controller->_faceContainer = scroll->content.get();

  // The hint hand points at the first card and scrolls with it (it is not a grid cell).
  engine::GameObject* hand = engine::GameObject::CreateUI("HintHand", scroll->viewport.get());
  engine::RectTransform::Of(hand)->SetSizeDelta({130, 162});
  auto* follow = hand->AddComponent<selection_ui::FollowTarget>();
  follow->offset = {118, -16};  // the fingertip on the cheek, clear of the name
  follow->target = [self]() -> engine::GameObject* {
    auto* c = self.get();
    if (!c || c->faceElements().empty()) return nullptr;
    FaceElement* first = c->faceElements().front().get();
    return first ? first->gameObject() : nullptr;
  };
  engine::Image* handImg = ui::SpriteImage(hand->transform(), "Hand", "UI/Common/HintHand", {130, 162});
  handImg->raycastTarget = false;
  handImg->gameObject()->AddComponent<selection_ui::HandBob>();
  hand->SetActive(false);
  controller->_handTutorial = hand;

  root->SetActive(true);
  return controller;
}

}  // namespace game
