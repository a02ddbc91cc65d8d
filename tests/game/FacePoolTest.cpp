// The element pool and the elements as the face lists use them: one element per id however the preloads
// and the lists interleave, elements lent to a list and returned hidden, set up once and refreshed after a
// win, and ids without a stage asset left out.
#include <gtest/gtest.h>

#include <set>

#include "SelectionTestUtil.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/ChallengeController.h"
#include "game/Const.h"
#include "game/GameDatabase.h"
#include "game/SelectFaceController.h"
#include "game/User.h"

using game::BuildFace;
using game::ChallengeController;
using game::Const;
using game::Difficulty;
using game::FaceDetail;
using game::FaceElement;
using game::GameDatabase;
using game::PreloadSelectFaceElement;
using game::SaveInfo;
using game::SelectFaceController;
using game::SetDetail;
using game::User;

namespace {
// The ids are in number order, where sorting as text would put s_10 before s_2. The same list
// serves as a preload request and as the expected order on screen.
std::vector<std::string> Standard() {
  std::vector<std::string> ids;
  for (int i = 1; i <= 20; ++i) ids.push_back("s_" + std::to_string(i));
  return ids;
}

class FacePoolTest : public ::testing::Test {
 protected:
  // The world is a member, so it exists before this runs. Install comes before the pool is
  // fetched, and a null pool ends the test here, before its body uses the pointer.
  void SetUp() override {
    seltest::Install();
    pool = PreloadSelectFaceElement::Instance();
    ASSERT_NE(pool, nullptr);
  }
  // The result is null when another kind of screen is on top, so call this only while the face
  // list is open.
  SelectFaceController* List() { return dynamic_cast<SelectFaceController*>(engine::ScreenManager::Top()); }
  // The ids the face list's container holds, in child order.
  std::vector<std::string> ContainerIds() {
    // Child objects are named by face id, which lets the order on screen be compared directly with
    // Standard().
    std::vector<std::string> ids;
    engine::RectTransform* c = List()->_faceContainer.get();
    for (int i = 0; i < c->childCount(); ++i) ids.push_back(c->GetChild(i)->gameObject()->name());
    return ids;
  }
  engine::testing::TestWorld w;
  PreloadSelectFaceElement* pool = nullptr;
};
}  // namespace

TEST_F(FacePoolTest, OpeningTheListBeforeThePreloadCreatesTheRestAtOnceAndShowsThePreloadedAsTheyAre) {
  engine::CancellationTokenSource cancel;
  pool->SpawnAsyn(Standard(), cancel.Token());
  w.Step();
  EXPECT_EQ(pool->pool().size(), 1u) << "the first element at once";
  EXPECT_NE(pool->Find("s_20"), nullptr) << "highest number first";
  // One element comes at once and the next two at about 0.1 and 0.2 s, so the pool now holds s_20,
  // s_19 and s_18.
  w.Advance(0.25f);
  ASSERT_EQ(pool->pool().size(), 3u) << "one per 0.1 s of game time";
  FaceElement* s20 = pool->Find("s_20");
  FaceElement* s18 = pool->Find("s_18");
  EXPECT_FALSE(s20->gameObject()->activeSelf()) << "preloaded elements stay hidden";

  seltest::Open(w, "SelectFace");
  // The preload is still alive while the list opens, so the list itself has to create the other 17
  // elements at once.
  cancel.Cancel();  // what the start-up controller's end does
  EXPECT_EQ(pool->pool().size(), 20u);
  EXPECT_EQ(pool->Find("s_20"), s20) << "a preloaded element is only shown";
  EXPECT_EQ(pool->Find("s_18"), s18);
  EXPECT_TRUE(s20->gameObject()->activeInHierarchy());
  // Preloading created s_20 first, so the container's order cannot simply follow the order of
  // creation.
  EXPECT_EQ(ContainerIds(), Standard()) << "number order";
  w.Advance(1.f);
  EXPECT_EQ(pool->pool().size(), 20u) << "the cancelled preload adds nothing";
}

