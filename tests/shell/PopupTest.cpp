/*
 * Opens the popup over a game screen and checks which buttons and texts it shows, which callback
 * each way of closing runs, and what is left on the screen stack. Open passes the data to the
 * screen manager as a std::any and settles it; the test then presses a button, taps the background
 * or calls the controller. Callbacks run only once the popup has hidden, so the counters in the
 * fixture are read after another settle.
 */
#include <gtest/gtest.h>

#include "ShellTestUtil.h"
#include "engine/ui/Text.h"
#include "shell/PopupController.h"

using shell::PopupController;
using shell::PopupData;
using shell::PopupType;

namespace {
class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override { shelltest::OpenGame(w); }
  void Open(std::any data) {
    engine::ScreenManager::Add(PopupController::POPUP_SCENE_NAME, std::move(data));
    shelltest::Settle(w);
    ASSERT_EQ(engine::ScreenManager::TopName(), "Popup");
  }
  // Both callbacks capture the fixture, so the counters outlive the popup. A test that opens
  // several popups has to reset them itself.
  PopupData Counting(PopupType type) {
    return PopupData(
        type, "Title", "Body", [this] { ++oks; }, [this] { ++cancels; });
  }
  std::string LabelOf(const char* button) {
    // Goes through the text components because a label is also read from a button that the popup's
    // form hides, which Find does not return.
    for (auto* t : w.world().FindObjectsOfType<engine::Text>(true))
      if (t->gameObject()->parent() && t->gameObject()->parent()->name() == button) return t->text();
    // Matches no label the tests expect, so a missing button fails as a mismatch.
    return "?";
  }
  bool IsOpen() { return engine::ScreenManager::TopName() == "Popup"; }

  engine::testing::TestWorld w;
  int oks = 0, cancels = 0;
};
}  // namespace

TEST_F(PopupTest, EachWayOfClosingRunsItsCallbackAfterThePopupHid) {
  struct Case {
    PopupType type;
    const char* press;
    bool closes;
    int oks, cancels;
  };
  // The background counts as OK on the one-button form and is ignored where the player has to
  // choose.
  const Case cases[] = {
      {PopupType::OK, "OK", true, 1, 0},
      {PopupType::OK, "Background", true, 1, 0},
      {PopupType::YES_NO, "Background", false, 0, 0},
      {PopupType::YES_NO, "Yes", true, 1, 0},
      {PopupType::YES_NO, "No", true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.press) + (c.type == PopupType::OK ? " on OK" : " on YES_NO"));
    oks = cancels = 0;
    Open(Counting(c.type));
    // The form decides the buttons.
    EXPECT_EQ(w.world().Find("OK") != nullptr, c.type == PopupType::OK);
    EXPECT_EQ(w.world().Find("Yes") != nullptr, c.type == PopupType::YES_NO);
    EXPECT_EQ(w.world().Find("No") != nullptr, c.type == PopupType::YES_NO);

    if (std::string(c.press) == "Background")
      w.Tap(shelltest::BACKGROUND_X, shelltest::BACKGROUND_Y);
    else
      ASSERT_TRUE(w.Press(c.press));
    EXPECT_EQ(oks + cancels, 0);  // nothing runs before the popup has hidden
    shelltest::Settle(w);
    EXPECT_EQ(IsOpen(), !c.closes);
    EXPECT_EQ(oks, c.oks);
    EXPECT_EQ(cancels, c.cancels);
    if (IsOpen()) {
      // Closes the popup the ignored background tap left open. This adds to cancels after the
      // checks, and the reset at the top of the loop clears it.
      w.Press("No");
      shelltest::Settle(w);
    }
    ASSERT_EQ(engine::ScreenManager::StackNames(), std::vector<std::string>{"Game"});
  }
}

TEST_F(PopupTest, TextsAndLabelsComeFromTheData) {
  // This form of the data has no title, so NOTICE is shown.
  Open(PopupData(PopupType::OK, "No ad to show. Please try again later", {}, {}).SetOkText("Got it"));
  auto* c = static_cast<PopupController*>(engine::ScreenManager::Top());
  EXPECT_EQ(c->m_Title->text(), "NOTICE");
  EXPECT_EQ(c->m_Text->text(), "No ad to show. Please try again later");
  EXPECT_EQ(LabelOf("OK"), "Got it");
  EXPECT_EQ(LabelOf("Yes"), "Got it");  // both, whichever is shown
  EXPECT_EQ(LabelOf("No"), "No");
  w.Press("OK");
  shelltest::Settle(w);

  // The data may also arrive as a shared pointer.
  Open(std::make_shared<PopupData>(
      PopupData(PopupType::YES_NO, "Leave?", "Sure?", {}, {}).SetOkText("Leave").SetCancelText("Stay")));
  EXPECT_EQ(LabelOf("Yes"), "Leave");
  EXPECT_EQ(LabelOf("No"), "Stay");
  EXPECT_EQ(static_cast<PopupController*>(engine::ScreenManager::Top())->m_Title->text(), "Leave?");
}

TEST_F(PopupTest, WithoutUsableDataItShowsTheDefaultsAndClosesWithoutCallbacks) {
  for (std::any data : {std::any{}, std::any{42}}) {
    // Without this an error from the previous round could satisfy the log check.
    w.ClearLog();
    Open(data);
    EXPECT_EQ(w.LogContains("not a PopupData", engine::LogLevel::Error), data.has_value());
    EXPECT_EQ(static_cast<PopupController*>(engine::ScreenManager::Top())->m_Title->text(), "NOTICE");
    w.Tap(shelltest::BACKGROUND_X, shelltest::BACKGROUND_Y);  // does nothing without data
    shelltest::Settle(w);
    EXPECT_TRUE(IsOpen());
    w.input().Key(engine::KeyCode::Escape);  // neither does the back key
    shelltest::Settle(w);
    EXPECT_TRUE(IsOpen());
    w.Press("OK");
    shelltest::Settle(w);
    EXPECT_FALSE(IsOpen());
  }
}

TEST_F(PopupTest, ASecondCloseNeverTakesTheScreenBelow) {
  Open(Counting(PopupType::YES_NO));
  auto* c = static_cast<PopupController*>(engine::ScreenManager::Top());
  c->OnOkButton();
  c->OnCancelButton();  // the same frame, before the popup has hidden
  shelltest::Settle(w);
  EXPECT_EQ(engine::ScreenManager::StackNames(), std::vector<std::string>{"Game"});
  EXPECT_EQ(oks, 1);
  EXPECT_EQ(cancels, 0);
}
