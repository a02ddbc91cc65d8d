// Secrets and outside text in a release build: the attribution developer key and the service tokens
// never reach the log or a file in the clear, and outside text stays data in the settings store's SQL.
#include <set>

#include "analytics/FirebaseRemoteConfigHelper.h"
#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/prefs/DataFolder.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"
#include "sandbox/analytics/Analytics.h"
#include "tests/hostile/HostileSupport.h"

namespace {

namespace fs = std::filesystem;
using Helper = Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper;

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HostileSecurity, AReleaseStartUpNeverLogsOrStoresTheAttributionKeyOrTheTokensInTheClear) {
  hostile::StartUp s("", "", [] { engine::Application::SetDebugBuild(false); });
  ASSERT_TRUE(s.RunToList());
  EXPECT_FALSE(engine::Application::isDebugBuild());
  s.w.Advance(4);  // the messaging token arrives 2 s after readiness and goes to the uninstall measurement
  engine::Application::NotifyFocus(false);  // the attribution's focus event
  s.w.Step(2);
  engine::Application::NotifyFocus(true);
  s.w.Step(2);

  const auto keys = nlohmann::json::parse(FileText(engine::Resources::Root() / "config/attribution.json"));
  const std::string devKey = keys.at("devKey").get<std::string>();
  ASSERT_NE(Helper::instance(), nullptr);
  const std::map<std::string, std::string> secrets = {
      {"the attribution developer key", devKey},
      {"the installations token", Helper::instance()->firebaseInstanceId},
      {"the messaging token", sandbox::Messaging::RegistrationToken()},
  };
  for (const auto& [what, secret] : secrets) {
    SCOPED_TRACE(what);
    ASSERT_GE(secret.size(), 8u);
    for (const auto& e : s.w.log()) EXPECT_EQ(e.message.find(secret), std::string::npos) << e.message;
    for (const auto& e : engine::Prefs::Entries())
      if (const auto* text = std::get_if<std::string>(&e.value))
        EXPECT_EQ(text->find(secret), std::string::npos);
  }
  // Every file of the data folder (the settings store, the sandbox record with its journal, the error log).
  engine::Prefs::Save();
  std::set<std::string> seen;
  for (const auto& f : fs::recursive_directory_iterator(s.w.dataDir())) {
    if (!f.is_regular_file()) continue;
    seen.insert(f.path().filename().string());
    const std::string bytes = FileText(f.path());
    for (const auto& [what, secret] : secrets)
      EXPECT_EQ(bytes.find(secret), std::string::npos) << what << " in " << f.path();
  }
  EXPECT_TRUE(seen.count("sandbox.sqlite3")) << "the record was looked at";
}

// Keys and values go to SQLite as bound parameters: text that would end a quoted SQL string is stored as
// it stands, and the table survives.
TEST(HostileSecurity, SettingsKeysAndValuesThatLookLikeSqlAreStoredAsText) {
  engine::testing::TestWorld w;
  const std::string key = "k'); DROP TABLE prefs; --";
  const std::string value = "v' WHERE 1=1; DELETE FROM prefs; --";
  engine::Prefs::SetString("before", "kept");
  engine::Prefs::SetString(key, value);
  engine::Prefs::Save();
  EXPECT_TRUE(engine::Prefs::IsPersistent());
  // Read back from the file by a fresh process state.
  const auto dir = w.dataDir();
  engine::Statics::ResetAll();
  engine::DataFolder::Set(dir);
  EXPECT_EQ(engine::Prefs::GetString(key), value);
  EXPECT_EQ(engine::Prefs::GetString("before"), "kept");
  EXPECT_EQ(engine::Prefs::Entries().size(), 2u);
}

}  // namespace
