/*
 * Checks how a face id becomes a loaded stage asset: the id is turned into a resource path, the
 * JSON behind it is parsed into a SetDetail, and a bad id or file gives null plus a log line. The
 * StageData fixture serves that JSON from memory and records the paths asked for, so a test can
 * judge both the result and the lookups behind it. The log, the asset cache and the LevelRMCF map
 * outlive a single call, so tests clear them where an earlier result could show through. The rest
 * covers key strings, StageCreator paths and, where present, the real assets.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <regex>

#include "engine/core/Statics.h"
#include "engine/resources/Resources.h"
#include "engine/testing/TestWorld.h"
#include "game/Const.h"
#include "game/GameDatabase.h"
#include "game/SetDetail.h"
#include "game/SetMode.h"
#include "game/StageCreator.h"

using engine::MemoryFileSystem;
using engine::Resources;
using game::Const;
using game::Difficulty;
using game::GameDatabase;
using game::SetDetail;
using game::SetMode;
using game::StageCreator;

using Json = nlohmann::ordered_json;

namespace {

// Records every file the resources open, to prove that only number-built stage paths are asked for.
class SpyFileSystem : public MemoryFileSystem {
 public:
  // Recorded before the lookup, so a request for a file that does not exist is kept as well.
  std::optional<std::string> Read(const std::string& path) override {
    Record(path);
    return MemoryFileSystem::Read(path);
  }
  // A mere probe counts as a request too; otherwise a malformed path could be tested for existence
  // unnoticed.
  bool Exists(const std::string& path) override {
    Record(path);
    return MemoryFileSystem::Exists(path);
  }
  // Hands out a copy made under the lock, so the caller can loop over it while further requests
  // are recorded.
  std::vector<std::string> Requested() {
    std::lock_guard lock(_m);
    return _requested;
  }

 private:
  void Record(const std::string& path) {
    std::lock_guard lock(_m);
    _requested.push_back(path);
  }
  // Guards _requested, which Read and Exists may fill from different threads.
  std::mutex _m;
  std::vector<std::string> _requested;
};

// A small asset that parses: its faceId tells the tests which file was really loaded, so
// Asset("s_7") must sit in Set_7.json. The details list is empty, as these tests never look at the
// parts.
std::string Asset(const std::string& faceId) {
  return Json{
      {"faceName", "Face " + faceId}, {"faceId", faceId}, {"fallSpeed", 2.5}, {"details", Json::array()}}
      .dump();
}

class StageData : public ::testing::Test {
 protected:
  void SetUp() override {
    fs = std::make_shared<SpyFileSystem>();
    // The gaps matter: s_21 has no file here, and tests use it as the well-formed id of a missing
    // asset. File names carry ".json", while the resource paths the game builds do not.
    for (int n : {1, 2, 7, 9})
      fs->Add("SetDetail/Standard/Set_" + std::to_string(n) + ".json", Asset("s_" + std::to_string(n)));
    fs->Add("SetDetail/Challenge/Set_3.json", Asset("c_3"));
    Resources::SetFileSystem(fs);
  }
  // GoogleTest runs this before the members are destroyed, so the spy is detached while world
  // still exists, and later tests do not read through it.
  void TearDown() override { Resources::SetFileSystem(nullptr); }

  engine::testing::TestWorld world;
  std::shared_ptr<SpyFileSystem> fs;
};

// ResourcePath looks only at the form of the id, while LoadSetDetail also needs the file. The case
// s_21 tells them apart: it has a path but loads nothing.
TEST_F(StageData, FaceIdsMapToTheirResourcesAndMalformedIdsToNone) {
  struct Case {
    std::string id;
    std::optional<std::string> path;    // resource path, nullopt = not a face id
    std::optional<std::string> loaded;  // faceId of the loaded asset, nullopt = none
    std::string log;                    // expected log text when none
  };
  // The number runs from the first underscore to the next one or to the end, and must be digits
  // only. So "s_7_extra" gives 7, but "s_7/../../x" is refused because its number part is
  // "7/../../x"; a sign or a space is refused too. The eleven digits of "s_99999999999" do not fit
  // a 32-bit int.
  const std::vector<Case> cases = {
      {"s_7", "SetDetail/Standard/Set_7", "s_7", ""},
      {"c_3", "SetDetail/Challenge/Set_3", "c_3", ""},
      {"cs_1", "SetDetail/Standard/Set_1", "s_1", ""},  // the "s" test comes first
      {"s_07", "SetDetail/Standard/Set_7", "s_7", ""},  // parsed as a number
      {"s_7_extra", "SetDetail/Standard/Set_7", "s_7", ""},
      {"s_21", "SetDetail/Standard/Set_21", std::nullopt, "not found"},
      {"x_1", std::nullopt, std::nullopt, "names no face family"},
      {"s_", std::nullopt, std::nullopt, "is not a face id"},
      {"s_abc", std::nullopt, std::nullopt, "is not a face id"},
      {"s_99999999999", std::nullopt, std::nullopt, "is not a face id"},
      {"s7", std::nullopt, std::nullopt, "is not a face id"},
      {"s_-1", std::nullopt, std::nullopt, "is not a face id"},
      {"s_+7", std::nullopt, std::nullopt, "is not a face id"},
      {"s_ 7", std::nullopt, std::nullopt, "is not a face id"},
      {"s_7/../../x", std::nullopt, std::nullopt, "is not a face id"},
      {"", std::nullopt, std::nullopt, "is not a face id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(GameDatabase::ResourcePath(c.id), c.path);
    // Without this, a message logged for an earlier id could satisfy the check of this one.
    world.ClearLog();
    const auto set = GameDatabase::LoadSetDetail(c.id);
    // Fatal on a mismatch, because the check below dereferences c.loaded whenever an asset came
    // back.
    ASSERT_EQ(set != nullptr, c.loaded.has_value());
    if (set) {
      EXPECT_EQ(set->faceId, *c.loaded);
    }
    if (!c.log.empty()) {
      EXPECT_TRUE(world.LogContains(c.log)) << c.log;
    }
  }
  // regex_match must cover the whole path, so a stray suffix or a ".." segment fails. The failed
  // lookup of s_21 is checked here as well, since the spy records misses.
  const std::regex stagePath(R"(SetDetail/(Standard|Challenge)/Set_[0-9]+\.json)");
  for (const auto& p : fs->Requested()) EXPECT_TRUE(std::regex_match(p, stagePath)) << p;
}

TEST_F(StageData, ControlCharactersInAnIdAreEscapedInTheLog) {
  EXPECT_EQ(GameDatabase::LoadSetDetail("s_\nforged line"), nullptr);
  // The expected text holds a backslash followed by x0a, not a line break: the id must stay on one
  // log line, so that it cannot pass for an entry of its own.
  EXPECT_TRUE(world.LogContains("s_\\x0aforged line"));
}

TEST_F(StageData, LevelOrderMapsTheInGameIdOnceAndAssetsAreShared) {
  // Each key is an in-game id and each value the asset it shows. The first two entries form a
  // chain, s_2 to s_9 to s_7, so a lookup that followed the map twice would return s_7 for s_2.
  GameDatabase::LevelRMCF = {{"s_2", "s_9"}, {"s_9", "s_7"}, {"s_3", "s_21"}, {"s_4", "s_abc"}};
  const auto viaSlot = GameDatabase::GetRealFace("s_2");
  ASSERT_NE(viaSlot, nullptr);
  EXPECT_EQ(viaSlot->faceId, "s_9");                       // not mapped again to s_7
  EXPECT_EQ(viaSlot, GameDatabase::LoadSetDetail("s_9"));  // the same cached asset
  EXPECT_EQ(GameDatabase::GetRealFace("s_9")->faceId, "s_7");
  EXPECT_EQ(GameDatabase::LoadSetDetail("s_2")->faceId, "s_2");  // no map
  EXPECT_EQ(GameDatabase::GetRealFace("s_7")->faceId, "s_7");    // not a member: itself
  EXPECT_EQ(GameDatabase::GetRealFace("s_3"), nullptr);          // names a missing asset
  EXPECT_EQ(GameDatabase::GetRealFace("s_4"), nullptr);          // names a malformed id

  // The map is process-wide state, so it has to be emptied by the reset or it would leak into
  // whatever runs next.
  engine::Statics::ResetAll();
  EXPECT_TRUE(GameDatabase::LevelRMCF.empty());
}

TEST_F(StageData, AssetReadsEveryFieldKeepsStateOrderAndIgnoresUnknownMembers) {
  // Added after SetUp, which works because the test and Resources share one file system object.
  // The members magnitude, comment and authoringTool are unknown to the game and must not make the
  // load fail; the null uiAnim must read as an empty reference.
  fs->Add("SetDetail/Standard/Set_12.json", R"({
    "faceName": "Captain", "emptyFace": "Sprites/Faces/S12/Blank", "faceId": "s_12", "fallSpeed": 3.25,
    "rewardFace": true, "hotFace": true, "newFace": false, "gameplayAnim": "Animations/Faces/S12",
    "uiAnim": null, "animInfo": {"Idle": 1.5, "Blink": 0.25, "Alpha": 2},
    "details": [
      {"d_name": "Eyes", "spr": "Sprites/Faces/S12/Eyes", "pos": {"x": 0.5, "y": 1.25, "magnitude": 9},
       "orderLayer": 2, "comment": "extra"},
      {"d_name": "Mouth", "spr": "Sprites/Faces/S12/Mouth", "pos": {"x": -0.5, "y": -1}, "orderLayer": 0}
    ],
    "authoringTool": {"version": 3}
  })");
  const auto set = GameDatabase::LoadSetDetail("s_12");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->faceName, "Captain");
  EXPECT_EQ(set->emptyFace.path, "Sprites/Faces/S12/Blank");
  EXPECT_FLOAT_EQ(set->fallSpeed, 3.25f);
  EXPECT_TRUE(set->rewardFace);
  EXPECT_TRUE(set->hotFace);
  EXPECT_FALSE(set->newFace);
  EXPECT_EQ(set->gameplayAnim.path, "Animations/Faces/S12");
  EXPECT_TRUE(set->uiAnim.empty());
  // Idle, Blink, Alpha is the order in the file and not the alphabetical one, so a sorted
  // container in the loader would fail here.
  const std::vector<std::pair<std::string, float>> states = {
      {"Idle", 1.5f}, {"Blink", 0.25f}, {"Alpha", 2.f}};
  EXPECT_EQ(set->animInfo, states);
  // Fatal, because the lines below index both entries.
  ASSERT_EQ(set->details.size(), 2u);
  EXPECT_EQ(set->details[0].d_name, "Eyes");
  EXPECT_EQ(set->details[0].spr.path, "Sprites/Faces/S12/Eyes");
  EXPECT_EQ(set->details[0].pos, engine::Vector2(0.5f, 1.25f));
  EXPECT_EQ(set->details[0].orderLayer, 2);
  EXPECT_EQ(set->details[1].d_name, "Mouth");
  // The key is built from faceId; the display name "Captain" plays no part in it.
  EXPECT_EQ(Const::RewardKey(*set), "faceReward_s_12");
}

TEST_F(StageData, BadAssetsYieldNoneWithALineNamingTheProblem) {
  // Each text is paired with a fragment its log line must contain, down to the index of the part
  // or the name of the state at fault. The last text breaks off in mid-document, so it fails in
  // the JSON parser before any member is looked at.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"faceId": "s_13", "fallSpeed": "fast"})", "'fallSpeed' must be a number"},
      {R"({"faceName": "No id"})", "'faceId' is missing"},
      {R"({"faceId": "s_13", "details": [{"d_name": "Eyes", "pos": [1, 2]}]})", "details[0]: member 'pos'"},
      {R"({"faceId": "s_13", "animInfo": {"Idle": "long"}})", "state 'Idle'"},
      {R"([1, 2])", "must be a JSON object"},
      {R"({"faceId": )", "parse"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    Resources::UnloadAll();  // forget the remembered failure of the previous case
    world.ClearLog();
    // Every case reuses the path of s_13, so the new text has to replace that of the case before.
    fs->Add("SetDetail/Standard/Set_13.json", text);
    EXPECT_EQ(GameDatabase::LoadSetDetail("s_13"), nullptr);
    EXPECT_TRUE(world.LogContains(message)) << message;
  }
}

// Progress is stored under these strings, so a changed format would leave values already saved
// under the old keys unfound.
TEST(ConstKeys, KeyFormatsUseTheAssetIdAndTheEnumeratorName) {
  EXPECT_EQ(Const::PassFaceKey("s_1", Difficulty::Easy), "Pass_s_1_Easy");
  EXPECT_EQ(Const::PassFaceKey("s_7", Difficulty::Medium), "Pass_s_7_Medium");
  EXPECT_EQ(Const::PassFaceKey("s_20", Difficulty::Hard), "Pass_s_20_Hard");
  EXPECT_EQ(Const::TryAttempFaceKey("c_10", Difficulty::NotSet), "TryAttemp_c_10_NotSet");
  EXPECT_EQ(Const::TryAttempFaceKey("c_3", Difficulty::NotSet), "TryAttemp_c_3_NotSet");
  // A value outside the enumerators prints as its number instead of failing.
  EXPECT_EQ(ToString(static_cast<Difficulty>(7)), "7");
  EXPECT_EQ(ToString(SetMode::Challenge), "Challenge");
  EXPECT_EQ(Const::FaceLayerMask(), 1u << 8);
  EXPECT_EQ(Const::PREF_VIBRATION, "");
}

TEST(StageCreatorPaths, PathsAreBuiltFromTheFolderAndTheStage) {
  engine::testing::TestWorld world;
  auto* go = engine::GameObject::Create("Creator");
  auto* creator = go->AddComponent<StageCreator>();
  creator->stageId = "s_4";
  EXPECT_EQ(creator->StageTexturesPath(), "Assets/_Project/Textures/Gameplay/s_4");
  EXPECT_EQ(creator->StageJsonPath(), "Assets/_Project/Textures/Gameplay/Json/s_4.json");
  EXPECT_EQ(creator->RootObj(), nullptr);
  auto* root = engine::GameObject::Create("Root");
  creator->rootObj = root;
  EXPECT_EQ(creator->RootObj(), root->transform());
  // The creator's rootObj is not cleared by hand: after the frame step RootObj has to notice by
  // itself that the object is gone and return null.
  engine::GameObject::Destroy(root);
  world.Step();
  EXPECT_EQ(creator->RootObj(), nullptr);
}

// The real stage assets, when the assets folder holds them: every face id loads and keys by its own id.
TEST(StageAssets, EveryShippedFaceLoads) {
  engine::testing::TestWorld world;
  // Needed by hand, since Exists is asked below before any GameDatabase call is made.
  SetDetail::RegisterAsset();
  // One file decides for the whole set: with Set_1 absent the test is skipped, but once it is
  // there, any other missing face is a failure.
  if (!Resources::Exists<SetDetail>("SetDetail/Standard/Set_1"))
    GTEST_SKIP() << "no stage assets in " << Resources::Root();
  // One counter runs through both families. Up to MaxStandard it gives s_n; after that the
  // numbering restarts, so n = MaxStandard + 1 gives c_1.
  for (int n = 1; n <= Const::MaxStandard + Const::MaxChallenge; ++n) {
    const bool standard = n <= Const::MaxStandard;
    const std::string id =
        standard ? "s_" + std::to_string(n) : "c_" + std::to_string(n - Const::MaxStandard);
    SCOPED_TRACE(id);
    const auto set = GameDatabase::LoadSetDetail(id);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->faceId, id);
    EXPECT_FALSE(set->details.empty());
    EXPECT_FALSE(set->emptyFace.empty());
    EXPECT_GT(set->fallSpeed, 0.f);
  }
}

}  // namespace
