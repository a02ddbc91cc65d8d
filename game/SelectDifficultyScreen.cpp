// Layout of the difficulty screen: the back button and the title, the chosen face large on a card with its
// name, and the three big "Easy", "Medium" and "Hard" buttons. The bottom of the screen stays empty for
// the medium rectangle. The face and the buttons pop in; when they are in, the hint hand may show.
#include "engine/tween/Tween.h"
#include "engine/ui/DefaultControls.h"
#include "game/SelectDifficultyController.h"
#include "game/SelectionScreens.h"
#include "game/SelectionUI.h"
#include "shell/ShellUI.h"

namespace game {
namespace {
using engine::Vector2;
namespace ui = shell::ui;

constexpr float BUTTON_TOP_Y = -40.f;
constexpr float BUTTON_STEP = 156.f;
constexpr Vector2 BUTTON_SIZE{600, 136};
// The medium rectangle comes up at the bottom centre while this screen is shown: no control under it.
static_assert(BUTTON_TOP_Y - 2 * BUTTON_STEP - BUTTON_SIZE.y / 2 >= -960.f + selection_ui::MREC_AREA.y);

struct Choice {
  const char* name;
  const char* sprite;
  int difficulty;
};
constexpr Choice CHOICES[3] = {
    {"Easy", "UI/Buttons/Button_Green", 1},
    {"Medium", "UI/Buttons/Button_Orange", 2},
    {"Hard", "UI/Buttons/Button_Red", 3},
};

// Scales an object from 0 to 1 after `delay` (an overshooting pop); the tween ends with the object.
engine::Tween PopIn(engine::GameObject* go, float delay, float seconds) {
  engine::Ref<engine::GameObject> ref(go);
  go->transform()->localScale = engine::Vector3(0, 0, 1);
  return engine::Tweens::To<float>([ref] { return ref ? ref->transform()->localScale.x : 1.f; },
                                   [ref](float s) {
                                     if (engine::GameObject* g = ref.get())
                                       g->transform()->localScale = {s, s, 1};
                                   },
                                   1.f, seconds)
      .SetEase(engine::Ease::OutBack)
      .SetDelay(delay)
      .SetLink(go->weak_from_this());
}
}  // namespace

engine::Controller* BuildSelectDifficultyScreen() {
  engine::Canvas* canvas =
      ui::ScreenCanvas(SelectDifficultyController::SCENE_NAME, selection_ui::SCREEN_ORDER);
  engine::GameObject* root = canvas->gameObject();
  engine::Transform* rootT = root->transform();
  auto* controller = root->AddComponent<SelectDifficultyController>();
  engine::Ref<SelectDifficultyController> self(controller);

  engine::Image* bg = engine::DefaultControls::CreatePanel(rootT, "Background", engine::Color::white());
  bg->sprite = ui::Sprite("UI/Backgrounds/SelectDifficulty");

  engine::Button* back =
      ui::IconButton(rootT, "Back", "UI/Buttons/Button_Round", "UI/Icons/Back", {140, 140}, {-418, 826});
  back->onClick.Add([self] {
    if (auto* c = self.get()) c->Back();
  });
  controller->_titleTxt = ui::Label(rootT, "Title", "Choose a level", 60, selection_ui::SUBTITLE_COLOR,
                                    {620, 90}, {0, 826}, engine::TextAnchor::MiddleCenter, true);

  // The face on a card.
  engine::Image* card = ui::SpriteImage(rootT, "FaceCard", "UI/FaceList/Card", {540, 640}, {0, 396});
  card->raycastTarget = false;
  engine::Transform* cardT = card->gameObject()->transform();
  BuildFace* picture = BuildFace::Create(cardT, {420, 420}, {0, 60}, "Picture");
  controller->_facePicture = picture;
  engine::Text* name = ui::Label(cardT, "FaceName", "", 54, engine::Color::FromRGBA8(92, 54, 78), {500, 80},
                                 {0, -228}, engine::TextAnchor::MiddleCenter, true);
  name->wrap = false;
  controller->_faceName = name;

  engine::Sequence entry = engine::Tweens::Sequence();
  entry.Append(PopIn(card->gameObject(), 0.f, 0.35f));
  for (int i = 0; i < 3; ++i) {
    const Choice& c = CHOICES[i];
    engine::Button* b = ui::PillButton(rootT, c.name, c.sprite, c.name, BUTTON_SIZE,
                                       {0, BUTTON_TOP_Y - float(i) * BUTTON_STEP});
    b->GetComponent<engine::Image>()->SetColor(engine::Color::white());
    const int difficulty = c.difficulty;
    b->onClick.Add([self, difficulty] {
      if (auto* ctl = self.get()) ctl->SelectDifficulty(difficulty);
    });
    entry.Insert(0.f, PopIn(b->gameObject(), 0.15f + 0.09f * float(i), 0.32f));
  }

  // The hint hand under the Easy button, pointing up at it.
  engine::GameObject* hand = engine::GameObject::CreateUI("HintHand", rootT);
  // Beside the Easy button's right end, turned to point at it (clear of the Medium button below).
  engine::RectTransform::Of(hand)->SetSizeDelta({140, 175});
  engine::RectTransform::Of(hand)->SetAnchoredPosition({336, BUTTON_TOP_Y - 70});
  hand->transform()->localEulerAngles = engine::Vector3(0, 0, 35);
  engine::Image* handImg = ui::SpriteImage(hand->transform(), "Hand", "UI/Common/HintHand", {140, 175});
  handImg->raycastTarget = false;
  handImg->gameObject()->AddComponent<selection_ui::HandBob>();
  hand->SetActive(false);
  controller->_handTutorial = hand;

  entry.OnComplete([self] {
    if (auto* c = self.get()) c->ShowHandTut();
  });
  entry.SetLink(root->weak_from_this());

  root->SetActive(true);
  return controller;
}

}  // namespace game
