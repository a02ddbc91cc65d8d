// The mediation stand-in: latency and fill, the reporting thread, report order, reward timing, views
// with refresh and impressions, the seed, the profile reader and the record.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "engine/app/Application.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/testing/TestWorld.h"
#include "engine/time/Time.h"
#include "sandbox/mediation/Mediation.h"
#include "tests/support/TestNames.h"

namespace {
using namespace sandbox::mediation;

// Gives each test a fresh world and a profile with predictable times. Init and Watch are separate
// steps, because some tests change the profile before initialising and one listens before it.
class MediationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<engine::testing::TestWorld>();
    profile = Profile{};
    for (auto& f : profile.formats) {
      // Equal limits leave nothing to draw, so a load takes exactly 1 s and the tests can check
      // just before and just after it.
      f.latencyMin = f.latencyMax = 1.f;
      f.refreshInterval = 0;
    }
    profile.initLatency = 0.5f;
    Mediation::SetProfile(profile);
  }
  // Waits 0.6 s for an initialisation that takes 0.5 s. A profile change a test needs from the
  // start has to be set before this call. The ASSERT leaves only Init when it fails; the calling
  // test goes on.
  void Init() {
    Mediation::Initialize();
    world->Advance(0.6f);
    ASSERT_TRUE(Mediation::IsInitialized());
  }
  // Records every report of a format as "call@seconds".
  void Watch(AdKind kind) {
    auto& r = Mediation::ReportsOf(kind);
    // Runs on whichever thread delivers the report, which is a worker by default, hence the lock.
    // The two lists grow together, so times[i] is the moment of seen[i].
    auto note = [this](const char* what) {
      std::lock_guard lock(mutex);
      seen.push_back(what);
      times.push_back(engine::Time::realtimeSinceStartupAsDouble());
      // Counts instead of setting a flag, so a test can ask for no report on the main thread or
      // for an exact number.
      if (engine::MainThread::IsMainThread()) ++onMain;
    };
    subs.emplace_back(r.onLoaded.Add([=](auto&, auto&) { note("loaded"); }));
    subs.emplace_back(r.onLoadFailed.Add([=](auto&, auto&) { note("load_failed"); }));
    subs.emplace_back(r.onDisplayed.Add([=](auto&, auto&) { note("displayed"); }));
    subs.emplace_back(r.onDisplayFailed.Add([=](auto&, auto&, auto&) { note("display_failed"); }));
    subs.emplace_back(r.onHidden.Add([=](auto&, auto&) { note("hidden"); }));
    subs.emplace_back(r.onRevenuePaid.Add([=](auto&, auto&) { note("revenue"); }));
    subs.emplace_back(r.onRewardReceived.Add([=](auto&, auto&, auto&) { note("reward"); }));
    subs.emplace_back(r.onClicked.Add([=](auto&, auto&) { note("clicked"); }));
  }
  // Returns a copy made under the lock, so a test can compare it while reports may still arrive.
  std::vector<std::string> Seen() {
    std::lock_guard lock(mutex);
    return seen;
  }

  std::unique_ptr<engine::testing::TestWorld> world;
  Profile profile;
  std::mutex mutex;
  std::vector<std::string> seen;
  std::vector<double> times;
  int onMain = 0;
  // Declared last and so destroyed first: the subscriptions end while the mutex and the lists
  // their handlers use still exist.
  std::vector<engine::ScopedSubscription> subs;
};

TEST_F(MediationTest, LoadAnswersAfterItsLatencyOnTheWorkerThread) {
  Init();
  Watch(AdKind::Interstitial);
  const double t0 = engine::Time::realtimeSinceStartupAsDouble();
  Mediation::Load(AdKind::Interstitial, "unit");
  EXPECT_FALSE(Mediation::IsReady(AdKind::Interstitial, "unit"));
  world->Advance(0.9f);
  EXPECT_TRUE(Seen().empty());
  world->Advance(0.2f);
  ASSERT_EQ(Seen(), std::vector<std::string>{"loaded"});
  // Time moves in steps, so the report may be off by one sixtieth of a second, plus a little for
  // rounding.
  EXPECT_NEAR(times[0] - t0, 1.0, 1.0 / 60 + 1e-6);
  EXPECT_EQ(onMain, 0) << "reports come from the stand-in's worker thread";
  EXPECT_TRUE(Mediation::IsReady(AdKind::Interstitial, "unit"));
}

