// The start-up flow on the real start-up scene and the sandbox services: when the face list opens
// against readiness, initialisation and the minimum loading time; what the remote configuration changes
// and when; the policy gate and the policy screen.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "ads/AdsUtils.h"
#include "app/AnalyticsStartup.h"
#include "app/StartupScene.h"
#include "engine/app/Application.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"
#include "engine/screens/ScreenManager.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "game/GameDatabase.h"
#include "game/PreloadSelectFaceElement.h"
#include "game/SelectFaceController.h"
#include "game/User.h"
#include "shell/CheckNoInternet.h"
#include "shell/MainController.h"
#include "shell/PolicyController.h"
#include "tests/support/SandboxTesting.h"

using game::FaceElement;
using game::GameDatabase;
using game::PreloadSelectFaceElement;
using game::SaveInfo;
using game::User;
using shell::CheckNoInternet;
using shell::MainController;
using shell::PolicyController;
using TavroGames::TavroAdsManager::AdsUtils;

namespace {
constexpr float FRAME = 1.f / 60.f;
// From a wait's end to the list on screen: the tween's first update, the routine's resume after the
// tween, the loading screen's frame, with a frame to spare for rounding.
constexpr float HANDOVER = 5 * FRAME;

bool TopIs(const char* name) { return engine::ScreenManager::TopName() == name; }

// The shipped served remote values with some of them replaced (a JSON object text).
std::string RemoteWith(const std::string& overrides) {
  std::ifstream in(engine::Resources::Root() / "config/remote_config.json");
  auto doc = nlohmann::json::parse(in);
  doc.update(nlohmann::json::parse(overrides));
  return doc.dump();
}

// One start-up in a fresh world: the start-up scene with a sandbox profile (a JSON text; "" = the shipped
// one), the shipped remote values with `remote` replacing some, and a minimum loading time. `before`
// runs just before the scene is built.
struct StartUp {
  engine::testing::TestWorld w;
  engine::Ref<MainController> main;
  float readyAt = -1, waitedAt = -1, initializedAt = -1, openedAt = -1;
  bool readyValue = false;

  StartUp(const std::string& profile, const std::string& remote, float minLoadingTime,
          const std::function<void()>& before = {}, double frame = 1.0 / 60.0)
      : w(frame) {
    std::string profileFile, remoteFile;
    if (!profile.empty()) std::ofstream(profileFile = (w.dataDir() / "profile.json").string()) << profile;
    if (!remote.empty())
      std::ofstream(remoteFile = (w.dataDir() / "remote.json").string()) << RemoteWith(remote);
    facedrop_app::SetSandboxCommandLine(profileFile, remoteFile, "--headless");
    if (before) before();
    facedrop_app::BuildStartupScene();
    main = w.world().FindObjectOfType<MainController>();
    if (main) main->_minLoadingTime = minLoadingTime;
  }
  ~StartUp() { facedrop_app::SetSandboxCommandLine("", "", ""); }
  StartUp(const StartUp&) = delete;
  StartUp& operator=(const StartUp&) = delete;

  // Runs frames until the face list is the top screen (or maxSeconds pass); records when readiness
  // arrived, when the readiness wait and the ads manager's start-up ended, and when the list opened.
  void RunToList(float maxSeconds = 15.f) {
    using Stage = MainController::Stage;
    while (engine::Time::realtimeSinceStartup() < maxSeconds && !TopIs("SelectFace")) {
      w.Step();
      const float now = engine::Time::realtimeSinceStartup();
      if (!main) continue;
      if (main->firebaseCallbackSuccess && readyAt < 0) {
        readyAt = now;
        readyValue = *main->firebaseCallbackSuccess;
      }
      if (main->stage() != Stage::Readiness && waitedAt < 0) waitedAt = now;
      if (main->stage() != Stage::Readiness && main->stage() != Stage::AdsManager && initializedAt < 0)
        initializedAt = now;
    }
    openedAt = TopIs("SelectFace") ? engine::Time::realtimeSinceStartup() : -1;
  }
  FaceElement* Element(const char* id) { return PreloadSelectFaceElement::Instance()->Find(id); }
};
}  // namespace

