/*
 * Runs the attribution wrapper against the sandbox and reads back the rows it leaves in the
 * attribution table, grouped by kind. A test creates the wrapper's object, lets a Step start it,
 * then calls the static tracking functions. One revenue call can leave two rows: the revenue
 * report and, while the static logAdRevenueAsEvent is on, an event with the same parameters.
 * Options and sandbox profiles have to be set before the Step that starts the wrapper.
 */
#include <gtest/gtest.h>

#include "analytics/AppsFlyerWrapper.h"
#include "analytics/FirebaseManager.h"
#include "engine/app/Application.h"
#include "engine/resources/Templates.h"
#include "engine/testing/TestWorld.h"
#include "sandbox/Sandbox.h"
#include "tests/support/SandboxTesting.h"

using namespace Brevant::FirebaseManagerNS;
using sandbox_testing::Query;
using Rows = std::vector<std::vector<std::string>>;

namespace {

class AppsFlyerWrapperTest : public ::testing::Test {
 protected:
  // Returns null when the template cannot be instantiated, so callers assert on the result before
  // tracking anything.
  AppsFlyerWrapper* StartWrapper() {
    auto* go = engine::Templates::Instantiate("AppsFlyerWrapper");
    w.Step();  // the wrapper starts the SDK when its object starts
    return go ? go->GetComponent<AppsFlyerWrapper>() : nullptr;
  }
  Rows Attribution(const std::string& kind) {
    return Query("SELECT name, payload FROM attribution WHERE kind='" + kind + "' ORDER BY seq");
  }
  engine::testing::TestWorld w;
};

}  // namespace

// AdMob revenue is given in micros and MAX revenue in currency units: 1234 becomes 0.001234, while
// 0.0012 is passed on as it is. The event carries the amount as text with seven decimals, so
// 0.001234 reads "0.0012340".
TEST_F(AppsFlyerWrapperTest, RevenueTextsAndParametersFollowTheReportFormat) {
  ASSERT_TRUE(StartWrapper());
  AppsFlyerWrapper::TrackRevenueAdmob(1234, "USD", "", std::nullopt);
  AppsFlyerWrapper::TrackRevenueMAX(0.0012, "USD", "",
                                    StringDictionary{{"ad_unit_id", "301"}, {"precision_type", "exact"}});
  // The third argument names the event and falls back to "show_ad" when empty. It does not alter
  // af_content_type, which stays "max_revenue".
  AppsFlyerWrapper::TrackRevenueMAX(0.5, "EUR", "mrec_revenue", std::nullopt);
  EXPECT_EQ(
      Attribution("revenue"),
      (Rows{
          {"admob", R"({"mediationNetwork":"GoogleAdMob","revenue":0.001234,"currency":"USD",)"
                    R"("params":{"af_quantity":"1","af_content_type":"admob_revenue"}})"},
          {"max",
           R"({"mediationNetwork":"ApplovinMax","revenue":0.0012,"currency":"USD","params":)"
           R"({"af_quantity":"1","af_content_type":"max_revenue","ad_unit_id":"301","precision_type":"exact"}})"},
          {"max", R"({"mediationNetwork":"ApplovinMax","revenue":0.5,"currency":"EUR",)"
                  R"("params":{"af_quantity":"1","af_content_type":"max_revenue"}})"}}));
  EXPECT_EQ(
      Attribution("event"),
      (Rows{{"show_ad", R"({"af_quantity":"1","af_content_type":"admob_revenue","af_currency":"USD",)"
                        R"("revenue":"0.0012340"})"},
            {"show_ad", R"({"af_quantity":"1","af_content_type":"max_revenue","ad_unit_id":"301",)"
                        R"("precision_type":"exact","af_currency":"USD","revenue":"0.0012000"})"},
            {"mrec_revenue", R"({"af_quantity":"1","af_content_type":"max_revenue","af_currency":"EUR",)"
                             R"("revenue":"0.5000000"})"}}));
  EXPECT_TRUE(w.LogContains("AppsFlyer tracked 0.0012340 USD"));
  EXPECT_TRUE(w.LogContains("AppsFlyer tracked 0.0012 USD")) << "MAX prints the revenue's default text";
  // Minus 0.00000004 is less than half of the seventh decimal, so it rounds to zero but keeps its
  // minus sign.
  EXPECT_EQ(AppsFlyerWrapper::RevenueText(-0.00000004), "-0.0000000");
}

// When a duplicate key is noticed depends on who sets it. af_quantity is part of the report's own
// parameters, so the call throws before sending. revenue is added only for the event, so by then
// the report has already gone out.
TEST_F(AppsFlyerWrapperTest, AKeyTheReportSetsItselfFailsTheReport) {
  ASSERT_TRUE(StartWrapper());
  EXPECT_THROW(AppsFlyerWrapper::TrackRevenueAdmob(10, "USD", "", StringDictionary{{"af_quantity", "2"}}),
               std::invalid_argument);
  EXPECT_TRUE(Attribution("revenue").empty()) << "refused before the report";
  EXPECT_THROW(AppsFlyerWrapper::TrackRevenueMAX(0.1, "USD", "", StringDictionary{{"revenue", "x"}}),
               std::invalid_argument);
  EXPECT_EQ(Attribution("revenue").size(), 1u) << "the module got it; the event did not go out";
  EXPECT_TRUE(Attribution("event").empty());
  // With the event switched off nothing adds a revenue key of its own, so the same call now
  // succeeds.
  AppsFlyerWrapper::logAdRevenueAsEvent = false;
  AppsFlyerWrapper::TrackRevenueMAX(0.1, "USD", "", StringDictionary{{"revenue", "x"}});
  EXPECT_EQ(Attribution("revenue").size(), 2u) << "without the event, the key is only a parameter";
}

