// The face list, the difficulty screen and the challenge list driven through their buttons: what each
// tap opens and with which data, the reward unlock, the one-time hint hands and what is saved when.
#include <gtest/gtest.h>

#include "SelectionTestUtil.h"
#include "ads/AdsUtils.h"
#include "ads/TavroAdsManager.h"
#include "app/AnalyticsStartup.h"
#include "app/StartupScene.h"
#include "engine/prefs/Prefs.h"
#include "game/ChallengeController.h"
#include "game/Const.h"
#include "game/GameDatabase.h"
#include "game/SelectDifficultyController.h"
#include "game/SelectFaceController.h"
#include "game/User.h"
#include "tests/support/SandboxTesting.h"

using game::ChallengeController;
using game::Const;
using game::Difficulty;
using game::FaceElement;
using game::GameDatabase;
using game::PreloadSelectFaceElement;
using game::SaveInfo;
using game::SelectDifficultyController;
using game::SelectFaceController;
using game::User;
using TavroGames::TavroAdsManager::AdsUtils;

namespace {
// googletest builds a new fixture object for each test and calls SetUp after its members are
// constructed, so every test has its own world and that world exists when Install runs.
class SelectionScreensTest : public ::testing::Test {
 protected:
  void SetUp() override { seltest::Install(); }
  // Scrolls a list up by dragging over it, as a player would, and lets it come to rest.
  void ScrollDown() {
    w.input().Drag({540, 500}, {540, 1200}, 120);  // slowly: little inertia
    w.Advance(1.5f);
  }
  void Tap(const std::string& name) {
    // A failed ASSERT here leaves only Tap, not the test that called it. That is why the tests
    // assert the top screen again before they use its pointer.
    ASSERT_TRUE(w.Press(name)) << name;
    seltest::Settle(w);
  }
  // Whether the progress document written to the settings store holds the key.
  static bool Saved(std::string_view key) {
    // Searches the stored text and not the values in memory, so a key can be known to User and
    // still not be saved. The quotes keep a key from matching inside a longer one, as
    // faceReward_s_1 would inside faceReward_s_10.
    return engine::Prefs::GetString(User::Key).find("\"" + std::string(key) + "\"") != std::string::npos;
  }
  engine::testing::TestWorld w;
};
}  // namespace

TEST_F(SelectionScreensTest, AFaceLeadsToTheDifficultyScreenAndEachButtonStartsItsDifficulty) {
  struct Case {
    const char* button;
    Difficulty difficulty;
  } cases[] = {{"Easy", Difficulty::Easy}, {"Medium", Difficulty::Medium}, {"Hard", Difficulty::Hard}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Each round ends in Gameplay, so the list has to be opened again for the next button.
    seltest::Open(w, "SelectFace");
    Tap("s_2");
    ASSERT_EQ(engine::ScreenManager::TopName(), "SelectDifficulty");
    // The cast gives null for any other screen; the check of the top name before it keeps the
    // lines below from going through a null pointer.
    auto* screen = dynamic_cast<SelectDifficultyController*>(engine::ScreenManager::Top());
    EXPECT_EQ(screen->sceneData().faceInGame, "s_2");
    EXPECT_EQ(screen->sceneData().faceInAsset, GameDatabase::GetRealFace("s_2"));
    Tap(c.button);
    ASSERT_EQ(engine::ScreenManager::TopName(), "Gameplay");
    ASSERT_TRUE(seltest::LastGameplay());
    EXPECT_EQ(seltest::LastGameplay()->faceInGame, "s_2");
    EXPECT_EQ(seltest::LastGameplay()->faceInAsset->faceId, "s_2");
    EXPECT_EQ(seltest::LastGameplay()->difficulty, c.difficulty);
  }
}