TEST_F(MediationTest, MainThreadProfileDeliversOnTheMainThread) {
  profile.callbackThread = CallbackThread::Main;
  Mediation::SetProfile(profile);
  Init();
  Watch(AdKind::Rewarded);
  Mediation::Load(AdKind::Rewarded, "r");
  world->Advance(1.1f);
  ASSERT_EQ(Seen().size(), 1u);
  EXPECT_EQ(onMain, 1);
}

TEST_F(MediationTest, FullScreenShowReportsDisplayRevenueThenHide) {
  Init();
  Watch(AdKind::Interstitial);
  Mediation::Load(AdKind::Interstitial, "u");
  world->Advance(1.1f);
  Mediation::Show(AdKind::Interstitial, "u", "301");
  // Being ready ends at the call to Show, before the world has moved on at all.
  EXPECT_FALSE(Mediation::IsReady(AdKind::Interstitial, "u")) << "a shown ad is used up";
  world->Advance(5.2f);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"loaded", "displayed", "revenue", "hidden"}));
  // Index 1 is "displayed" and index 3 "hidden", so this measures the view itself without the
  // loading.
  EXPECT_NEAR(times[3] - times[1], 5.0, 0.02);
  auto shows = Mediation::Record("interstitial", "show");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].detail["placement"], "301");
  auto revenue = Mediation::Record("interstitial", "revenue");
  ASSERT_EQ(revenue.size(), 1u);
  EXPECT_GE(revenue[0].detail["revenue"].get<double>(), profile.format(AdKind::Interstitial).revenueMin);
}

// The offset counts from the hide, not from the display: with a view of 15 s, -1 puts the reward
// at 14 s and 0.3 at 15.3 s. The order leaves out the "loaded" that comes first in both cases.
struct RewardCase {
  float offset;
  std::vector<std::string> order;
  double rewardAfterDisplay;
};

class RewardOrderTest : public MediationTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardOrderTest, RewardAtItsOffsetAroundTheHide) {
  profile.format(AdKind::Rewarded).rewardOffset = GetParam().offset;
  Mediation::SetProfile(profile);
  Init();
  Watch(AdKind::Rewarded);
  Mediation::Load(AdKind::Rewarded, "r");
  world->Advance(1.1f);
  Mediation::Show(AdKind::Rewarded, "r");
  // Long enough for the 15 s view and a reward 0.3 s after it.
  world->Advance(17.f);
  auto s = Seen();
  ASSERT_EQ(std::vector<std::string>(s.begin() + 1, s.end()), GetParam().order);
  size_t reward = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == "reward") reward = i;
  // The order check above has already made sure that "reward" was seen, so the index no longer
  // holds its starting value.
  EXPECT_NEAR(times[reward] - times[1], GetParam().rewardAfterDisplay, 0.02);
}

// The last argument names the cases by the sign of the offset. Test names must be unique, so a
// further case with the same sign needs a different naming rule.
INSTANTIATE_TEST_SUITE_P(
    Offsets, RewardOrderTest,
    ::testing::Values(RewardCase{-1.f, {"displayed", "revenue", "reward", "hidden"}, 14.0},
                      RewardCase{0.3f, {"displayed", "revenue", "hidden", "reward"}, 15.3}),
    [](const auto& info) { return info.param.offset < 0 ? "RewardBeforeTheHide" : "RewardAfterTheHide"; });

TEST_F(MediationTest, NoFillOfflineAndUninitialisedLoadsFailWithTheirMessages) {
  Watch(AdKind::AppOpen);
  std::vector<std::string> errors;
  // A second handler beside Watch, because Watch keeps only the kind of report and not its
  // message.
  auto sub =
      Mediation::ReportsOf(AdKind::AppOpen).onLoadFailed.Add([&](const std::string&, const ErrorInfo& e) {
        errors.push_back(e.message);
      });
  Mediation::Load(AdKind::AppOpen, "o");  // before initialisation
  // Lets the first failure arrive before Init, so the messages come in the order of the loads.
  world->Advance(1.1f);
  Init();
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  Mediation::Load(AdKind::AppOpen, "o");
  world->Advance(1.1f);
  // The network has to be back first, or the next load could fail for being offline and not with
  // the queued message.
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  Mediation::QueueLoadOutcome(AdKind::AppOpen, false, std::nullopt, "Network timeout");
  Mediation::Load(AdKind::AppOpen, "o");
  world->Advance(1.1f);
  // The queued outcome was used up by the load before, so this one fails for its empty unit.
  Mediation::Load(AdKind::AppOpen, "");
  world->Advance(1.1f);
  EXPECT_EQ(errors, (std::vector<std::string>{"SDK not initialized", "No network connection",
                                              "Network timeout", "Invalid ad unit identifier"}));
  // The handler writes to a local list by reference, so it is removed before that list goes away.
  sub.Remove();
}