// Until the first Step the object exists but has not started. Events in that time are lost, not
// queued: neither "early" nor the show_ad event of the revenue call is in the list below. The
// revenue report itself is kept, with moduleStarted false.
TEST_F(AppsFlyerWrapperTest, EventsWaitForTheStartAndFocusLossSendsTheConfiguredEvent) {
  auto* go = engine::Templates::Instantiate("AppsFlyerWrapper");
  ASSERT_TRUE(go);
  AppsFlyerWrapper::LogEvent("early");
  engine::Application::NotifyFocus(false);  // before the object has started: nothing is sent
  engine::Application::NotifyFocus(true);
  AppsFlyerWrapper::TrackRevenueMAX(0.25, "USD", "", std::nullopt);  // the module takes it, marked
  w.Step();
  EXPECT_TRUE(AppsFlyerWrapper::Initialized());
  // The same focus loss now sends in_background, the event name configured on the template.
  engine::Application::NotifyFocus(false);
  AppsFlyerWrapper::LogEvent("level_done", "face", 3);
  AppsFlyerWrapper::LogEvent("ratio", "value", 0.1);
  EXPECT_EQ(Attribution("event"), (Rows{{"in_background", R"({"":""})"},
                                        {"level_done", R"({"face":"3"})"},
                                        {"ratio", R"({"value":"0.1"})"}}));
  EXPECT_NE(Attribution("revenue")[0][1].find(R"("moduleStarted":false)"), std::string::npos);
  const auto start = Attribution("start");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_NE(start[0][1].find(R"("devKey":"sbx***7Rw","appId":"com.brevant.facedrop")"), std::string::npos)
      << "keys from the keys asset, masked";
  EXPECT_NE(start[0][1].find(R"("purchaseConnector":true)"), std::string::npos);
  // The conversion data arrives some time after the start, so the clock has to move on before the
  // log is checked.
  w.Advance(1.1f);
  EXPECT_TRUE(w.LogContains("AppsFlyer: didReceiveConversionData: {\"af_status\":\"Organic\""));
  AppsFlyerWrapper::LogEvent("bad-name");
  EXPECT_TRUE(
      w.LogContains("Event 'bad-name' with param '' contains invalid characters", engine::LogLevel::Error));
  EXPECT_TRUE(Query("SELECT 1 FROM crash").empty()) << "the attribution check never reports a crash";
}

// A connector that throws must not undo the start: the exception is logged and the wrapper still
// counts as initialized.
TEST_F(AppsFlyerWrapperTest, OptionsAndTheConnectorFailurePath) {
  sandbox::Profile p;
  p.attribution.purchaseConnectorThrows = true;
  sandbox::Sandbox::SetProfile(p);
  auto* go = engine::GameObject::Create("Wrapper");
  auto* wrapper = go->AddComponent<AppsFlyerWrapper>();
  // Set before the Step below, because the options must be in place when the object starts.
  wrapper->getConversionData = false;
  wrapper->eventLogOnAppLoseFocus = "";
  w.Step();
  EXPECT_TRUE(AppsFlyerWrapper::Initialized());
  EXPECT_TRUE(
      w.LogContains("std::runtime_error: purchase connector: the in-app purchase package is not installed",
                    engine::LogLevel::Error));
  EXPECT_TRUE(w.LogContains("AppsFlyer purchase connector failed to start"));
  engine::Application::NotifyFocus(false);
  w.Advance(2);
  EXPECT_TRUE(Attribution("event").empty()) << "an empty focus event name disables it";
  EXPECT_TRUE(Attribution("conversion").empty()) << "no receiver, no conversion data";
  // Held through a Ref because the object is destroyed during the Step: the Ref then reports null,
  // where a plain pointer would dangle.
  engine::Ref<AppsFlyerWrapper> second =
      engine::GameObject::Create("Second")->AddComponent<AppsFlyerWrapper>();
  w.Step();
  EXPECT_TRUE(second.IsNull()) << "the later copy destroys itself";
  EXPECT_EQ(AppsFlyerWrapper::Instance(), wrapper);
}

// The token needs both Firebase and a started wrapper, and is passed on once when it arrives.
TEST_F(AppsFlyerWrapperTest, TheUninstallTokenFollowsFirebaseReadiness) {
  ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
  ASSERT_TRUE(StartWrapper());
  w.Advance(2.5f);  // ready at 0.3 s, the registration token at 2 s
  const auto tokens = Attribution("uninstall_token");
  ASSERT_EQ(tokens.size(), 1u);
  // Only the length is compared: three characters, three asterisks, three characters. The token's
  // own letters do not matter.
  EXPECT_EQ(tokens[0][1].size(), std::string(R"({"token":"abc***xyz"})").size())
      << "masked: " << tokens[0][1];

  // A second world starts with an empty record, so the token row from the first half cannot be
  // counted here.
  engine::testing::TestWorld failing;
  sandbox::Profile p;
  p.analytics.dependencyStatus = "UnavailableOther";
  sandbox::Sandbox::SetProfile(p);
  ASSERT_TRUE(engine::Templates::Instantiate("FirebaseManager"));
  ASSERT_TRUE(engine::Templates::Instantiate("AppsFlyerWrapper"));
  // Three seconds is past the moment at which the token arrived in the working case.
  failing.Advance(3);
  EXPECT_TRUE(Attribution("uninstall_token").empty()) << "without Firebase no token is ever passed";
}