TEST(StartUpFlow, WithoutAMinimumTimeTheListOpensHalfASecondAfterReadinessAndInitialisation) {
  for (const char* status : {"Available", "UnavailableMissing"}) {
    SCOPED_TRACE(status);
    StartUp s(std::string(R"({"analytics": {"readyLatency": 0.45, "dependencyStatus": ")") + status + "\"}}",
              "", 0.f);
    s.RunToList();
    ASSERT_GT(s.readyAt, 0.f);
    EXPECT_EQ(s.readyValue, std::string(status) == "Available");
    // A readiness answer of either kind ends the wait at the next 0.1 s poll.
    EXPECT_GE(s.waitedAt, s.readyAt);
    EXPECT_LE(s.waitedAt, s.readyAt + 0.1f + FRAME);
    // The ads manager's start-up (it waits for the remote configuration), then the final 0.5 s fill.
    EXPECT_GE(s.initializedAt, s.waitedAt);
    EXPECT_GE(s.openedAt - s.initializedAt, 0.5f);
    EXPECT_LE(s.openedAt - s.initializedAt, 0.5f + 0.1f + HANDOVER);
  }
}

TEST(StartUpFlow, ReadinessThatNeverComesEndsTheWaitAfterThirtyOneTenthsOfASecond) {
  StartUp s(R"({"analytics": {"readyLatency": 1000}})", "", 0.f);
  s.RunToList();
  EXPECT_LT(s.readyAt, 0.f);
  // 31 waits of 0.1 s; 30 would end it at 3.0.
  EXPECT_GE(s.waitedAt, 3.1f - FRAME);
  EXPECT_LE(s.waitedAt, 3.1f + 2 * FRAME);
  EXPECT_GT(s.openedAt, 0.f) << "the game starts anyway";
}

TEST(StartUpFlow, PollsKeepATenthOfASecondBeatWhateverTheFrameLength) {
  // Frames that do not divide 0.1 s: each wait timed from the frame that ended the last would last 5
  // frames of 1/45 s (0.111 s) or 3 of 1/25 s (0.12 s), and 31 of them 3.44 s or 3.72 s.
  for (double frame : {1.0 / 60.0, 1.0 / 45.0, 1.0 / 25.0}) {
    SCOPED_TRACE(frame);
    StartUp s(R"({"analytics": {"readyLatency": 1000}})", "", 0.f, {}, frame);
    s.RunToList();
    EXPECT_GE(s.waitedAt, 3.1f - 1e-4f);
    EXPECT_LE(s.waitedAt, 3.1f + 2 * float(frame) + 1e-4f) << "it starts in the first frame";
  }
}

TEST(StartUpFlow, TheMinimumLoadingTimeHoldsTheBarAndCurrentLevelCountsTheWonFaces) {
  StartUp s("", "", 4.f, [] {
    User::StageSaveInfo()["s_1"] = SaveInfo{};
    User::StageSaveInfo()["s_4"] = SaveInfo{};
  });
  s.w.Step();
  EXPECT_EQ(AdsUtils::currentLevel, 3);
  EXPECT_EQ(engine::ScreenManager::loadingSceneName(), "Loading");
  s.RunToList();
  // The ads manager was up long before, but the bar may complete only after 4 − 0.5 s, and takes 0.5 s.
  EXPECT_LT(s.initializedAt, 3.f);
  EXPECT_GE(s.openedAt, 4.f);
  EXPECT_LE(s.openedAt, 4.f + HANDOVER);
  EXPECT_FALSE(s.main) << "the start-up scene went with the first load";
}

TEST(StartUpFlow, RemoteConfigurationBeforeTheListGivesItTheLevelOrderAndStartsTheWatchdog) {
  StartUp s("", R"({"level_order": "{\"s_1\": \"s_2\"}", "require_internet": true})", 1.2f);
  s.RunToList();
  ASSERT_GT(s.openedAt, 0.f);
  EXPECT_EQ(GameDatabase::LevelRMCF.at("s_1"), "s_2");
  EXPECT_EQ(s.Element("s_1")->SetDetail()->faceId, "s_2");
  ASSERT_NE(CheckNoInternet::Instance(), nullptr);
  EXPECT_TRUE(CheckNoInternet::Instance()->isChecking());
  // While the ads manager started, the two preloads had built every element, highest number first.
  EXPECT_EQ(PreloadSelectFaceElement::Instance()->pool().size(), 30u);
  EXPECT_EQ(PreloadSelectFaceElement::Instance()->pool().front()->FaceInGame(), "s_20");
}

TEST(StartUpFlow, RemoteConfigurationAfterTheListOpenedLeavesTheElementsAsTheyWereSetUp) {
  // Later than the ads manager's start-up (its 5 s wait for it and the mediation start).
  StartUp s(R"({"remoteConfig": {"fetchLatency": 12}})", R"({"level_order": "{\"s_1\": \"s_2\"}"})", 1.2f);
  s.RunToList();
  ASSERT_GT(s.openedAt, 0.f);
  EXPECT_TRUE(GameDatabase::LevelRMCF.empty());
  EXPECT_EQ(s.Element("s_1")->SetDetail()->faceId, "s_1");
  ASSERT_TRUE(s.w.RunUntil([] { return !GameDatabase::LevelRMCF.empty(); }, 10.f)) << "applied when it came";
  EXPECT_EQ(GameDatabase::LevelRMCF.at("s_1"), "s_2");
  s.w.Advance(1.f);
  EXPECT_EQ(PreloadSelectFaceElement::Instance()->pool().size(), 20u) << "no preload after the start-up";
  EXPECT_FALSE(s.main);
  engine::ScreenManager::Load("SelectFace");
  s.w.Step(4);
  EXPECT_EQ(s.Element("s_1")->SetDetail()->faceId, "s_1") << "set up once, when created";
}

