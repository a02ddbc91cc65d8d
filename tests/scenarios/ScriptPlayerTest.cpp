/*
 * Tests the script player at three levels. A fixture with a recording fake device checks parsing,
 * waiting, expectations and the exact touches sent; a menu with real buttons then checks that
 * presses travel through injected input to the next screen; last, the game binary is run to check
 * its exit status. The levels share one convention: 0 when the script held, 1 when a step failed,
 * 2 when it was malformed. Screens are registered by name before a test loads them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "app/ScriptPlayer.h"
#include "engine/app/Application.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"

using namespace engine;
using facedrop_app::ScriptPlayer;

namespace {
// Records what the script asked of the device; "Go" is pressable once the screen "A" is up.
struct FakeDevice : facedrop_app::ScriptDevice {
  // One text line per call, in order. Plays in the same test add to it until the test clears it.
  std::vector<std::string> calls;
  void TouchDown(Vector2 p) override { calls.push_back(fmt::format("down {} {}", p.x, p.y)); }
  void TouchMove(Vector2 p) override { calls.push_back(fmt::format("move {} {}", p.x, p.y)); }
  void TouchUp(Vector2 p) override { calls.push_back(fmt::format("up {} {}", p.x, p.y)); }
  void KeyBack() override { calls.push_back("back"); }
  // An empty result with a reason means "not now": the player keeps waiting until the time for the
  // press runs out, and the reason then ends up in its failure message.
  std::optional<Vector2> PressTarget(const std::string& name, std::string* why) override {
    if (name == "Go" && ScreenManager::TopName() == "A") return Vector2{540, 300};
    *why = "not on screen";
    return std::nullopt;
  }
  // Reports success without writing a picture.
  bool Screenshot(const std::string&, std::string*) override { return true; }
};

// Takes its name as an argument, so one type can serve as several screens.
struct TestScreen : Controller {
  std::string n;
  explicit TestScreen(std::string s) : n(std::move(s)) {}
  std::string SceneName() const override { return n; }
};

class ScriptTest : public ::testing::Test {
 protected:
  // The lambda copies a pointer to a string literal, which lives for the whole program, so it is
  // still valid when the screen is loaded later.
  void SetUp() override {
    for (auto n : {"A", "B"})
      ScreenManager::Register(n, [n] { return GameObject::Create(n)->AddComponent<TestScreen>(n); });
  }
  // Returns the run's status, or parseFailure with the error added to the output. The output is
  // not cleared here, so a test that looks for missing text must empty it first.
  int Play(const std::string& script, int parseFailure = 2) {
    ScriptPlayer p(w.runtime(), device, out);
    std::string error;
    if (!p.Parse(script, &error)) {
      out << error;
      return parseFailure;
    }
    return p.Run();
  }
  engine::testing::TestWorld w;
  FakeDevice device;
  std::ostringstream out;
};
}  // namespace

TEST_F(ScriptTest, MalformedScriptIsRefusedBeforeRunning) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"echo hi\nfly away\n", "line 2: unknown command 'fly'"},
      {"wait\n", "line 1: 'wait' takes 1 argument"},
      {"tap 10 abc\n", "line 1: 'abc' is not a number"},
      {"network maybe\n", "line 1: expected 'on' or 'off'"},
      {"press Go 1 2\n", "line 1: 'press' takes 1 to 2 arguments"},
      {"drag 10 20 30\n", "line 1: 'drag' takes 4 to 5 arguments"},
      {"drag 10 20 30 2000\n", "line 1: '2000' is not a number in [0, 1920]"},
  };
  for (auto& c : cases) {
    out.str("");
    EXPECT_EQ(Play(c.script), 2) << c.script;
    EXPECT_NE(out.str().find(c.error), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("t="), std::string::npos) << "nothing runs: " << c.script;
  }
}

TEST_F(ScriptTest, PressWaitsForItsTargetAndExpectationsPassOrFail) {
  ScreenManager::Load("B");
  const int ok = Play(
      "# comment line\n"
      "wait-screen B\n"
      "press Go 0.5   # not pressable on B: times out\n");
  EXPECT_EQ(ok, 1);
  EXPECT_NE(out.str().find("FAIL line 3: cannot press 'Go': not on screen"), std::string::npos) << out.str();

  out.str("");
  ScreenManager::Load("A");
  EXPECT_EQ(Play("press Go\nnetwork off\nexpect-screen A\necho all good\n"), 0) << out.str();
  // Nothing was cleared since the failed press, so this also proves that it never touched the
  // screen.
  EXPECT_EQ(device.calls, (std::vector<std::string>{"down 540 300", "up 540 300"}));
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
  EXPECT_NE(out.str().find("screen A"), std::string::npos);
  EXPECT_NE(out.str().find(" all good\n"), std::string::npos);

  out.str("");
  EXPECT_EQ(Play("expect-screen B\necho never\n"), 1);
  EXPECT_NE(out.str().find("FAIL line 1: expected screen 'B', top is 'A'"), std::string::npos);
  // A failed expectation ends the script, so the echo after it is not reached.
  EXPECT_EQ(out.str().find("never"), std::string::npos);
}

TEST_F(ScriptTest, DragMovesOneFingerAcrossFramesAndLiftsItAtTheEnd) {
  // 0.1 s at the test clock's 1/60 s: a move a frame, each further along, ending on the end point.
  EXPECT_EQ(Play("drag 100 200 100 800 0.1\n"), 0) << out.str();
  // 0.1 seconds at 1/60 is 6 frames, so 6 moves plus the down and the up make 8 calls. The upper
  // bound of 10 below leaves room for two more moves. The check also guards the indexing from the
  // end.
  ASSERT_GE(device.calls.size(), 8u);
  EXPECT_EQ(device.calls.front(), "down 100 200");
  EXPECT_EQ(device.calls[device.calls.size() - 2], "move 100 800");
  EXPECT_EQ(device.calls.back(), "up 100 800");
  float lastY = 0;
  // Skips the first call and the last, the down and the up, leaving just the moves.
  for (size_t i = 1; i + 1 < device.calls.size(); ++i) {
    float x = 0, y = 0;
    ASSERT_EQ(std::sscanf(device.calls[i].c_str(), "move %f %f", &x, &y), 2) << device.calls[i];
    EXPECT_GE(y, lastY) << device.calls[i];
    lastY = y;
  }
  EXPECT_LE(device.calls.size(), 10u);

  device.calls.clear();
  // Even with no duration one move is sent, so the finger reaches the end point before it lifts.
  EXPECT_EQ(Play("drag 0 0 1080 1920 0\n"), 0);  // no time: straight to the end
  EXPECT_EQ(device.calls, (std::vector<std::string>{"down 0 0", "move 1080 1920", "up 1080 1920"}));
}

TEST_F(ScriptTest, WaitLoadSeesAReloadOfTheSameScreen) {
  ScreenManager::Load("A");
  w.Step();
  ScreenManager::Load("A");
  // "A" is loaded twice, so its name alone cannot show the reload. The second play proves that
  // wait-load looks for a load: "A" is still the screen, but no new load comes and it times out.
  EXPECT_EQ(Play("wait-load A 1\n"), 0) << out.str();
  EXPECT_EQ(Play("wait-load A 0.5\n"), 1);  // no new load after this line
}

#include "app/GameDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Selectable.h"

namespace {
// A screen with one button that loads "B": what a player would tap through.
struct Menu : Controller {
  std::string SceneName() const override { return "Menu"; }
};
}  // namespace

TEST(ScriptOnTheGame, PressesARealButtonThroughInjectedInputAndSeesTheNextScreen) {
  engine::testing::TestWorld w;
  auto render = RenderSystem::CreateNull();
  render->Attach(w.world());
  // Builds the whole menu each time the screen is loaded, which this test does twice.
  ScreenManager::Register("Menu", [] {
    GameObject* root = GameObject::Create("Menu");
    auto* menu = root->AddComponent<Menu>();
    Canvas* canvas = DefaultControls::CreateCanvas("MenuCanvas");
    canvas->transform()->SetParent(root->transform(), false);
    Button* go = DefaultControls::CreateButton(canvas->transform(), "Go", "Go", {400, 160});
    go->onClick.Add([] { ScreenManager::Load("B"); });
    Button* off = DefaultControls::CreateButton(canvas->transform(), "Off", "Off", {400, 160});
    // Moves the second button 400 down. Both are 160 high, so 240 stays free between them and a
    // press on one cannot land on the other.
    RectTransform::Of(off->gameObject())->SetAnchoredPosition({0, -400});
    off->SetInteractable(false);
    return menu;
  });
  ScreenManager::Register("B", [] { return GameObject::Create("B")->AddComponent<TestScreen>("B"); });
  ScreenManager::Load("Menu");

  facedrop_app::GameDevice device;
  std::ostringstream out;
  ScriptPlayer p(w.runtime(), device, out);
  std::string error;
  ASSERT_TRUE(p.Parse("wait-screen Menu\npress Off 0.2\n", &error)) << error;
  EXPECT_EQ(p.Run(), 1);
  EXPECT_NE(out.str().find("'Off' is not interactable"), std::string::npos) << out.str();

  // The same player takes a second script after a failed run; the earlier failure must not affect
  // the new status.
  ASSERT_TRUE(p.Parse("press Go\nwait-screen B 2\nexpect-screen B\n", &error)) << error;
  EXPECT_EQ(p.Run(), 0) << out.str();

  // The test world's own Press takes the same path.
  ScreenManager::Load("Menu");
  EXPECT_FALSE(w.Press("Off", 0.2f));
  EXPECT_TRUE(w.Press("Go"));
  // Gives the load started by the click two frames to bring up "B".
  w.Step(2);
  EXPECT_EQ(ScreenManager::TopName(), "B");
}

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(ScriptOnTheGame, BinaryExitStatusTellsHeldFailedAndMalformed) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("facedrop-script-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* script;
    int status;
  } cases[] = {{"wait 0.5\necho ok\n", 0}, {"expect-screen Nowhere\n", 1}, {"jump 3\n", 2}};
  for (auto& c : cases) {
    const auto file = dir / "s.txt";
    // The unnamed stream is closed at the end of this statement, so the script is fully written
    // before the binary reads it.
    std::ofstream(file) << c.script;
    const std::string cmd = std::string(FACEDROP_BINARY) + " --headless --data-dir " +
                            (dir / "data").string() + " --script " + file.string() + " >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    // The result of system() is a wait status, not the exit code. The code can only be taken out
    // of it when the process ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(rc)) << c.script;
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.script;
  }
  std::filesystem::remove_all(dir);
}
