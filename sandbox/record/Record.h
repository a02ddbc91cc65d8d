// The sandbox record: everything the stand-in services receive, in `sandbox.sqlite3` in the data folder,
// for `facedrop events`, the simulator and the scenario tests. Rows are queued from any thread and written
// by a background thread in batches (a frame never waits for the disk); Flush() waits until everything
// queued so far is committed, and the record flushes itself at quit, at a Statics reset and at exit.
//
// Tables (tools and tests rely on exactly these):
//   sessions(id INTEGER PRIMARY KEY, started TEXT, seed INTEGER, args TEXT)
//   events(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, name TEXT, params TEXT, note TEXT)
//   user_properties(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, name TEXT, value TEXT)
//   crash(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, kind TEXT, payload TEXT)      kind: key, log,
//   nonfatal attribution(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, kind TEXT, name TEXT, payload
//   TEXT)
//                                           kind: start, event, revenue, conversion, uninstall_token
//   mediation(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, format TEXT, ad_unit TEXT, call TEXT, detail
//   TEXT) haptics(seq INTEGER PRIMARY KEY, session INTEGER, t REAL, preset TEXT)
// `t` is engine real time since start in seconds (virtual when headless); `params` of an event is a JSON
// object in the order given. Rows belong to the latest session begun in that file; a row written before
// any session begins opens one with the run's seed and the args "(no session)".
//
// The file opens in the data folder current when a row is queued. A file that is not a database is moved
// aside (sandbox.sqlite3.broken-<time>) with an error line and a fresh one is used; when nothing can be
// written (a full disk) the rows are dropped with one error line per run of failures, and one line when
// writing works again. Keys and tokens are masked by
// the services before they get here (Mask).
// Depends on: engine/prefs (DataFolder), engine/core (Statics, Random), engine/log, SQLite.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sandbox {

class Record {
 public:
  static constexpr const char* FILE_NAME = "sandbox.sqlite3";
  // How many events the latest session with events holds.
  static constexpr const char* LATEST_SESSION_EVENTS_SQL =
      "SELECT COUNT(*) FROM events WHERE session=(SELECT MAX(session) FROM events)";

  // A new session row; the rows queued after it belong to it. `started` is the local wall-clock time. The
  // record then keeps the latest `keepSessions` sessions of its file and removes older ones with their rows.
  static void BeginSession(uint64_t seed, std::string args, int keepSessions = 200);
  static void Event(double t, std::string name, std::string paramsJson, std::string note);
  static void UserProperty(double t, std::string name, std::string value);
  static void Crash(double t, std::string kind, std::string payload);
  static void Attribution(double t, std::string kind, std::string name, std::string payload);
  // For the mediation stand-in: one call of the ads SDK or one report it makes.
  static void Mediation(double t, std::string format, std::string adUnit, std::string call,
                        std::string detail);
  static void Haptics(double t, std::string preset);

  // Waits until every row queued before the call is committed to disk (or dropped after an error).
  static void Flush();
  // Deferred: rows wait in memory until Flush, Close or a large batch, instead of waking the writer for
  // each one. For runs that read the record only after it is closed (the simulator); the rows and their
  // order are the same. Kept across Statics resets.
  static void SetDeferredWrites(bool on);
  // Flushes, closes the file and ends the current session; the next row opens the file again.
  static void Close();
  // Close, answering first how many events the latest session with events holds in `file`; nullopt when
  // the record was not open on that file (then read the file itself).
  static std::optional<int> CloseCountingEvents(const std::filesystem::path& file);
  // The record file of the current data folder.
  static std::filesystem::path FilePath();
  // A secret as it may be stored: its first and last 3 characters around "***"; "***" alone when it has
  // 6 characters or fewer (nothing of a short secret is shown); "" stays "".
  static std::string Mask(std::string_view secret);
  // The CREATE TABLE statements of the record, for readers that need an empty record.
  static const char* Schema();
};

}  // namespace sandbox