TEST_F(FacePoolTest, ListAndPreloadsRacingGiveEachIdExactlyOneElementAndHideNothingShown) {
  engine::CancellationTokenSource cancel;
  // The two preloads run side by side over separate ids, 20 standard and 10 challenge, which gives
  // the 30 expected below.
  pool->SpawnAsyn(Standard(), cancel.Token());
  pool->SpawnAsyn({"c_1", "c_2", "c_3", "c_4", "c_5", "c_6", "c_7", "c_8", "c_9", "c_10"}, cancel.Token());
  w.Advance(0.5f);
  seltest::Open(w, "SelectFace");
  // At one element per 0.1 s the longer preload needs about 1.9 s, so it reaches ids the list has
  // already created and is showing.
  w.Advance(2.5f);  // the preloads go on over the open list
  seltest::Open(w, "Challenge");
  w.Advance(1.f);
  std::set<std::string> ids;
  // The insertion reports false for an id already in the set, so a second element for the same
  // face fails by name.
  for (auto& e : pool->pool()) EXPECT_TRUE(ids.insert(e->FaceInGame()).second) << e->FaceInGame() << " twice";
  EXPECT_EQ(ids.size(), 30u);
  auto* challenge = dynamic_cast<ChallengeController*>(engine::ScreenManager::Top());
  ASSERT_EQ(challenge->faceElements().size(), 10u);
  // A preload that hid an element after finding it in the pool would also hide one lent to the
  // open list, and fail here.
  for (auto& e : challenge->faceElements())
    EXPECT_TRUE(e->gameObject()->activeInHierarchy()) << e->FaceInGame() << " hidden under the list";
}

TEST_F(FacePoolTest, LeavingTheListReturnsAllTwentyHiddenAndReopeningShowsTheSameObjects) {
  seltest::Open(w, "SelectFace");
  std::vector<FaceElement*> first;
  // Plain pointers are kept because the list goes away with its screen, and comparing addresses
  // later proves that the objects are the same ones.
  for (auto& e : List()->faceElements()) first.push_back(e.get());
  ASSERT_EQ(first.size(), 20u);

  seltest::Open(w, "Challenge");
  // The wait matters: elements still attached to the old screen would be destroyed with it, and
  // checking earlier could miss that.
  w.Step(2);  // the old screen's objects are gone
  for (FaceElement* e : first) {
    // This one is fatal because the following lines use the element.
    ASSERT_FALSE(e->IsDestroyed());
    EXPECT_FALSE(e->gameObject()->activeSelf()) << e->FaceInGame();
    EXPECT_EQ(e->gameObject()->parent(), pool->gameObject()) << e->FaceInGame();
  }

  seltest::Open(w, "SelectFace");
  std::vector<FaceElement*> again;
  for (auto& e : List()->faceElements()) again.push_back(e.get());
  EXPECT_EQ(again, first);
  EXPECT_EQ(ContainerIds(), Standard());
  EXPECT_EQ(pool->pool().size(), 30u) << "20 standard + 10 challenge, none rebuilt";
}