TEST_F(SelectionScreensTest, TheLevelOrderDecidesTheAssetASlotShowsAndPlays) {
  // Puts the asset s_9 into the slot s_2. It is set before the list opens, so that the list is
  // built with it.
  GameDatabase::LevelRMCF = {{"s_2", "s_9"}};
  seltest::Open(w, "SelectFace");
  Tap("s_2");
  auto* screen = dynamic_cast<SelectDifficultyController*>(engine::ScreenManager::Top());
  // The two ids part here: faceInGame keeps naming the slot, faceInAsset is what is shown and
  // played.
  EXPECT_EQ(screen->sceneData().faceInGame, "s_2");
  EXPECT_EQ(screen->sceneData().faceInAsset->faceId, "s_9");
  Tap("Hard");
  EXPECT_EQ(seltest::LastGameplay()->faceInAsset->faceId, "s_9");
}

TEST_F(SelectionScreensTest, HintHandsShowOnceAndTheDifficultyFlagIsSavedAtOnce) {
  seltest::Open(w, "SelectFace");
  auto* list = dynamic_cast<SelectFaceController*>(engine::ScreenManager::Top());
  EXPECT_TRUE(list->_handTutorial->activeSelf());
  // Showing the hand sets the flag in memory right away, while the stored document does not have
  // it yet.
  EXPECT_TRUE(User::HasValue(Const::KEY_SELECT_FACE_TUTORIAL));
  EXPECT_FALSE(Saved(Const::KEY_SELECT_FACE_TUTORIAL)) << "the face-list flag waits for the next save";

  Tap("s_1");
  auto* difficulty = dynamic_cast<SelectDifficultyController*>(engine::ScreenManager::Top());
  EXPECT_FALSE(difficulty->_handTutorial->activeSelf()) << "not before the entry animation has ended";
  // Gives the entry animation time to end, which is when the hand appears and its flag is saved.
  w.Advance(1.f);
  EXPECT_TRUE(difficulty->_handTutorial->activeSelf());
  EXPECT_TRUE(Saved(Const::KEY_SELECT_DIFFICULTY_TUTORIAL)) << "saved at once";

  Tap("Back");
  ASSERT_EQ(engine::ScreenManager::TopName(), "SelectFace");
  // Fetched again and not reused, because other screens have been on top since the first pointer
  // was taken.
  list = dynamic_cast<SelectFaceController*>(engine::ScreenManager::Top());
  EXPECT_FALSE(list->_handTutorial->activeSelf());
  Tap("s_1");
  // The same wait as the first time, so a hand that merely came late would still be caught.
  w.Advance(1.f);
  difficulty = dynamic_cast<SelectDifficultyController*>(engine::ScreenManager::Top());
  EXPECT_FALSE(difficulty->_handTutorial->activeSelf());
}

