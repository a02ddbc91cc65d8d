// Stage assets of every bad shape, played through the real gameplay screen: the line logged, what the game
// falls back to, and that earlier wins stay.
#include "engine/prefs/Prefs.h"
#include "game/User.h"
#include "tests/game/GameplayTestSupport.h"
#include "tests/hostile/HostileSupport.h"

using game::Difficulty;
using game::User;

namespace {

using engine::LogLevel;
using gameplay_testing::GC;
using gameplay_testing::Json;
using gameplay_testing::Stage;

enum class Outcome {
  Refused,  // the asset does not load: no stage (the gameplay screen goes back to the face list)
  Win,      // the stage plays; every part stopped in place wins it
  Loss,     // the stage plays, but no part can be placed
};

struct Row {
  const char* input;
  std::function<void(Json&)> edit;  // applied to a good three-part asset
  const char* line;                 // "" = nothing about the asset
  LogLevel level;
  Outcome outcome;
};

TEST(HostileStageAsset, EachBadAssetIsReportedAndPlaysOrIsLeftOutWithoutLosingEarlierWins) {
  const auto part = [](Json& a, int i) -> Json& { return a["details"][static_cast<size_t>(i)]; };
  const std::vector<Row> rows = {
      {"a missing part sprite", [&](Json& a) { part(a, 1)["spr"] = "Sprites/Faces/S01/NoSuchPart"; },
       "'Sprites/Faces/S01/NoSuchPart' not found", LogLevel::Warning, Outcome::Win},
      {"a sprite path that leaves the assets", [&](Json& a) { part(a, 1)["spr"] = "../../../../etc/passwd"; },
       "Resources: refused path '../../../../etc/passwd'", LogLevel::Error, Outcome::Win},
      {"a missing blank face", [](Json& a) { a["emptyFace"] = "Sprites/Faces/S01/NoSuchFace"; },
       "'Sprites/Faces/S01/NoSuchFace' not found", LogLevel::Warning, Outcome::Win},
      {"no parts", [](Json& a) { a["details"] = Json::array(); }, "has no parts; back to the face list",
       LogLevel::Error, Outcome::Refused},
      {"parts that are not a list", [](Json& a) { a["details"] = "Eyes"; }, "member 'details' must be",
       LogLevel::Warning, Outcome::Refused},
      {"a NaN position (not JSON)", [&](Json& a) { part(a, 0)["pos"]["x"] = "NaN-placeholder"; },
       "could not be loaded as game::SetDetail", LogLevel::Warning, Outcome::Refused},
      {"a position beyond the float range", [&](Json& a) { part(a, 0)["pos"]["x"] = 1e300; },
       "within the 32-bit float range", LogLevel::Warning, Outcome::Refused},
      {"huge positions",
       [&](Json& a) {
         for (int i = 0; i < 3; ++i) part(a, i)["pos"] = {{"x", 1e30}, {"y", -1e30}};
       },
       "", LogLevel::Warning, Outcome::Loss},
      {"zero speed", [](Json& a) { a["fallSpeed"] = 0; }, "has fallSpeed 0, which is not a speed",
       LogLevel::Error, Outcome::Win},
      {"negative speed", [](Json& a) { a["fallSpeed"] = -3; }, "has fallSpeed -3, which is not a speed",
       LogLevel::Error, Outcome::Win},
      {"no speed", [](Json& a) { a.erase("fallSpeed"); }, "has fallSpeed 0, which is not a speed",
       LogLevel::Error, Outcome::Win},
      {"a huge speed", [](Json& a) { a["fallSpeed"] = 3e38; }, "", LogLevel::Warning, Outcome::Loss},
      {"duplicate part names", [&](Json& a) { part(a, 2)["d_name"] = part(a, 0)["d_name"]; },
       "the part name 'Part0' is used twice", LogLevel::Warning, Outcome::Win},
      {"duplicate members", [](Json& a) { a["faceName"] = "first"; }, "", LogLevel::Warning, Outcome::Win},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    Stage s;
    // An earlier win, saved.
    User::SetValue("Pass_s_1_Easy", 1);
    User::StageSaveInfo()["s_1"].detailSave["Eyes"] = {0.25f, 1.5f};
    User::Save();

    Json asset = Json::parse(gameplay_testing::StageJson("s_3", 3, 8.f));
    row.edit(asset);
    std::string text = asset.dump();
    if (std::string(row.input) == "a NaN position (not JSON)")
      text.replace(text.find("\"NaN-placeholder\""), 17, "NaN");
    if (std::string(row.input) == "duplicate members") text.insert(1, R"("faceName":"twice",)");
    s.assets.fs->Add(gameplay_testing::StagePath("s_3"), text);

    GC* c = s.Open("s_3", Difficulty::Easy);  // gone again when the face list is registered and opened
    if (*row.line)
      EXPECT_NE(hostile::LineWith(s.w, row.line, row.level), "") << hostile::Problems(s.w);
    else
      EXPECT_FALSE(s.w.LogContains("SetDetail") || s.w.LogContains("Resources:")) << hostile::Problems(s.w);
    hostile::ExpectReadableLog(s.w);

    if (row.outcome == Outcome::Refused) {
      EXPECT_TRUE(s.w.LogContains("Gameplay: no stage asset for 's_3'", LogLevel::Error) ||
                  s.w.LogContains("has no parts", LogLevel::Error));
      EXPECT_TRUE(!c || c->steps().empty());
    } else {
      ASSERT_TRUE(c);
      ASSERT_TRUE(s.Begin());
      s.Play(row.outcome == Outcome::Win ? 3 : 0);
      ASSERT_EQ(c->state(), GC::State::Result);
      EXPECT_EQ(c->won(), row.outcome == Outcome::Win);
      EXPECT_EQ(User::HasValue("Pass_s_3_Easy"), row.outcome == Outcome::Win);
    }
    // Earlier wins stay, in memory and in the store.
    EXPECT_TRUE(User::HasValue("Pass_s_1_Easy"));
    EXPECT_TRUE(User::StageSaveInfo().contains("s_1"));
    User::Save();
    const auto saved = nlohmann::json::parse(engine::Prefs::GetString("UserData"));
    EXPECT_EQ(saved["Own"]["Pass_s_1_Easy"], 1);
    EXPECT_TRUE(saved["StageSaveInfo"].contains("s_1"));
  }
}

}  // namespace