TEST_F(MediationTest, SecondLoadWhileOneIsInFlightIsIgnored) {
  Init();
  Watch(AdKind::Interstitial);
  Mediation::Load(AdKind::Interstitial, "u");
  // Half of the 1 s latency, so the first load is still running when the second is asked for.
  world->Advance(0.5f);
  Mediation::Load(AdKind::Interstitial, "u");
  // Had the second load started as well, its report would be due at 1.5 s and would show up in
  // this time.
  world->Advance(2.f);
  EXPECT_EQ(Seen(), std::vector<std::string>{"loaded"});
  auto loads = Mediation::Record("interstitial", "load");
  ASSERT_EQ(loads.size(), 2u);
  // The ignored call sends no report but still leaves a row, marked in its detail.
  EXPECT_TRUE(loads[1].detail.contains("ignored"));
}

TEST_F(MediationTest, ShowWithoutAReadyAdFailsToDisplay) {
  Init();
  Watch(AdKind::Interstitial);
  Mediation::Show(AdKind::Interstitial, "u");
  // Two steps are enough, as this failure does not wait for a load latency.
  world->Step(2);
  EXPECT_EQ(Seen(), std::vector<std::string>{"display_failed"});
}

TEST_F(MediationTest, ViewsRefreshAndPayPerVisibleImpression) {
  // The fixture sets this to 0, so refreshing has to be turned on here.
  profile.format(AdKind::MRec).refreshInterval = 10;
  Mediation::SetProfile(profile);
  Init();
  Watch(AdKind::MRec);
  Mediation::CreateView(AdKind::MRec, "m", ViewPosition::BottomCenter);
  world->Advance(1.1f);
  EXPECT_EQ(Seen(), std::vector<std::string>{"loaded"}) << "created hidden: no impression";
  Mediation::ShowView(AdKind::MRec, "m");
  world->Step(2);
  EXPECT_EQ(Seen().back(), "revenue");
  world->Advance(11.f);  // refreshed while visible: another load and impression
  EXPECT_EQ(Seen(), (std::vector<std::string>{"loaded", "revenue", "loaded", "revenue"}));
  Mediation::HideView(AdKind::MRec, "m");
  // Hiding does not stop the refresh: 10 s plus the 1 s load bring a fifth report, "loaded", but
  // no "revenue" follows it.
  world->Advance(11.f);
  EXPECT_EQ(Seen().size(), 5u);
  EXPECT_EQ(Seen().back(), "loaded");
  Mediation::DestroyView(AdKind::MRec, "m");
  // Covers two more intervals with their loads, so a refresh still running would be seen.
  world->Advance(25.f);
  EXPECT_EQ(Seen().size(), 5u) << "a destroyed view stops refreshing";
}

TEST_F(MediationTest, ViewLayoutFollowsThePositionAndDensity) {
  Init();
  // The numbers follow from a screen of 1080 x 1920 with y growing upwards: right is 1080 - 320 =
  // 760, the centre (1080 - 320) / 2 = 380, the top 1920 - 50 = 1870, the middle (1920 - 50) / 2 =
  // 935.
  const std::pair<ViewPosition, engine::Rect> table[] = {
      {ViewPosition::TopLeft, {0, 1870, 320, 50}},    {ViewPosition::TopCenter, {380, 1870, 320, 50}},
      {ViewPosition::TopRight, {760, 1870, 320, 50}}, {ViewPosition::Centered, {380, 935, 320, 50}},
      {ViewPosition::CenterLeft, {0, 935, 320, 50}},  {ViewPosition::CenterRight, {760, 935, 320, 50}},
      {ViewPosition::BottomLeft, {0, 0, 320, 50}},    {ViewPosition::BottomCenter, {380, 0, 320, 50}},
      {ViewPosition::BottomRight, {760, 0, 320, 50}}};
  for (auto& [position, rect] : table) {
    // The unit is the same each time, so creating it again has to move the view to the new
    // position.
    Mediation::CreateView(AdKind::Banner, "b", position);
    EXPECT_EQ(Mediation::ViewLayout(AdKind::Banner, "b"), rect) << static_cast<int>(position);
  }
  profile.screenDensity = 2;
  Mediation::SetProfile(profile);
  // The loop left the banner at BottomRight. At density 2 it measures 640 x 100, so x is 1080 -
  // 640 = 440. The view was not created again: the layout follows the profile in force.
  EXPECT_EQ(Mediation::ViewLayout(AdKind::Banner, "b"), (engine::Rect{440, 0, 640, 100}));
  // A unit without a view gives an empty rectangle and no error.
  EXPECT_EQ(Mediation::ViewLayout(AdKind::Banner, "none"), (engine::Rect{}));
  Mediation::CreateView(AdKind::MRec, "m", ViewPosition::BottomCenter);
  EXPECT_EQ(Mediation::ViewLayout(AdKind::MRec, "m").width, 600);
}

