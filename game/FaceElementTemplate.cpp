// Layout of a face-list element: the card (its button), the face picture with its twelve part slots, the
// face name, a row of three difficulty marks (won / not yet won), the ad badge, the new tag and the hot
// ribbon. The four styling hooks swap the card art and the name colour.
#include "engine/resources/Templates.h"
#include "engine/ui/DefaultControls.h"
#include "game/Const.h"
#include "game/FaceElement.h"
#include "game/PreloadSelectFaceElement.h"
#include "game/SelectionUI.h"
#include "game/User.h"
#include "shell/ButtonAudio.h"
#include "shell/ShellUI.h"

namespace game {
using shell::ButtonAudio;

namespace {
using engine::Vector2;
namespace ui = shell::ui;

constexpr float PICTURE_Y = 52.f;
constexpr float NAME_Y = -140.f;
constexpr float MARKS_Y = -206.f;
constexpr float MARK_SPACING = 96.f;
constexpr const char* MARK_NAMES[3] = {"Easy", "Medium", "Hard"};

engine::Image* Decoration(engine::Transform* parent, const std::string& name, const std::string& sprite,
                          Vector2 size, Vector2 position) {
  engine::Image* img = ui::SpriteImage(parent, name, sprite, size, position);
  img->raycastTarget = false;
  return img;
}

engine::GameObject* BuildElement() {
  const Vector2 card = selection_ui::CARD_SIZE;
  engine::GameObject* go = engine::GameObject::CreateUI(PreloadSelectFaceElement::ELEMENT_TEMPLATE_NAME);
  auto* rt = engine::RectTransform::Of(go);
  rt->SetSizeDelta(card);
  auto* cardImg = go->AddComponent<engine::Image>();
  cardImg->sprite = ui::Sprite("UI/FaceList/Card");
  auto* button = go->AddComponent<engine::Button>();
  button->colors.pressedColor = engine::Color::FromRGBA8(225, 225, 225);
  go->AddComponent<ButtonAudio>();
  auto* element = go->AddComponent<FaceElement>();
  engine::Transform* t = go->transform();

  engine::Image* ribbon =
      Decoration(t, "HotRibbon", "UI/FaceList/HotRibbon", {150, 150}, {-card.x / 2 + 69, card.y / 2 - 69});
  ribbon->gameObject()->SetActive(false);

  // The picture: the blank face fitted in a square, the part slots over it (slot 0 at the back).
  BuildFace* picture = BuildFace::Create(t, {selection_ui::CARD_PICTURE, selection_ui::CARD_PICTURE},
                                         {0, PICTURE_Y}, "Picture");
  element->_buildFace = picture;

  engine::Text* name = ui::Label(t, "Name", "", 42, engine::Color::black(), {card.x - 40, 64}, {0, NAME_Y},
                                 engine::TextAnchor::MiddleCenter, true);
  name->wrap = false;
  element->_textMode.emplace_back(name);

  for (int j = 0; j < 3; ++j) {
    const Vector2 at{(float(j) - 1.f) * MARK_SPACING, MARKS_Y};
    const std::string which = MARK_NAMES[j];
    engine::Image* won = Decoration(t, "Won" + which, "UI/FaceList/Won_" + which, {72, 72}, at);
    engine::Image* notWon = Decoration(t, "NotWon" + which, "UI/FaceList/NotWon_" + which, {72, 72}, at);
    element->_passMode[size_t(j)] = won->gameObject();
    element->_lockMode[size_t(j)] = notWon->gameObject();
  }

  // Challenge faces have no difficulty: one trophy instead of the three marks, bright once cleared.
  engine::Image* trophy = Decoration(t, "ChallengeMark", "UI/Icons/Challenge", {80, 80}, {0, MARKS_Y});
  trophy->gameObject()->SetActive(false);

  engine::Image* ad =
      Decoration(t, "AdBadge", "UI/FaceList/AdBadge", {120, 84}, {card.x / 2 - 78, card.y / 2 - 62});
  ad->gameObject()->SetActive(false);
  element->_adIcon = ad;
  engine::Image* newTag =
      Decoration(t, "NewTag", "UI/FaceList/NewTag", {150, 64}, {-card.x / 2 + 95, card.y / 2 - 48});
  newTag->gameObject()->SetActive(false);
  element->_newTag = newTag->gameObject();

  // Styling: the card art, the hot ribbon and the name colour of each kind of face.
  engine::Ref<FaceElement> self(element);
  engine::Ref<engine::Image> cardRef(cardImg), ribbonRef(ribbon);
  engine::Ref<engine::Image> trophyRef(trophy);
  auto style = [self, cardRef, ribbonRef, trophyRef](const char* cardSprite, bool hot, const char* color,
                                                     bool challenge) {
    return [=] {
      FaceElement* e = self.get();
      if (!e) return;
      if (engine::Image* c = cardRef.get()) c->sprite = ui::Sprite(cardSprite);
      if (engine::Image* r = ribbonRef.get()) r->gameObject()->SetActive(hot);
      e->SetTextModeColor(color);
      if (engine::Image* tr = trophyRef.get()) {
        tr->gameObject()->SetActive(challenge);
        const bool cleared = challenge && e->SetDetail() &&
                             User::HasValue(Const::PassFaceKey(e->SetDetail()->faceId, Difficulty::NotSet));
        tr->SetColor(cleared ? engine::Color::white() : engine::Color(0.55f, 0.5f, 0.65f, 0.55f));
      }
      if (challenge)
        for (size_t j = 0; j < 3; ++j) {
          if (engine::GameObject* g = e->_passMode[j].get()) g->SetActive(false);
          if (engine::GameObject* g = e->_lockMode[j].get()) g->SetActive(false);
        }
    };
  };
  element->onSetupNormalFace.Add(style("UI/FaceList/Card", false, selection_ui::TEXT_NORMAL, false));
  element->onSetupHotFace.Add(style("UI/FaceList/Card_Hot", true, selection_ui::TEXT_HOT, false));
  element->onSetupRewardFace.Add(style("UI/FaceList/Card_Reward", false, selection_ui::TEXT_REWARD, false));
  element->onSetupChallengeFace.Add(
      style("UI/FaceList/Card_Challenge", false, selection_ui::TEXT_CHALLENGE, true));

  // The name follows the face the element is set up with.
  auto showName = [self] {
    FaceElement* e = self.get();
    if (!e || !e->SetDetail() || e->_textMode.empty()) return;
    if (engine::Text* label = e->_textMode.front().get()) label->SetText(e->SetDetail()->faceName);
  };
  element->onSetupNormalFace.Add(showName);
  element->onSetupHotFace.Add(showName);
  element->onSetupRewardFace.Add(showName);

  button->onClick.Add([self] {
    if (FaceElement* e = self.get()) e->OnClick();
  });
  return go;
}
}  // namespace

void FaceElement::RegisterTemplate() {
  engine::Templates::Register(PreloadSelectFaceElement::ELEMENT_TEMPLATE_NAME,
                              [](const nlohmann::ordered_json*) { return BuildElement(); });
}

}  // namespace game
