/*
 * Checks the debug switch, the objects that show or hide themselves by it, and the logger that
 * copies console messages to a dated file and to toasts. The tests hold a TestWorld and then
 * change static state, namely the build kind, the switch and the logger's hooks, so settings have
 * to be made before the objects or hooks that depend on them. For the logger, a message goes in
 * through the console and comes out in a file, read back as text, and as toast objects found in
 * the world. Time is the engine's own clock, which the tests move by hand to end toasts or change
 * the date.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analytics/Console.h"
#include "analytics/diagnostics/DebugManager.h"
#include "analytics/diagnostics/DebugSwitchActive.h"
#include "analytics/diagnostics/ErrorLogger.h"
#include "analytics/diagnostics/PlatformCheckSwitchActive.h"
#include "analytics/diagnostics/ToastMessage.h"
#include "engine/app/Application.h"
#include "engine/resources/Templates.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"

using namespace Brevant::Utils;
using Flag = DebugModeFlag;

namespace {

// A file that cannot be opened gives an empty string, so a search for expected text then fails
// instead of throwing.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<ToastMessage*> Toasts(engine::testing::TestWorld& w) {
  return w.world().FindObjectsOfType<ToastMessage>();
}

}  // namespace

TEST(DebugManager, FlagsCombineBuildAndSwitch) {
  engine::testing::TestWorld w;
  // The four results are listed development build first, each with the switch off and then on.
  struct Case {
    Flag flag;
    bool devSwitchOff, devSwitchOn, releaseSwitchOff, releaseSwitchOn;
  } cases[] = {
      {Flag::NotSet, false, false, false, false},
      {Flag::Release, false, false, true, true},
      {Flag::DevBuild, true, true, false, false},
      {Flag::Always, true, true, true, true},
      {Flag::DebugMode, false, true, false, true},
      {Flag::DebugMode_DevBuild, false, true, false, false},
      {Flag::Release | Flag::DebugMode, false, true, true, true},
  };
  for (auto& c : cases) {
    // Indexed as [dev][on], so the release pair is row 0 although the table lists it second. For
    // DebugMode_DevBuild the one true cell is expected[1][1]: a development build with the switch
    // on.
    const bool expected[2][2] = {{c.releaseSwitchOff, c.releaseSwitchOn}, {c.devSwitchOff, c.devSwitchOn}};
    for (bool dev : {false, true})
      for (bool on : {false, true}) {
        engine::Application::SetDebugBuild(dev);
        DebugManager::SetDebugModeActive(on);
        EXPECT_EQ(DebugManager::CheckDebugFlag(c.flag), expected[dev][on])
            << "flag " << static_cast<int>(c.flag) << (dev ? " dev" : " release") << (on ? " on" : " off");
      }
  }
  engine::Application::SetDebugBuild(false);
  // The switch is on in a release build, and IsDebugMode still says false, whereas
  // CheckDebugFlag(DebugMode) gives true for the same state in the table above.
  DebugManager::SetDebugModeActive(true);
  EXPECT_FALSE(DebugManager::IsDebugMode());
  DebugManager::CurrentStageName = "s_4 Hard";
  DebugManager::currentSeed = -17;
  // The double hyphen is the separator followed by the minus sign of the seed.
  EXPECT_EQ(DebugManager::LogCurrentGameDetail(), "s_4 Hard--17");
}

TEST(DebugManager, EveryWriteNotifiesAndSwitchObjectsRecheck) {
  engine::testing::TestWorld w;
  ASSERT_TRUE(engine::Templates::Instantiate("DebugManager"));
  ASSERT_TRUE(DebugManager::instance());
  EXPECT_TRUE(DebugManager::instance()->gameObject()->survivesSceneLoads());
  std::vector<bool> writes;
  // Added before the first write under test, so the vector holds the values of the writes from
  // here on, in order.
  DebugManager::onDebugModeChange.Add([&](bool v) { writes.push_back(v); });

  auto* panel = engine::GameObject::Create("DebugPanel");
  // The object is switched off while the component is added, so the component awakes after its
  // fields are set and acts on the test's values.
  panel->SetActive(false);
  auto* sw = panel->AddComponent<DebugSwitchActive>();
  sw->listenToDebugModeChange = true;
  panel->SetActive(true);  // awakes: hidden, the switch is off
  EXPECT_FALSE(panel->activeSelf());
  auto* devOnly = engine::GameObject::Create("DevOnly");
  devOnly->SetActive(false);
  devOnly->AddComponent<DebugSwitchActive>()->mode = DebugSwitchActive::Modes::ShowInDebugBuild;
  devOnly->SetActive(true);
  // The switch is still off here; this mode goes by the build, so the object stays shown.
  EXPECT_TRUE(devOnly->activeSelf());

  DebugManager::SetDebugModeActive(true);
  EXPECT_TRUE(panel->activeSelf()) << "a hidden object comes back when the switch turns on";
  // Hidden by hand so that a second write of the same value has something visible to undo.
  panel->SetActive(false);
  DebugManager::SetDebugModeActive(true);  // the same value still notifies, and the object re-checks
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(writes, (std::vector<bool>{true, true}));
  engine::GameObject::Destroy(panel);
  // Destruction takes effect at the step, which is when the component gives up its subscription.
  w.Step();
  DebugManager::SetDebugModeActive(false);  // a destroyed switch object has left the listeners
  // The listener left is the test's own lambda; devOnly did not ask to listen and so adds none.
  EXPECT_EQ(DebugManager::onDebugModeChange.Count(), 1u);

  auto* bad = engine::GameObject::Create("BadMode");
  bad->SetActive(false);
  // The cast is needed to store a number the component does not accept as a mode. It is reported
  // on waking, with the object's name and the raw value.
  bad->AddComponent<DebugSwitchActive>()->mode = static_cast<DebugSwitchActive::Modes>(1);
  bad->SetActive(true);
  EXPECT_TRUE(w.LogContains("Field [mode] of BadMode has invalid value [1]"));

  auto* linuxOnly = engine::GameObject::Create("NotOnThisPlatform");
  auto* pc = linuxOnly->AddComponent<PlatformCheckSwitchActive>();
  // The list is filled after the component is added to an active object, and the following step
  // acts on it. Including the current platform makes the list match wherever the test runs.
  pc->deactivePlatforms = {"Android", engine::Application::platform()};
  w.Step();
  EXPECT_FALSE(linuxOnly->activeSelf());
  EXPECT_FALSE(pc->active);
}

class ErrorLoggerTest : public ::testing::Test {
 protected:
  // Worked out from engine time at the moment of the call, so the path changes when a test moves
  // the clock.
  std::filesystem::path Today() { return ErrorLogger::LogFilePath(engine::Time::Now()); }
  engine::testing::TestWorld w;
};

TEST_F(ErrorLoggerTest, DevelopmentBuildFilesAndToastsErrorsButNotWarnings) {
  ErrorLogger::Initialize();
  engine::Log::Error("stage asset missing");
  engine::Log::Warning("just a warning");
  Brevant::FirebaseManagerNS::LogExceptionToConsole(std::runtime_error("thrown"));
  const std::string text = ReadFile(Today());
  // The search starts at the colon that ends the entry's prefix, so the test does not depend on
  // the time written there. The empty stack trace leaves the blank lines at the end.
  EXPECT_NE(text.find(": stage asset missing\nLog type: Error.\nStack trace:\n\n\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find(": std::runtime_error: thrown\nLog type: Exception."), std::string::npos) << text;
  EXPECT_EQ(text.find("just a warning"), std::string::npos);
  // The length is compared instead of the name because the date varies: 4 characters, 8 digits and
  // 4 for the extension make 16.
  EXPECT_EQ(Today().filename().string().size(), std::string("log_20250131.txt").size());
  EXPECT_TRUE(w.LogContains("Message logged to " + Today().string()));
  auto toasts = Toasts(w);
  // One toast for the error and one for the exception; the warning gets none.
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0]->Message(), "stage asset missing");
  EXPECT_TRUE(toasts[0]->gameObject()->survivesSceneLoads());
  // 4.9 s and then 5.1 s in total, one moment on either side of the 5 s lifetime.
  w.Advance(4.9f);
  EXPECT_EQ(Toasts(w).size(), 2u);
  w.Advance(0.2f);
  EXPECT_TRUE(Toasts(w).empty()) << "toasts go after 5 s";
}

TEST_F(ErrorLoggerTest, ReleaseBuildFilesWithoutToasts) {
  // Set before Initialize, which then leaves the toast hook unattached; the file hook works in
  // both kinds of build.
  engine::Application::SetDebugBuild(false);
  ErrorLogger::Initialize();
  engine::Log::Error("release error");
  EXPECT_NE(ReadFile(Today()).find("release error"), std::string::npos);
  EXPECT_TRUE(Toasts(w).empty());
  EXPECT_FALSE(ErrorLogger::ToastHookAttached());
}

TEST_F(ErrorLoggerTest, TwoCalendarDaysGoToTwoFiles) {
  ErrorLogger::Initialize();
  engine::Log::Error("day one");
  const auto first = Today();
  // Skipping 25 hours passes midnight whatever the starting time. The first path is kept
  // beforehand because Today() follows the clock, and the logger has to pick its file per message,
  // not once at Initialize.
  dynamic_cast<engine::VirtualClock*>(engine::Time::clock())->Skip(25 * 3600.0);
  engine::Log::Error("day two");
  const auto second = Today();
  ASSERT_NE(first, second);
  EXPECT_NE(ReadFile(first).find("day one"), std::string::npos);
  EXPECT_EQ(ReadFile(first).find("day two"), std::string::npos);
  EXPECT_NE(ReadFile(second).find("day two"), std::string::npos);
}

// A message raised inside a hook is not fed back into that hook: logging ordinary lines to the file
// does not log its own "Message logged to" line, and a missing toast template's error is not toasted.
TEST_F(ErrorLoggerTest, HooksDoNotFeedOnTheirOwnMessages) {
  using T = ErrorLogger::LogType;
  // Registering null takes the template away, so the attempt to show a toast itself logs an error,
  // the very kind of message the hooks listen for.
  engine::Templates::Register(ToastMessage::TEMPLATE_NAME, nullptr);
  ErrorLogger::Initialize(ErrorLogger::LogSetting({T::Log, T::Error}, Flag::Always, Flag::Always));
  engine::Log::Info("ordinary line");
  const std::string text = ReadFile(Today());
  EXPECT_NE(text.find("ordinary line"), std::string::npos);
  EXPECT_EQ(text.find(": Message logged to"), std::string::npos) << text;
  // Exactly one such line: the error about the missing template did not ask for a toast of its
  // own.
  EXPECT_EQ(w.LogCount("[No toast message template \"ToastMessageCanvas\" found] ordinary line"), 1);
  EXPECT_LT(w.log().size(), 20u) << "no endless chain";
  ToastMessage::RegisterTemplate();
  // Quitting detaches the file hook, so the error logged next reaches the console but not the
  // file.
  engine::Application::NotifyQuit();
  EXPECT_FALSE(ErrorLogger::FileHookAttached());
  engine::Log::Error("after quit");
  EXPECT_EQ(ReadFile(Today()).find("after quit"), std::string::npos);
}

TEST_F(ErrorLoggerTest, InitializingTwiceDoesNotDoubleTheLines) {
  ErrorLogger::Initialize();
  ErrorLogger::Initialize(std::vector<ErrorLogger::LogType>{}, true);  // the older form: the default setting
  engine::Log::Error("once");
  const std::string text = ReadFile(Today());
  // Text found at the same position from the front and from the back occurs no more than once. The
  // toast count makes the same check on the other hook.
  EXPECT_EQ(text.find("once"), text.rfind("once"));
  EXPECT_EQ(Toasts(w).size(), 1u);
}