TEST_F(MediationTest, AppIsPausedWhileAFullScreenAdIsUpWhenTheProfileSaysSo) {
  profile.pauseAppOnFullscreen = true;
  Mediation::SetProfile(profile);
  Init();
  // Starts as true, so a hidden report that never comes fails the test as well.
  bool pausedAtHidden = true;
  auto sub = Mediation::ReportsOf(AdKind::AppOpen).onHidden.Add([&](auto&, auto&) {
    pausedAtHidden = engine::Application::isPaused();
  });
  Mediation::Load(AdKind::AppOpen, "o");
  world->Advance(1.1f);
  Mediation::Show(AdKind::AppOpen, "o");
  world->Step(2);
  EXPECT_TRUE(engine::Application::isPaused());
  world->Advance(5.2f);
  EXPECT_FALSE(engine::Application::isPaused());
  EXPECT_FALSE(pausedAtHidden) << "the app resumes before the hidden report";
  sub.Remove();
}

TEST_F(MediationTest, InteractiveViewerClosesOnlyAfterTheCountdown) {
  // Replaces the simulated viewer, who would close the ad at the end of its view time, with
  // explicit calls to close and click.
  Mediation::SetInteractiveViewer(true);
  Init();
  Watch(AdKind::Rewarded);
  Mediation::Load(AdKind::Rewarded, "r");
  world->Advance(1.1f);
  Mediation::Show(AdKind::Rewarded, "r");
  world->Step(2);
  auto shown = Mediation::Fullscreen();
  ASSERT_TRUE(shown.has_value());
  // The ad can be closed from the moment of the reward: 15 s of view less the 1 s by which the
  // reward comes before the hide.
  EXPECT_NEAR(shown->closableAt - shown->displayedAt, 14.0, 1e-6);
  // Too early, so the call is refused and the ad stays up.
  EXPECT_FALSE(Mediation::CloseFullscreen());
  Mediation::ClickFullscreen();
  // Goes past the 14 s countdown and also past the 15 s after which a simulated viewer would have
  // closed the ad.
  world->Advance(20.f);
  EXPECT_TRUE(Mediation::Fullscreen().has_value()) << "no simulated viewer: it stays until closed";
  EXPECT_TRUE(Mediation::CloseFullscreen());
  world->Step(2);
  EXPECT_FALSE(Mediation::Fullscreen().has_value());
  EXPECT_EQ(Seen(),
            (std::vector<std::string>{"loaded", "displayed", "revenue", "clicked", "reward", "hidden"}));
}

