/*
 * Checks the sandbox's SQLite record by writing rows through the static functions of Record and
 * reading them back with SQL through the Query helper. BeginSession opens a session, and the rows
 * written after it carry that session's id until the next one begins. The deferred mode is shared
 * by the whole process, so a test that turns it on turns it off again before it ends.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/testing/TestWorld.h"
#include "sandbox/record/Record.h"
#include "tests/support/SandboxTesting.h"

using sandbox::Record;
using sandbox_testing::Query;

// Tools and tests read these tables by name and column; they must stay exactly so.
TEST(Record, TablesAreExactlyTheDocumentedOnes) {
  engine::testing::TestWorld w;
  Record::BeginSession(7, "--headless");
  // Only two tables get a row in this test, yet seven are expected, so the schema has to be
  // created whole and not table by table on first use.
  Record::Mediation(0.5, "interstitial", "a71e", "load", "{}");
  const std::map<std::string, std::string> expected = {
      {"sessions", "id INTEGER,started TEXT,seed INTEGER,args TEXT"},
      {"events", "seq INTEGER,session INTEGER,t REAL,name TEXT,params TEXT,note TEXT"},
      {"user_properties", "seq INTEGER,session INTEGER,t REAL,name TEXT,value TEXT"},
      {"crash", "seq INTEGER,session INTEGER,t REAL,kind TEXT,payload TEXT"},
      {"attribution", "seq INTEGER,session INTEGER,t REAL,kind TEXT,name TEXT,payload TEXT"},
      {"mediation", "seq INTEGER,session INTEGER,t REAL,format TEXT,ad_unit TEXT,call TEXT,detail TEXT"},
      {"haptics", "seq INTEGER,session INTEGER,t REAL,preset TEXT"},
  };
  std::map<std::string, std::string> actual;
  // Extra tables fail the test too. Declaring a key with AUTOINCREMENT, for example, makes SQLite
  // add its own sqlite_sequence table, which this query would list.
  for (auto& t : Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
    std::string cols;
    for (auto& c : Query("SELECT name, type, pk FROM pragma_table_info('" + t[0] + "')")) {
      if (!cols.empty()) cols += ",";
      cols += c[0] + " " + c[1];
      // SQLite reports pk as the column's place in the primary key, counted from 1, and as 0 for
      // columns outside it.
      if (c[2] == "1") {
        EXPECT_TRUE(c[0] == "id" || c[0] == "seq") << t[0];
      }
    }
    actual[t[0]] = cols;
  }
  EXPECT_EQ(actual, expected);
}

TEST(Record, RowsBelongToTheLatestSessionOfTheirDataFolder) {
  engine::testing::TestWorld w;
  Record::Event(0.1, "early", "{}", "");  // before any session: an implicit one
  Record::BeginSession(42, "--seed 42");
  Record::Event(1.25, "a", R"({"x":1})", "");
  Record::Haptics(1.5, "LightImpact");
  Record::BeginSession(43, "");
  Record::Crash(2, "log", R"({"message":"m"})");
  // The implicit session takes id 1, so the two explicit ones get 2 and 3. A row stays with the
  // session that was the latest when it was written: "a" with 2, the crash with 3.
  EXPECT_EQ(Query("SELECT id, seed, args FROM sessions ORDER BY id"),
            (std::vector<std::vector<std::string>>{
                {"1", "20240531", "(no session)"}, {"2", "42", "--seed 42"}, {"3", "43", ""}}));
  EXPECT_EQ(Query("SELECT session, t, name FROM events ORDER BY seq"),
            (std::vector<std::vector<std::string>>{{"1", "0.1", "early"}, {"2", "1.25", "a"}}));
  EXPECT_EQ(Query("SELECT session, preset FROM haptics")[0], (std::vector<std::string>{"2", "LightImpact"}));
  EXPECT_EQ(Query("SELECT session, kind FROM crash")[0], (std::vector<std::string>{"3", "log"}));
}

// Deferred rows wait in memory, yet Flush and Close still write every one of them in order.
TEST(Record, DeferredRowsAreWrittenInOrderByFlushAndClose) {
  engine::testing::TestWorld w;
  Record::SetDeferredWrites(true);
  Record::BeginSession(5, "");
  for (int i = 0; i < 3; ++i) Record::Event(i, "e" + std::to_string(i), "{}", "");
  // The test flushes nothing itself, yet the waiting rows must already be visible to Query. The
  // session id is 1 although the seed is 5: ids count sessions and have nothing to do with seeds.
  EXPECT_EQ(Query("SELECT session, name FROM events ORDER BY seq"),
            (std::vector<std::vector<std::string>>{{"1", "e0"}, {"1", "e1"}, {"1", "e2"}}));
  Record::BeginSession(6, "");
  Record::Event(9, "after", "{}", "");
  // Deferred mode is still on here, so it is Close that has to write the waiting session and
  // event.
  Record::Close();
  Record::SetDeferredWrites(false);
  EXPECT_EQ(Query("SELECT session, name FROM events WHERE session = 2"),
            (std::vector<std::vector<std::string>>{{"2", "after"}}));
}

// The count the simulator takes while closing is the one a reader of the closed file gets.
TEST(Record, CloseCountingEventsCountsTheLatestSessionWithEvents) {
  engine::testing::TestWorld w;
  Record::SetDeferredWrites(true);
  Record::BeginSession(5, "");
  for (int i = 0; i < 3; ++i) Record::Event(i, "e", "{}", "");
  Record::BeginSession(6, "");
  Record::Event(9, "a", "{}", "");
  Record::Event(10, "b", "{}", "");
  Record::Haptics(11, "LightImpact");
  // Session 1 has three events, session 2 has two events and a haptics row. The answer 2 therefore
  // rules out counting all events (5) or all rows of the session (3).
  const auto count = Record::CloseCountingEvents(Record::FilePath());
  Record::SetDeferredWrites(false);
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 2);
  // MAX is taken over events and not over sessions, so a last session without events would be
  // passed over.
  EXPECT_EQ(std::to_string(*count),
            Query("SELECT COUNT(*) FROM events WHERE session=(SELECT MAX(session) FROM events)")[0][0]);
  // Closed already, or open on another file: nothing to answer from, the caller reads the file.
  EXPECT_FALSE(Record::CloseCountingEvents(Record::FilePath()).has_value());
  // Writing opens the record again, so the refusal below comes from the different path and not
  // from a closed file.
  Record::Event(12, "c", "{}", "");
  EXPECT_FALSE(Record::CloseCountingEvents(Record::FilePath().parent_path() / "other.sqlite3").has_value());
}

TEST(Record, AFileThatIsNotADatabaseIsMovedAside) {
  engine::testing::TestWorld w;
  { std::ofstream(Record::FilePath()) << "this is not a database, just some text that fills a page or so"; }
  Record::BeginSession(1, "");
  Record::Event(0, "after", "{}", "");
  // The record starts over with a new database at the same path, and the first event after that is
  // kept.
  EXPECT_EQ(Query("SELECT name FROM events").size(), 1u);
  EXPECT_TRUE(w.LogContains("is not a usable database", engine::LogLevel::Error));
  bool aside = false;
  // The end of the new name is not fixed, so the folder is searched for its beginning.
  for (auto& e : std::filesystem::directory_iterator(w.dataDir()))
    aside |= e.path().filename().string().starts_with("sandbox.sqlite3.broken-");
  EXPECT_TRUE(aside);
}

TEST(Record, MaskKeepsThreeCharactersAtEachEnd) {
  EXPECT_EQ(Record::Mask("sbxDevKey4Fq9Lm2Zt7Rw"), "sbx***7Rw");
  // Seven characters is the shortest text that shows its ends, since one stays hidden. With six,
  // the two ends would give away the whole text, so only the stars remain. The stars do not tell
  // the length: 21 characters and 7 both give three.
  EXPECT_EQ(Record::Mask("1234567"), "123***567");
  EXPECT_EQ(Record::Mask("123456"), "***");
  EXPECT_EQ(Record::Mask(""), "");
}
