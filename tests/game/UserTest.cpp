/*
 * Pins down how player progress is kept in memory and stored as one JSON document under the
 * preference key "UserData". The document is read at the first use of User; from then on the copy
 * in memory answers, and only User::Save writes it back. A test that needs stored data therefore
 * sets the preference in a new TestWorld before its first User call. Text that cannot be fully
 * read is copied to a key of its own before progress goes on.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "common/utils/Utilities.h"
#include "engine/core/Statics.h"
#include "engine/prefs/Prefs.h"
#include "engine/testing/TestWorld.h"
#include "game/Const.h"
#include "game/User.h"

using Brevant::Utils::Utilities;
using engine::Prefs;
using game::Const;
using game::Difficulty;
using game::SaveInfo;
using game::User;

using Json = nlohmann::ordered_json;

namespace {

// Parsing throws when the text is not JSON, so call this only after a save. The ordered JSON type
// keeps members as written, which lets a dump show their order.
Json Stored() { return Json::parse(Prefs::GetString("UserData")); }

// The damaged copies kept by loads, by key ("UserData.corrupt-<date>-<time>[-n]").
std::map<std::string, std::string> KeptCopies() {
  // A sorted map, so keys that differ only in their time stamp come out oldest first. The get
  // below throws if a copy was stored as anything but a string.
  std::map<std::string, std::string> kept;
  for (const auto& e : Prefs::Entries())
    if (e.key.rfind("UserData.corrupt", 0) == 0) kept[e.key] = std::get<std::string>(e.value);
  return kept;
}

TEST(User, FreshInstallHasSoundAndHapticOnAndStoresNothingUntilSaved) {
  engine::testing::TestWorld world;
  EXPECT_EQ(User::GetValue("Haptic"), 1);
  EXPECT_EQ(User::GetValue("Sound"), 1);
  EXPECT_EQ(User::GetValue("Session"), 0);
  EXPECT_FALSE(User::HasValue(Const::PassFaceKey("s_1", Difficulty::Easy)));
  // The reads above must not have written anything: defaults live in memory until the first save.
  EXPECT_FALSE(Prefs::HasKey("UserData"));
  User::Save();
  // Compared as exact text, which fixes the member order too. Session was read above yet is
  // absent, so reading an unknown key does not create it.
  EXPECT_EQ(Prefs::GetString("UserData"), R"({"version":6,"Own":{"Sound":1,"Haptic":1},"StageSaveInfo":{}})");
}

// HasValue asks whether the count is above zero, not whether the key exists; zero and negative
// values both count as not set.
TEST(User, ValuesAreCountersWithZeroPresentButNotSet) {
  engine::testing::TestWorld world;
  User::SetValue("Zero", 0);
  EXPECT_FALSE(User::HasValue("Zero"));
  EXPECT_EQ(User::GetValue("Zero"), 0);
  User::SetValue("Negative", -3);
  EXPECT_FALSE(User::HasValue("Negative"));
  User::AddValue("Twice", 1);
  User::AddValue("Twice", 1);
  EXPECT_EQ(User::GetValue("Twice"), 2);
  EXPECT_TRUE(User::HasValue("Twice"));
  // Adding 5 to INT_MAX - 1 would pass the limit by 4, so the sum has to stop at INT_MAX.
  User::SetValue("Big", INT_MAX - 1);
  User::AddValue("Big", 5);  // saturates instead of wrapping to a negative count
  EXPECT_EQ(User::GetValue("Big"), INT_MAX);
  EXPECT_FALSE(Prefs::HasKey("UserData"));  // no operation saves by itself
  User::Save();
  const Json own = Stored()["Own"];
  // Zero is stored although HasValue denies it. Fatal, because indexing a const JSON object by a
  // missing key is undefined behaviour.
  ASSERT_TRUE(own.contains("Zero"));
  EXPECT_EQ(own["Zero"], 0);
  EXPECT_EQ(own["Twice"], 2);
}

TEST(User, SavedDocumentHasExactlyTheStoredFormAndReadsBack) {
  std::string text;
  {
    // This world ends with the block, so only the saved text reaches the second one and the values
    // read there must come from it.
    engine::testing::TestWorld world;
    User::AddValue(Const::KEY_SESSION, 1);
    User::AddValue(Const::TryAttempFaceKey("s_1", Difficulty::Easy), 1);
    User::SetValue(Const::PassFaceKey("s_1", Difficulty::Easy), 1);
    SaveInfo layout;
    layout.detailSave["Eyes"] = {0.25f, -1.5f};
    layout.detailSave["Nose"] = {0.6f, 0.f};
    Utilities::AddOrReplace(User::StageSaveInfo(), std::string("s_1"), SaveInfo{});
    Utilities::AddOrReplace(User::StageSaveInfo(), std::string("s_1"), layout);  // replaces
    User::Save();
    text = Prefs::GetString("UserData");
    const Json expected = Json::parse(R"({
      "version": 6,
      "Own": {"Sound": 1, "Haptic": 1, "Session": 1, "TryAttemp_s_1_Easy": 1, "Pass_s_1_Easy": 1},
      "StageSaveInfo": {"s_1": {"detailSave": {"Eyes": {"x": 0.25, "y": -1.5}, "Nose": {"x": 0.6, "y": 0.0}}}}
    })");
    EXPECT_EQ(Stored().dump(), expected.dump());  // members and their order
    // Widened to double, 0.6f would print as 0.6000000238418579; the saved form is the shortest
    // text that gives the same float back.
    EXPECT_NE(text.find(R"("Nose":{"x":0.6,"y":0.0})"), std::string::npos) << text;  // shortest float form
  }
  engine::testing::TestWorld world;
  Prefs::SetString("UserData", text);
  EXPECT_EQ(User::GetValue("Pass_s_1_Easy"), 1);
  const auto& layouts = User::StageSaveInfo();
  ASSERT_EQ(layouts.size(), 1u);
  const auto& parts = layouts.at("s_1").detailSave;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts.begin()->first, "Eyes");
  EXPECT_EQ(parts.at("Eyes"), engine::Vector2(0.25f, -1.5f));
  EXPECT_EQ(parts.at("Nose"), engine::Vector2(0.6f, 0.f));  // bit-exact after the round trip
}

TEST(User, StoredDocumentIsUsedAsReadWithItsVersionKept) {
  engine::testing::TestWorld world;
  // Big, Low and Huge lie outside the range of int, and Huge is the largest unsigned 64-bit value.
  // Extra, the surplus vector members and the null part Gone test what the reader passes over.
  Prefs::SetString("UserData", R"({"version":5,"Own":{"Sound":0,"Big":1e12,"Low":-99999999999,)"
                               R"("Huge":18446744073709551615,"Float":3.0},"Extra":[1],)"
                               R"("StageSaveInfo":{"s_2":{"detailSave":{"Eyes":{"x":1,"y":2,"magnitude":2.2,)"
                               R"("sqrMagnitude":5,"normalized":{"x":0.4,"y":0.9}},"Gone":null}}}})");
  EXPECT_EQ(User::GetValue("Sound"), 0);
  EXPECT_EQ(User::GetValue("Haptic"), 0);     // not a fresh document
  EXPECT_EQ(User::GetValue("Big"), INT_MAX);  // clamped, not wrapped
  EXPECT_EQ(User::GetValue("Low"), INT_MIN);
  EXPECT_EQ(User::GetValue("Huge"), INT_MAX);
  EXPECT_EQ(User::GetValue("Float"), 3);
  EXPECT_EQ(User::StageSaveInfo().at("s_2").detailSave.at("Eyes"), engine::Vector2(1, 2));
  // Clamped numbers, unknown members and a null part do not count as damage, so no copy is set
  // aside.
  EXPECT_TRUE(KeptCopies().empty());

  Prefs::SetString("UserData", R"({"version":6,"Own":{"Sound":7}})");  // the in-memory copy is the authority
  EXPECT_EQ(User::GetValue("Sound"), 0);
  User::Save();
  EXPECT_EQ(Stored()["version"], 5);
  // Only x and y survive the save, and the integers 1 and 2 come back written as floats.
  EXPECT_EQ(Stored()["StageSaveInfo"]["s_2"]["detailSave"]["Eyes"].dump(), R"({"x":1.0,"y":2.0})");
}

TEST(User, UnreadableStoredTextIsKeptAsideAndProgressStartsFresh) {
  // Nothing of these can be read: fresh progress.
  const std::vector<std::string> whole = {"not json{", "", "null", "[1,2]"};
  // These are documents with members that cannot be read: those are left out and the rest is used.
  const std::vector<std::string> members = {
      R"({"version":"six"})",
      R"({"Own":[1]})",
      R"({"Own":{"Sound":"on"}})",
      R"({"Own":{"Sound":1.5}})",
      R"({"Own":{"Sound":null}})",
      R"({"StageSaveInfo":{"s_1":{"detailSave":{"Eyes":"up"}}}})",
      R"({"StageSaveInfo":{"s_1":{"detailSave":{"Eyes":{"x":"1","y":0}}}}})",
      R"({"StageSaveInfo":{"s_1":[]}})",
      "{\"Own\":{\"\\n[E] forged\":true}}",  // a key holding a line break
  };
  // Looping over pointers lets the checks tell the groups apart by address. Unreadable text gives
  // the fresh defaults, Haptic 1 and version 6. A document with bad members is still a document,
  // so whatever it lacks reads as 0, Haptic and version included.
  for (const auto* texts : {&whole, &members}) {
    for (const auto& text : *texts) {
      SCOPED_TRACE(text);
      engine::testing::TestWorld world;
      Prefs::SetString("UserData", text);
      Prefs::SetString("UserData.corrupt-20260101-000000", "an older copy");
      EXPECT_EQ(User::GetValue("Haptic"),
                texts == &whole ? 1 : 0);  // fresh, or the document as far as it reads
      auto kept = KeptCopies();
      ASSERT_EQ(kept.size(), 2u) << "the older copy stays beside the new one";
      // Relies on the clock being past the older key's stamp: the older copy then sorts first and
      // the new one last.
      EXPECT_EQ(kept.begin()->second, "an older copy");
      const std::string key = std::prev(kept.end())->first;
      EXPECT_EQ(kept[key], text);
      EXPECT_TRUE(world.LogContains("\"" + key + "\"", engine::LogLevel::Error));
      // The line break inside the bad key must not reach the log raw, where the rest would look
      // like a separate error entry.
      EXPECT_FALSE(world.LogContains("\n[E] forged"));
      User::AddValue("Session", 1);
      User::Save();
      EXPECT_EQ(Stored()["Own"]["Session"], 1);  // the next save writes a good document
      EXPECT_EQ(Stored()["version"], texts == &whole ? 6 : 0);
      // Neither the save nor the new document may touch the copies set aside.
      EXPECT_EQ(KeptCopies(), kept);
    }
  }
}

TEST(User, ValueOfAnotherKindUnderTheKeyIsKeptAsText) {
  engine::testing::TestWorld world;
  // An integer sits where a string belongs: its text is kept, and progress starts with the fresh
  // defaults.
  Prefs::SetInt("UserData", 42);
  EXPECT_EQ(User::GetValue("Sound"), 1);
  const auto kept = KeptCopies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.begin()->second, "42");
}

TEST(User, ProcessResetLoadsAgain) {
  engine::testing::TestWorld world;
  User::SetValue("Session", 9);
  User::Save();
  // At this point 9 is both in memory and in the first world's store; the 0 below shows that
  // neither is used after the reset.
  engine::Statics::ResetAll();
  engine::testing::TestWorld next;  // another data folder: nothing stored there
  EXPECT_EQ(User::GetValue("Session"), 0);
}

}  // namespace