TEST_F(SelectionScreensTest, ARewardFaceUnlockedByItsAdKeepsTheBadgeUntilWonAndNoLongerAsks) {
  const auto s6 = GameDatabase::GetRealFace("s_6");
  ASSERT_TRUE(s6->rewardFace);
  const std::string rewardKey = Const::RewardKey(*s6);
  seltest::Open(w, "SelectFace");
  // The element is taken from PreloadSelectFaceElement and not from the list screen; the test goes
  // on using this pointer after leaving the list and coming back.
  FaceElement* e = PreloadSelectFaceElement::Instance()->Find("s_6");
  EXPECT_TRUE(e->_adIcon->gameObject()->activeSelf());

  // No ad to show: the popup, the face stays locked, the list stays.
  ScrollDown();
  Tap("s_6");
  EXPECT_EQ(engine::ScreenManager::TopName(), "Popup");
  // A request that could not show an ad must not leave the unlock behind.
  EXPECT_FALSE(User::HasValue(rewardKey));
  Tap("OK");
  ASSERT_EQ(engine::ScreenManager::TopName(), "SelectFace");

  // The rewarded request grants the reward: unlocked, saved, on to the difficulty screen.
  AdsUtils::removeRewardAds = true;
  Tap("s_6");
  EXPECT_EQ(engine::ScreenManager::TopName(), "SelectDifficulty");
  EXPECT_EQ(User::GetValue(rewardKey), 1);
  // The unlock is written at once, unlike the face-list hint flag, which waits for the next save.
  EXPECT_TRUE(Saved(rewardKey));

  // Switched off again so that the next tap can get through only by the stored unlock and not by
  // another granted reward.
  AdsUtils::removeRewardAds = false;
  Tap("Back");
  EXPECT_TRUE(e->_adIcon->gameObject()->activeSelf()) << "the badge stays until the face is won";
  ScrollDown();
  Tap("s_6");
  EXPECT_EQ(engine::ScreenManager::TopName(), "SelectDifficulty") << "no ad asked any more";

  // Writes by hand what a win stores, the pass key and a layout entry, so that no round has to be
  // played.
  User::SetValue(Const::PassFaceKey("s_6", Difficulty::Easy), 1);
  User::StageSaveInfo()["s_6"] = SaveInfo{};
  // The element has to be told to read the progress again before its badge is checked.
  PreloadSelectFaceElement::Instance()->UpdateFaceElementFollowUser("s_6");
  EXPECT_FALSE(e->_adIcon->gameObject()->activeSelf());
}

TEST_F(SelectionScreensTest, TheChallengeListPlaysItsFacesAtNotSetAndGoesBack) {
  seltest::Open(w, "SelectFace");
  Tap("Challenge");
  ASSERT_EQ(engine::ScreenManager::TopName(), "Challenge");
  auto* list = dynamic_cast<ChallengeController*>(engine::ScreenManager::Top());
  ASSERT_EQ(list->faceElements().size(), 10u);
  // The order is checked twice, in the controller's list and among the children of the container,
  // which decide what is seen. Index 0 is c_1, index 9 is c_10.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(list->faceElements()[size_t(i)]->FaceInGame(), "c_" + std::to_string(i + 1));
    EXPECT_EQ(list->_faceContainer->GetChild(i)->gameObject()->name(), "c_" + std::to_string(i + 1));
  }
  auto* card = list->faceElements()[0]->GetComponent<engine::Image>();
  ASSERT_TRUE(card->sprite);
  EXPECT_EQ(card->sprite->name(), "Card_Challenge");

  Tap("c_2");
  ASSERT_EQ(engine::ScreenManager::TopName(), "Gameplay");
  EXPECT_EQ(seltest::LastGameplay()->faceInGame, "c_2");
  // The challenge list goes straight to Gameplay without the difficulty screen, so the data keep
  // NotSet, and that word ends up in the pass key.
  EXPECT_EQ(seltest::LastGameplay()->difficulty, Difficulty::NotSet);
  EXPECT_EQ(Const::PassFaceKey(seltest::LastGameplay()->faceInAsset->faceId, Difficulty::NotSet),
            "Pass_c_2_NotSet");

  seltest::Open(w, "Challenge");
  // With this set the reward is granted without an ad, so the locked c_5 opens on the first tap
  // and leaves its unlock key.
  AdsUtils::removeRewardAds = true;
  ScrollDown();
  Tap("c_5");  // a reward face
  EXPECT_EQ(engine::ScreenManager::TopName(), "Gameplay");
  EXPECT_EQ(User::GetValue("faceReward_c_5"), 1);

  seltest::Open(w, "Challenge");
  Tap("Back");
  EXPECT_EQ(engine::ScreenManager::TopName(), "SelectFace");
}

