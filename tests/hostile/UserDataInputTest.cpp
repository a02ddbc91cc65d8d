// Stored progress ("UserData") of every bad shape: the line logged, what the store falls back to, and
// that the player's wins and the raw text survive.
#include <climits>

#include "engine/prefs/Prefs.h"
#include "game/User.h"
#include "tests/hostile/HostileSupport.h"

using game::User;
using game::UserData;
using game::UserDataIssues;

namespace {

using engine::LogLevel;
using engine::Prefs;
using Json = nlohmann::ordered_json;

// One won face at Easy, with its layout, plus the stage plays.
const std::string OWN_OK = R"("Sound":1,"Haptic":0,"Session":3,"TryAttemp_s_1_Easy":2,"Pass_s_1_Easy":1)";
const std::string LAYOUT_OK = R"("s_1":{"detailSave":{"Eyes":{"x":0.25,"y":1.5}}})";
std::string Doc(const std::string& own = OWN_OK, const std::string& stages = LAYOUT_OK,
                const std::string& extra = "") {
  return R"({"version":6,"Own":{)" + own + R"(},"StageSaveInfo":{)" + stages + "}" + extra + "}";
}

enum class Fallback {
  Fresh,    // nothing readable: fresh progress, the text kept aside
  Salvage,  // the unreadable members left out, the rest kept, the text kept aside
  AsRead,   // used as read, nothing kept aside
};

struct Row {
  const char* input;
  std::string text;
  const char* line;  // part of the line logged ("" = nothing at warning level or above)
  LogLevel level;
  Fallback fallback;
  std::function<void()> check = [] {};  // what else the fallback holds
  bool countersLost = false;            // the won face's counters were unreadable (or cut off)
};

// The one damaged copy a load kept ("UserData.corrupt-<date>-<time>"), "" when none.
std::string KeptCopy() {
  std::string kept;
  int n = 0;
  for (const auto& e : Prefs::Entries())
    if (e.key.rfind("UserData.corrupt", 0) == 0 && ++n) kept = std::get<std::string>(e.value);
  return n <= 1 ? kept : "(" + std::to_string(n) + " copies)";
}

bool WinKept() {
  const auto& layouts = User::StageSaveInfo();
  return User::HasValue("Pass_s_1_Easy") && User::GetValue("TryAttemp_s_1_Easy") == 2 &&
         layouts.count("s_1") && layouts.at("s_1").detailSave.count("Eyes") &&
         layouts.at("s_1").detailSave.at("Eyes") == engine::Vector2(0.25f, 1.5f);
}

TEST(HostileUserData, EachBadStoredDocumentIsReportedFallsBackAndKeepsWhatThePlayerEarned) {
  const std::string doc = Doc();
  const std::vector<Row> rows = {
      // A text that is not JSON as a whole keeps every member that reads, up to the cut.
      {"truncated", doc.substr(0, doc.size() / 2),
       "cannot be read and are left out (the text is not valid JSON", LogLevel::Error, Fallback::Salvage,
       [] {
         EXPECT_EQ(User::GetValue("Session"), 3);
         EXPECT_EQ(User::GetValue("TryAttemp_s_1_Easy"), 2);
         EXPECT_EQ(User::GetValue("Haptic"), 0);
       },
       true},
      {"cut inside a 10 MB string", R"({"Own":{"Note":")" + std::string(hostile::TEN_MB, 'a'),
       "cannot be read (not JSON", LogLevel::Error, Fallback::Fresh},
      {"10,000-deep nesting", Doc(OWN_OK + R"(,"Deep":)" + hostile::Deep(10000)), "nesting deeper than",
       LogLevel::Error, Fallback::Salvage},
      {"10,000-deep unused member", Doc(OWN_OK, LAYOUT_OK, R"(,"Future":)" + hostile::Deep(10000)),
       "nesting deeper than", LogLevel::Error, Fallback::Salvage},
      {"a number beyond the double range", Doc(OWN_OK + R"(,"Big":1e400)"), "Own.Big cannot be read",
       LogLevel::Error, Fallback::Salvage, [] { EXPECT_EQ(User::GetValue("Big"), 0); }},
      {"invalid UTF-8 in a counter's name and in a layout",
       Doc(OWN_OK + ",\"B\xff\":1", LAYOUT_OK + R"(,"s_2":{"detailSave":{"N\xc3":{"x":1,"y":2}}})"),
       "has a name that cannot be read", LogLevel::Error, Fallback::Salvage,
       [] { EXPECT_FALSE(User::StageSaveInfo().count("s_2")); }},
      {"a document that is a list", "[" + doc + "]", "must be an object", LogLevel::Error, Fallback::Fresh},
      {"a counter as text", Doc(OWN_OK + R"(,"Session":"three")"), "Own.Session must be an integer",
       LogLevel::Error, Fallback::Salvage, [] { EXPECT_EQ(User::GetValue("Session"), 0); }},
      {"a fractional counter", Doc(OWN_OK + R"(,"SelectFaceTutorial":0.5)"),
       "Own.SelectFaceTutorial must be an integer", LogLevel::Error, Fallback::Salvage},
      {"counters as a list", R"({"version":6,"Own":[1,2],"StageSaveInfo":{)" + LAYOUT_OK + "}}",
       "Own must be an object", LogLevel::Error, Fallback::Salvage,
       [] { EXPECT_EQ(User::StageSaveInfo().at("s_1").detailSave.size(), 1u); }, true},
      {"a version as text",
       R"({"version":"six","Own":{)" + OWN_OK + R"(},"StageSaveInfo":{)" + LAYOUT_OK + "}}",
       "version must be an integer", LogLevel::Error, Fallback::Salvage},
      {"a layout of another shape",
       Doc(OWN_OK, LAYOUT_OK + R"(,"s_2":[1],"s_3":{"detailSave":{"Nose":"up"}})"),
       "StageSaveInfo.s_2 must be an object", LogLevel::Error, Fallback::Salvage,
       [] { EXPECT_FALSE(User::StageSaveInfo().at("s_3").detailSave.count("Nose")); }},
      {"a coordinate beyond the float range",
       Doc(OWN_OK, LAYOUT_OK + R"(,"s_2":{"detailSave":{"Nose":{"x":1e300}}})"),
       "StageSaveInfo.s_2.detailSave.Nose vector member 'x' must be a number within the 32-bit float range",
       LogLevel::Error, Fallback::Salvage},
      {"a 10 MB string as a counter", Doc(OWN_OK + R"(,"Session":)" + hostile::BigString()),
       "Own.Session must be an integer", LogLevel::Error, Fallback::Salvage},
      {"numbers beyond 32 bits", Doc(OWN_OK + R"(,"Big":99999999999,"Low":-99999999999,"Huge":1e300)"),
       "beyond 32 bits", LogLevel::Warning, Fallback::AsRead,
       [] {
         EXPECT_EQ(User::GetValue("Big"), INT_MAX);  // clamped, not wrapped
         EXPECT_EQ(User::GetValue("Low"), INT_MIN);
         EXPECT_EQ(User::GetValue("Huge"), INT_MAX);
       }},
      {"unknown members",
       Doc(OWN_OK, LAYOUT_OK, R"(,"Future":{"list":[1,2,{"a":null}]},"Note":)" + hostile::BigString(1000)),
       "", LogLevel::Warning, Fallback::AsRead},
      {"duplicate members", Doc(OWN_OK + R"(,"Session":5,"Session":7)"), "gives a member twice (Session)",
       LogLevel::Error, Fallback::Salvage, [] { EXPECT_EQ(User::GetValue("Session"), 7); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    engine::testing::TestWorld world;
    Prefs::SetString("UserData", row.text);

    // The load happens at the first operation.
    const int haptic = User::GetValue("Haptic");
    if (*row.line) {
      EXPECT_NE(hostile::LineWith(world, row.line, row.level), "") << hostile::Problems(world);
    } else {
      EXPECT_EQ(hostile::Problems(world), "");
    }
    hostile::ExpectReadableLog(world);
    switch (row.fallback) {
      case Fallback::Fresh:
        EXPECT_EQ(haptic, 1);  // a fresh document
        EXPECT_EQ(KeptCopy(), row.text);
        break;
      case Fallback::Salvage:
        EXPECT_TRUE(WinKept() || row.countersLost);
        EXPECT_EQ(KeptCopy(), row.text);
        EXPECT_NE(hostile::LineWith(world, "UserData.corrupt", LogLevel::Error), "");
        break;
      case Fallback::AsRead:
        EXPECT_TRUE(WinKept());
        EXPECT_EQ(KeptCopy(), "");
        break;
    }
    row.check();

    // The game goes on: the next save writes a readable document with the kept wins, the raw copy stays.
    User::AddValue("Session", 1);
    User::Save();
    UserDataIssues issues;
    const UserData saved = ReadUserData(Prefs::GetString("UserData"), &issues);
    EXPECT_TRUE(issues.dropped.empty() && issues.repeated.empty());
    EXPECT_EQ(saved.Own.count("Pass_s_1_Easy") > 0, row.fallback != Fallback::Fresh && !row.countersLost);
    if (row.fallback != Fallback::AsRead) EXPECT_EQ(KeptCopy(), row.text);
  }
}

}  // namespace
