/*
 * Checks how a sandbox Profile gets its values: from the defaults coded in the type, from parsed
 * JSON, from a file on disk and from the configurations in the assets. The tests go from the
 * narrowest fault to the widest, first single bad members inside good JSON, then whole files that
 * cannot be read or parsed. They look both at the resulting values and at the log, which a
 * TestWorld built before the reading collects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/resources/Resources.h"
#include "engine/testing/TestWorld.h"
#include "sandbox/Profile.h"

using sandbox::Profile;
using Json = nlohmann::ordered_json;

TEST(Profile, CodedDefaultsAreTheDesignDefaults) {
  Profile p;
  EXPECT_TRUE(p.callbacksOnWorker);
  EXPECT_DOUBLE_EQ(p.analytics.readyLatency, 0.3);
  EXPECT_DOUBLE_EQ(p.remoteConfig.fetchLatency, 0.8);
  EXPECT_DOUBLE_EQ(p.mediation.initLatency, 1.5);
  EXPECT_DOUBLE_EQ(p.mediation.interstitial.loadLatencyMin, 0.5);
  EXPECT_DOUBLE_EQ(p.mediation.interstitial.loadLatencyMax, 2.0);
  EXPECT_DOUBLE_EQ(p.mediation.banner.fill, 1.0);
  EXPECT_DOUBLE_EQ(p.mediation.interstitial.viewSeconds, 5);
  EXPECT_DOUBLE_EQ(p.mediation.appOpen.viewSeconds, 5);
  EXPECT_DOUBLE_EQ(p.mediation.rewarded.viewSeconds, 15);
  EXPECT_DOUBLE_EQ(p.mediation.rewardAtSeconds, 14);
  EXPECT_DOUBLE_EQ(p.mediation.screenDensity, 1);
  // Packs both sides into one number, 320 * 1000 + 50 = 320050, so a single comparison checks
  // them; this holds only while the height stays below 1000.
  EXPECT_EQ(p.mediation.bannerWidth * 1000 + p.mediation.bannerHeight, 320050);
  EXPECT_EQ(p.mediation.mrecWidth * 1000 + p.mediation.mrecHeight, 300250);
}

TEST(Profile, BadMembersAreReportedAndKeepTheirDefaults) {
  engine::testing::TestWorld w;
  // Three kinds of repair are mixed here. A wrong type or unknown word keeps the default, a number
  // out of range moves to the nearest limit (-2 becomes 0, 3 becomes 1), and a reversed pair is
  // swapped (4 and 1 become 1 and 4).
  const auto p = Profile::FromJson(Json::parse(R"({
    "analytics": {"readyLatency": -2, "dependencyStatus": 7},
    "remoteConfig": {"failure": "sometimes", "failRate": 3, "fetchLatency": "slow"},
    "mediation": {"fill": 0.25, "rewarded": {"fill": 0.75, "loadLatencyMin": 4, "loadLatencyMax": 1}},
    "typo": true
  })"));
  EXPECT_DOUBLE_EQ(p.analytics.readyLatency, 0);
  EXPECT_EQ(p.analytics.dependencyStatus, "Available");
  EXPECT_EQ(p.remoteConfig.failure, "none");
  EXPECT_DOUBLE_EQ(p.remoteConfig.failRate, 1);
  EXPECT_DOUBLE_EQ(p.remoteConfig.fetchLatency, 0.8);
  EXPECT_DOUBLE_EQ(p.mediation.banner.fill, 0.25) << "the section's fill sets every format";
  EXPECT_DOUBLE_EQ(p.mediation.rewarded.fill, 0.75) << "a format's own fill wins";
  EXPECT_DOUBLE_EQ(p.mediation.rewarded.loadLatencyMin, 1);
  EXPECT_DOUBLE_EQ(p.mediation.rewarded.loadLatencyMax, 4);
  for (const char* line :
       {"'analytics.readyLatency' = -2 is negative", "'analytics.dependencyStatus' must be a string",
        "'remoteConfig.failure' = 'sometimes'", "'remoteConfig.failRate' = 3 is outside [0, 1]",
        "'remoteConfig.fetchLatency' must be a number", "unknown setting 'typo'"})
    EXPECT_TRUE(w.LogContains(line)) << line;
}

TEST(Profile, UnreadableOrBrokenFilesFallBackWithAnErrorLine) {
  engine::testing::TestWorld w;
  EXPECT_FALSE(Profile::FromFile((w.dataDir() / "missing.json").string()));
  const auto broken = w.dataDir() / "broken.json";
  // The unnamed stream is destroyed at the end of the statement, which closes the file before
  // FromFile opens it.
  std::ofstream(broken) << "{ not json";
  EXPECT_FALSE(Profile::FromFile(broken.string()));
  EXPECT_TRUE(w.LogContains("cannot read", engine::LogLevel::Error));
  EXPECT_TRUE(w.LogContains("is not valid JSON", engine::LogLevel::Error));
  const auto good = w.dataDir() / "slowish.json";
  std::ofstream(good) << R"({"callbacksOnWorker": false, "offline": true})";
  auto p = Profile::FromFile(good.string());
  ASSERT_TRUE(p);
  // The JSON holds no name, so the name has to come from the file name without its extension.
  EXPECT_EQ(p->name, "slowish");
  EXPECT_FALSE(p->callbacksOnWorker);
  EXPECT_TRUE(p->offline);
}

// Every shipped profile reads without a single complaint.
TEST(Profile, ShippedProfilesAreClean) {
  for (const char* name : {"sandbox", "sandbox_nofill", "sandbox_slow", "sandbox_flaky", "sandbox_offline"}) {
    // A new world for each name, so that a complaint is reported against the profile that caused
    // it.
    engine::testing::TestWorld w;
    const Profile p = Profile::FromAssets(std::string("config/") + name);
    EXPECT_EQ(p.name, name);
    // Relies on the log levels being declared in order of severity.
    for (auto& e : w.log()) EXPECT_LT(e.level, engine::LogLevel::Warning) << name << ": " << e.message;
  }
  engine::testing::TestWorld w;
  EXPECT_DOUBLE_EQ(Profile::FromAssets("config/sandbox_nofill").mediation.interstitial.fill, 0);
  EXPECT_TRUE(Profile::FromAssets("config/sandbox_offline").offline);
}