TEST_F(SelectionScreensTest, ADoubleTapOpensTheNextScreenOnce) {
  seltest::Open(w, "SelectFace");
  // Openings are compared with a count taken beforehand, as the counter may already hold earlier
  // ones.
  const int before = engine::ScreenManager::OpenCount("SelectDifficulty");
  auto* list = dynamic_cast<SelectFaceController*>(engine::ScreenManager::Top());
  FaceElement* e = list->faceElements()[0].get();
  // OnClick is called directly because no frame may pass between the two clicks; a tap through the
  // input would run frames and let the first load happen.
  e->OnClick();
  e->OnClick();  // the same frame: the first load has not happened yet
  seltest::Settle(w);
  EXPECT_EQ(engine::ScreenManager::OpenCount("SelectDifficulty"), before + 1);
  auto* difficulty = dynamic_cast<SelectDifficultyController*>(engine::ScreenManager::Top());
  const int games = engine::ScreenManager::OpenCount("Gameplay");
  difficulty->SelectDifficulty(1);
  // The first choice wins: 1 stands for Easy, and the later 3 neither opens a second screen nor
  // changes the difficulty.
  difficulty->SelectDifficulty(3);
  seltest::Settle(w);
  EXPECT_EQ(engine::ScreenManager::OpenCount("Gameplay"), games + 1);
  EXPECT_EQ(seltest::LastGameplay()->difficulty, Difficulty::Easy);
}

// The whole game with its ads manager: a locked reward face is unlocked by watching a real (sandbox)
// rewarded ad, and only the first time.
TEST(SelectionWithAds, ALockedRewardFaceIsUnlockedByWatchingARewardedAdOnce) {
  engine::testing::TestWorld w;
  // Has to come before the startup scene is built, so that the scene starts with these settings.
  // The last line of the test puts them back to empty for the tests that follow in the same
  // process.
  facedrop_app::SetSandboxCommandLine("", "", "--headless");
  facedrop_app::BuildStartupScene();
  using Ads = TavroGames::TavroAdsManager::TavroAdsManager;
  ASSERT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() == "SelectFace"; }, 15.f));
  // Without a loaded ad the tap would lead to the popup, so the test waits until one can be shown.
  ASSERT_TRUE(w.RunUntil([] { return Ads::Instance()->CanShowRewardedAd("201"); }, 20.f)) << "preloaded";
  w.input().Drag({540, 500}, {540, 1200}, 120);
  w.Advance(1.5f);
  ASSERT_TRUE(w.Press("s_6"));
  w.Step(2);
  EXPECT_TRUE(Ads::Instance()->IsShowingRewarded());
  EXPECT_EQ(engine::ScreenManager::TopName(), "SelectFace") << "nothing moves while the ad plays";
  // Nobody closes the ad here: the test lets frames run until it has played out and the reward has
  // opened the next screen.
  ASSERT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() == "SelectDifficulty"; }, 20.f));
  EXPECT_EQ(User::GetValue("faceReward_s_6"), 1);
  EXPECT_NE(engine::Prefs::GetString(User::Key).find("faceReward_s_6"), std::string::npos) << "saved";
  // The sandbox records the calls made to the mediation in a table. Query returns rows of text, so
  // the count comes back as the string "1".
  EXPECT_EQ(sandbox_testing::Query("SELECT count(*) FROM mediation WHERE format='rewarded' AND call='show'"),
            (std::vector<std::vector<std::string>>{{"1"}}));

  ASSERT_TRUE(w.Press("Back"));
  ASSERT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() == "SelectFace"; }, 5.f));
  w.input().Drag({540, 500}, {540, 1200}, 120);
  w.Advance(1.5f);
  ASSERT_TRUE(w.Press("s_6"));
  ASSERT_TRUE(w.RunUntil([] { return engine::ScreenManager::TopName() == "SelectDifficulty"; }, 20.f));
  // The count covers the whole test. Still 1 after the second tap, it shows that the stored unlock
  // alone opened the screen.
  EXPECT_EQ(sandbox_testing::Query("SELECT count(*) FROM mediation WHERE format='rewarded' AND call='show'"),
            (std::vector<std::vector<std::string>>{{"1"}}))
      << "no second ad";
  facedrop_app::SetSandboxCommandLine("", "", "");
}
