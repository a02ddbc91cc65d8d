// Follows the sandbox record as it grows: the analytics events (with the notes of the rules they break)
// and the attribution calls of the latest session, read back from `sandbox.sqlite3` through a read-only
// connection. Reading what the sandbox actually stored shows the developer exactly what the services
// received, and needs no hook inside them. The record is written by a background thread, so a row shows
// up here a moment after it was logged. Main thread.
// Depends on: sandbox/record (the file and its tables), SQLite.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace facedrop_app::dev {

struct RecordEntry {
  enum class Source { Analytics, Attribution };
  Source source = Source::Analytics;
  double t = 0;         // engine real time of the call, seconds
  std::string name;     // event name; for attribution "<kind> <name>"
  std::string payload;  // parameters or payload as recorded (JSON text)
  std::string note;     // the analytics service's validation notes; "" when the event passed
};

class RecordTail {
 public:
  explicit RecordTail(std::filesystem::path file);
  ~RecordTail();
  RecordTail(const RecordTail&) = delete;
  RecordTail& operator=(const RecordTail&) = delete;

  // Rows added since the last call, oldest first by time, analytics before attribution at the same time
  // (at most `limit`, the newest ones). The first call returns the latest rows already there. A missing or
  // unreadable file yields nothing and is tried again on the next call.
  std::vector<RecordEntry> Poll(int limit = 60);

 private:
  bool Open();
  std::filesystem::path _file;
  sqlite3* _db = nullptr;
  int64_t _lastEvent = 0;
  int64_t _lastAttribution = 0;
};

}  // namespace facedrop_app::dev