TEST(StartUpFlow, ALevelOrderThatIsNotAnObjectOfStringsFallsBackToTheBuiltInOne) {
  engine::testing::TestWorld w;
  struct Case {
    const char* remote;
    std::unordered_map<std::string, std::string> expected;
    const char* error;
  } cases[] = {
      {"", {}, nullptr},
      {R"({"s_2": "s_9", "c_1": "c_3"})", {{"s_2", "s_9"}, {"c_1", "c_3"}}, nullptr},
      {"[\"s_2\"]", {}, "it is not a JSON object"},
      {R"({"s_2": 9})", {}, "the member 's_2' is not a string"},
      {"{\"s_2\": ", {}, "it is not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    w.ClearLog();
    EXPECT_EQ(MainController::ReadLevelOrder(c.remote), c.expected);
    if (c.error) {
      EXPECT_TRUE(w.LogContains(c.error, engine::LogLevel::Error));
    }
  }
}

TEST(StartUpFlow, ThePolicyGateWaitsForAcceptanceWhichIsStoredAtOnce) {
  StartUp s("", R"({"show_policy_on_start": true})", 0.f);
  std::vector<std::string> opened;
  engine::Application::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // The gate is decided once the ads manager has started (it waited for the remote values).
  ASSERT_TRUE(s.w.RunUntil([&] { return s.main->stage() == MainController::Stage::Policy; }, 6.f));
  const float gateAt = engine::Time::realtimeSinceStartup();
  ASSERT_TRUE(s.w.RunUntil([] { return TopIs("Policy"); }, 6.f));
  EXPECT_NEAR(engine::Time::realtimeSinceStartup() - gateAt, 3.f, 0.1f) << "after the bar reached 0.6";
  EXPECT_NEAR(s.main->_sliderImg->fillAmount(), 0.6f, 1e-4f);

  engine::ScreenManager::OnKeyBack();  // ignored: the policy must be answered
  ASSERT_TRUE(s.w.Press("PolicyOpen"));
  EXPECT_EQ(opened, std::vector<std::string>{PolicyController::ConfiguredUrl()});
  s.w.Advance(3.f);
  EXPECT_TRUE(TopIs("Policy")) << "start-up waits for the answer";

  ASSERT_TRUE(s.w.Press("PolicyAccept"));
  EXPECT_EQ(engine::Prefs::GetInt(PolicyController::ACCEPT_POLICY), 1);
  engine::Prefs::Close();  // what is on disk, not only in memory
  EXPECT_EQ(engine::Prefs::GetInt(PolicyController::ACCEPT_POLICY), 1);
  EXPECT_TRUE(s.main->acceptPolicy());
  const float acceptedAt = engine::Time::realtimeSinceStartup();
  s.RunToList();
  // The bar to 0.9 over 1 s, then the final 0.5 s.
  EXPECT_NEAR(s.openedAt - acceptedAt, 1.5f, 0.1f);
  const auto events = sandbox_testing::Query("SELECT name FROM events ORDER BY seq");
  std::vector<std::string> names;
  for (auto& row : events) names.push_back(row[0]);
  EXPECT_NE(std::find(names.begin(), names.end(), "Policy_Btn_OpenPolicy_Tap"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Policy_Btn_Accept_Tap"), names.end());
  engine::Application::SetUrlOpener(nullptr);
}

TEST(StartUpFlow, NoPolicyOnceAcceptedOrWhenTheFlagIsOff) {
  struct Case {
    const char* remote;
    bool accepted;
  } cases[] = {{R"({"show_policy_on_start": true})", true}, {R"({"show_policy_on_start": false})", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    StartUp s("", c.remote, 0.f, [&] {
      if (c.accepted) engine::Prefs::SetInt(PolicyController::ACCEPT_POLICY, 1);
    });
    s.RunToList();
    EXPECT_GT(s.openedAt, 0.f);
    EXPECT_LT(s.openedAt - s.initializedAt, 0.5f + HANDOVER);
    EXPECT_EQ(engine::ScreenManager::OpenCount("Policy"), 0);
  }
}