TEST_F(FacePoolTest, WinningAtMediumShowsTheMediumMarkAndThePlayersLayoutNextTime) {
  seltest::Open(w, "SelectFace");
  FaceElement* e = pool->Find("s_3");
  ASSERT_NE(e, nullptr);
  const SetDetail& face = *e->SetDetail();
  BuildFace* picture = e->_buildFace.get();
  const FaceDetail& part = face.details.front();
  engine::Image* slot = picture->_faceDetailDisplay[size_t(part.orderLayer)].get();
  // Read before any layout is saved, this is the position the moved part is compared with at the
  // end.
  const engine::Vector2 designed = engine::RectTransform::Of(slot)->anchoredPosition();

  // What the stage result does on a win at Medium.
  User::SetValue(Const::PassFaceKey(face.faceId, Difficulty::Medium), 1);
  SaveInfo layout;
  // Every part is saved at its designed place, since a picture built from a saved layout shows
  // only the parts it names. The next line then moves a single part.
  for (const FaceDetail& d : face.details) layout.detailSave[d.d_name] = d.pos;
  layout.detailSave[part.d_name] = part.pos + engine::Vector2{0.5f, -0.25f};
  User::StageSaveInfo()[face.faceId] = layout;
  // The win and the layout are stored first, so the refresh finds both.
  pool->UpdateFaceElementFollowUser(face.faceId);

  seltest::Open(w, "Challenge");
  seltest::Open(w, "SelectFace");
  EXPECT_EQ(pool->Find("s_3"), e);
  // The indexes follow the difficulties, with Medium at 1. A win there leaves index 0 unpassed and
  // locked, so marks are kept per difficulty and do not spread downwards.
  EXPECT_FALSE(e->_passMode[0]->activeSelf());
  EXPECT_TRUE(e->_lockMode[0]->activeSelf());
  EXPECT_TRUE(e->_passMode[1]->activeSelf()) << "the Medium mark";
  EXPECT_FALSE(e->_lockMode[1]->activeSelf());
  EXPECT_FALSE(e->_passMode[2]->activeSelf());
  // The moved part sits where the player left it: the offset in world units × 100 × the picture scale.
  const engine::Vector2 moved = engine::RectTransform::Of(slot)->anchoredPosition();
  // The offset (0.5, -0.25) × 100 is (50, -25) before scaling. The scale is worked out from x and
  // then has to explain y: at a scale of 0.3 the part would move by (15, -7.5). The test thus
  // needs no knowledge of the picture's size.
  const float s = (moved.x - designed.x) / 50.f;
  EXPECT_GT(s, 0.f);
  EXPECT_NEAR(moved.y - designed.y, -25.f * s, 1e-3f);
  // Another face was not touched.
  EXPECT_TRUE(pool->Find("s_4")->_lockMode[1]->activeSelf());
}

TEST_F(FacePoolTest, AnIdWithoutAStageAssetIsLeftOutWithAnErrorLine) {
  // The map points the id s_2 at the asset s_99, which does not exist. It is set before the list
  // opens, so the gap is met while the list is being filled.
  GameDatabase::LevelRMCF = {{"s_2", "s_99"}};
  seltest::Open(w, "SelectFace");
  EXPECT_TRUE(w.LogContains("face list: the face 's_2' has no stage asset", engine::LogLevel::Error));
  std::vector<std::string> expected = Standard();
  // Index 1 is s_2, and the other ids keep their order.
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(ContainerIds(), expected);
  EXPECT_EQ(pool->Find("s_2"), nullptr);
  // Pressing the neighbour shows that the list still works after skipping a face.
  ASSERT_TRUE(w.Press("s_3"));
  seltest::Settle(w);
  EXPECT_EQ(engine::ScreenManager::TopName(), "SelectDifficulty");
}

TEST(FaceElement, SetTextModeColorTakesHtmlColoursAndIgnoresTheRest) {
  engine::testing::TestWorld w;
  engine::GameObject* go = engine::GameObject::CreateUI("E");
  auto* e = go->AddComponent<FaceElement>();
  auto* label = engine::GameObject::CreateUI("L", go->transform())->AddComponent<engine::Text>();
  e->_textMode.emplace_back(label);
  // This colour differs from every valid result below, so text that is ignored can be told from
  // text that sets a colour.
  const engine::Color start = engine::Color::FromRGBA8(1, 2, 3);
  // Three digits are doubled, so #0f0 reads as 00, ff, 00, and a fourth pair is the alpha, 0x80 =
  // 128. Five digits, a missing # and empty text leave the colour as it was.
  struct Case {
    const char* text;
    engine::Color expected;
  } cases[] = {
      {"#FF8000", engine::Color::FromRGBA8(255, 128, 0)},
      {"#0f0", engine::Color::FromRGBA8(0, 255, 0)},
      {"#11223380", engine::Color::FromRGBA8(0x11, 0x22, 0x33, 0x80)},
      {"blue", engine::Color::FromRGBA8(0, 0, 255)},
      {"#12345", start},
      {"FF8000", start},
      {"", start},
  };
  for (const Case& c : cases) {
    // The reset keeps the result of one case from passing as the result of the next.
    label->SetColor(start);
    e->SetTextModeColor(c.text);
    EXPECT_EQ(label->color(), c.expected) << c.text;
  }
}