TEST_F(MediationTest, SameSeedSameRunDifferentSeedDifferentDraws) {
  // Plays one whole session in a world of its own and returns its record as text. The seed is set
  // before the profile and the first load, so that the draws start from it.
  auto run = [](uint64_t seed) {
    engine::testing::TestWorld w;
    engine::Random::SetSeed(seed);
    Profile p;
    p.initLatency = 0.1f;
    // Half of the loads fail on average, so loaded and failed rows in the text also depend on the
    // draws.
    p.format(AdKind::Interstitial).fillRate = 0.5f;
    Mediation::SetProfile(p);
    Mediation::Initialize();
    w.Advance(0.2f);
    for (int i = 0; i < 20; ++i) {
      Mediation::Load(AdKind::Interstitial, "u");
      w.Advance(2.1f);
    }
    std::string out;
    for (auto& r : Mediation::Record()) out += r.call + r.detail.dump() + ";";
    // Puts the default seed back, so that tests running later do not inherit this one.
    engine::Random::SetSeed(engine::Random::DEFAULT_SEED);
    return out;
  };
  // Drops the fixture's world first, so that each run has the only one.
  world.reset();
  const std::string a = run(1), b = run(1), c = run(2);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(MediationTest, RecordUsesOnlyTheDocumentedWords) {
  std::vector<RecordRow> sunk;
  // Set before Init, so the sink also gets the first rows and its count can equal the whole
  // record's at the end.
  Mediation::SetRecordSink([&](const RecordRow& r) { sunk.push_back(r); });
  // A rate of 1 makes the click on the rewarded ad certain, not a matter of chance.
  profile.format(AdKind::Rewarded).clickRate = 1;
  Mediation::SetProfile(profile);
  Init();
  Mediation::SetUserId("USER_ID");
  Mediation::ShowConsentForm(nullptr);
  Mediation::ShowDebugger();
  Mediation::CreateView(AdKind::Banner, "b", ViewPosition::BottomCenter);
  Mediation::ShowView(AdKind::Banner, "b");
  Mediation::Load(AdKind::Rewarded, "r");
  // Both the banner and the rewarded load end here; the rewarded ad has to be ready before Show.
  world->Advance(1.1f);
  Mediation::ClickView(AdKind::Banner, "b");
  Mediation::Show(AdKind::Rewarded, "r");
  Mediation::HideView(AdKind::Banner, "b");
  Mediation::DestroyView(AdKind::Banner, "b");
  // Nothing was loaded for this unit, which produces "display_failed"; the queued outcome below
  // produces "load_failed".
  Mediation::Show(AdKind::Interstitial, "none");
  Mediation::QueueLoadOutcome(AdKind::AppOpen, false);
  Mediation::Load(AdKind::AppOpen, "o");
  // Lets the 15 s rewarded view run to its end, which brings "reward" and "hidden".
  world->Advance(17.f);
  const std::set<std::string> formats{"", "banner", "mrec", "interstitial", "app_open", "rewarded"};
  const std::set<std::string> calls{"init",   "initialized", "user_id",   "consent_form",   "debugger",
                                    "create", "destroy",     "load",      "loaded",         "load_failed",
                                    "show",   "hide",        "displayed", "display_failed", "clicked",
                                    "hidden", "reward",      "revenue"};
  std::set<std::string> used;
  for (auto& r : Mediation::Record()) {
    EXPECT_TRUE(formats.count(r.format)) << r.format;
    EXPECT_TRUE(calls.count(r.call)) << r.call;
    EXPECT_TRUE(r.detail.is_object());
    used.insert(r.call);
  }
  // Equality works both ways: a word that no call above produces fails the test, just as an
  // unknown one would. A new word therefore needs both an entry in the set and a call here.
  EXPECT_EQ(used, calls) << "every word is exercised";
  EXPECT_EQ(sunk.size(), Mediation::Record().size());
  // The sink refers to a local list, so it is taken out before that list goes away.
  Mediation::SetRecordSink(nullptr);
}

TEST_F(MediationTest, ProfileReaderKeepsDefaultsForBadMembers) {
  const auto doc = nlohmann::json::parse(R"({
    "callbacksOnWorker": false, "offline": true,
    "mediation": {
      "initLatency": "never", "consentGeography": "Gdpr", "screenDensity": 2, "pauseAppOnFullscreen": true,
      "screenWidth": 720, "bannerWidth": 468, "bannerHeight": 60, "revenueMin": 0.001, "revenueMax": 0.05,
      "loadErrorText": "No fill", "fill": 0.8, "rewardAtSeconds": 12,
      "interstitial": {"fill": 0.25, "loadLatencyMin": 0.5, "loadLatencyMax": 3, "viewSeconds": 4, "networks": ["A", "B"]},
      "rewarded": {"showFailureRate": 7, "loadLatencyMin": 3, "loadLatencyMax": 1},
      "banner": {"refreshSeconds": 15},
      "poster": {}
    }
  })");
  engine::testing::TestWorld w2;
  // Takes the section and also the whole document, because callbacksOnWorker and offline stand at
  // the top level, outside "mediation".
  const Profile p = Profile::FromJson(doc["mediation"], &doc);
  EXPECT_EQ(p.callbackThread, CallbackThread::Main);
  EXPECT_TRUE(p.offline);
  // The word "never" becomes an empty latency, which is the state the NeverInitialisingProfile
  // test sets by hand.
  EXPECT_FALSE(p.initLatency.has_value());
  EXPECT_EQ(p.geography, ConsentGeography::Gdpr);
  EXPECT_EQ(p.screenDensity, 2.f);
  EXPECT_TRUE(p.pauseAppOnFullscreen);
  EXPECT_EQ(p.screenWidth, 720);
  EXPECT_EQ(p.format(AdKind::Banner).size, (engine::Vector2{468, 60}));
  EXPECT_FLOAT_EQ(p.format(AdKind::Banner).refreshInterval, 15.f);
  const auto& inter = p.format(AdKind::Interstitial);
  EXPECT_FLOAT_EQ(inter.fillRate, 0.25f) << "the format's own value wins";
  EXPECT_FLOAT_EQ(inter.latencyMax, 3.f);
  EXPECT_FLOAT_EQ(inter.viewTime, 4.f);
  EXPECT_EQ(inter.networks, (std::vector<std::string>{"A", "B"}));
  // The single text of the section becomes a list with one entry in the format.
  EXPECT_EQ(inter.errorMessages, (std::vector<std::string>{"No fill"}));
  EXPECT_DOUBLE_EQ(inter.revenueMax, 0.05);
  const auto& rewarded = p.format(AdKind::Rewarded);
  EXPECT_FLOAT_EQ(rewarded.fillRate, 0.8f) << "section-wide value";
  // This reader puts the default back for a number out of range, while sandbox::Profile moves a
  // failRate of 3 to the limit 1.
  EXPECT_FLOAT_EQ(rewarded.displayFailureRate, 0.f) << "out of range: default kept";
  // A reversed pair of 3 and 1 becomes 3 and 3 here; sandbox::Profile swaps such a pair instead.
  EXPECT_FLOAT_EQ(rewarded.latencyMax, rewarded.latencyMin) << "max below min: the minimum";
  // The file gives the reward as seconds from the display, the format keeps it relative to the
  // hide: 12 - 15 = -3.
  EXPECT_FLOAT_EQ(rewarded.rewardOffset, 12.f - 15.f);
  EXPECT_TRUE(w2.LogContains("mediation.rewarded.showFailureRate", engine::LogLevel::Error));
  EXPECT_TRUE(w2.LogContains("unknown setting 'mediation.poster'", engine::LogLevel::Warning));
}

TEST_F(MediationTest, ProfileOfTheShippedSandboxFileReadsCleanly) {
  std::ifstream in(std::string(FACEDROP_DEFAULT_ASSETS_DIR) + "/config/sandbox.json");
  ASSERT_TRUE(in);
  const auto doc = nlohmann::json::parse(in);
  // Clears what came before, so a complaint found below comes from this reading.
  world->ClearLog();
  const Profile p = Profile::FromJson(doc.contains("mediation") ? doc["mediation"] : nlohmann::json(), &doc);
  EXPECT_FALSE(world->LogContains("sandbox profile: mediation"));
  // The two minus signs amount to view time plus offset, 15 - 1 = 14 s after the display.
  EXPECT_FLOAT_EQ(p.format(AdKind::Rewarded).viewTime - (-p.format(AdKind::Rewarded).rewardOffset), 14.f);
}

TEST_F(MediationTest, NeverInitialisingProfile) {
  // An empty latency means that the initialisation never ends, unlike 0.
  profile.initLatency.reset();
  Mediation::SetProfile(profile);
  int reports = 0;
  auto sub = Mediation::onInitialized().Add([&](const SdkConfiguration&) { ++reports; });
  Mediation::Initialize();
  world->Advance(30.f);
  EXPECT_EQ(reports, 0);
  EXPECT_FALSE(Mediation::IsInitialized());
  EXPECT_EQ(Mediation::Configuration().consentFlowUserGeography, ConsentGeography::Unknown);
  sub.Remove();
}

TEST_F(MediationTest, CallsFromOtherThreadsAreSafe) {
  Init();
  // Atomic because the reports come from the worker thread while this thread reads the count.
  std::atomic<int> loaded{0};
  auto sub = Mediation::ReportsOf(AdKind::Rewarded).onLoaded.Add([&](auto&, auto&) { ++loaded; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) {
        // t * 25 + i gives each call its own unit from 0 to 99. With shared units some loads would
        // be ignored as already running, and the count would fall short of 100.
        Mediation::Load(AdKind::Rewarded, "unit" + std::to_string(t * 25 + i));
        (void)Mediation::IsReady(AdKind::Rewarded, "unit0");
        (void)Mediation::Units();
      }
    });
  for (auto& th : threads) th.join();
  // The 1 s latencies run out only as the world advances, so moving it after the joins brings in
  // all the loads together.
  world->Advance(1.2f);
  EXPECT_EQ(loaded, 100);
  EXPECT_EQ(Mediation::Units().size(), 100u);
  sub.Remove();
}

}  // namespace
