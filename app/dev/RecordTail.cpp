#include "app/dev/RecordTail.h"

#include <sqlite3.h>

#include <algorithm>

namespace facedrop_app::dev {
namespace {

std::string Column(sqlite3_stmt* st, int i) {
  const unsigned char* text = sqlite3_column_text(st, i);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// The newest `limit` rows after `after`; the query yields (seq, t, name, payload, note).
template <typename Fill>
void Read(sqlite3* db, const char* sql, int64_t& after, int limit, Fill fill) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return;  // no such table yet
  sqlite3_bind_int64(st, 1, after);
  sqlite3_bind_int(st, 2, limit);
  int64_t newest = after;
  while (sqlite3_step(st) == SQLITE_ROW) {
    newest = std::max<int64_t>(newest, sqlite3_column_int64(st, 0));
    fill(st);
  }
  sqlite3_finalize(st);
  after = newest;
}

}  // namespace

RecordTail::RecordTail(std::filesystem::path file) : _file(std::move(file)) {}

RecordTail::~RecordTail() { sqlite3_close(_db); }

bool RecordTail::Open() {
  if (_db) return true;
  std::error_code ec;
  if (!std::filesystem::exists(_file, ec)) return false;  // nothing recorded yet
  if (sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(_db);
    _db = nullptr;
    return false;
  }
  // The writer commits in short transactions; a reader never needs to wait long for it.
  sqlite3_busy_timeout(_db, 50);
  return true;
}

std::vector<RecordEntry> RecordTail::Poll(int limit) {
  std::vector<RecordEntry> events, attribution;
  if (!Open()) return events;
  // Newest first so that the limit keeps the latest rows; put back in order below.
  Read(_db,
       "SELECT seq, t, name, params, note FROM events WHERE seq > ?1 AND session = "
       "(SELECT MAX(id) FROM sessions) ORDER BY seq DESC LIMIT ?2",
       _lastEvent, limit, [&](sqlite3_stmt* st) {
         events.push_back({RecordEntry::Source::Analytics, sqlite3_column_double(st, 1), Column(st, 2),
                           Column(st, 3), Column(st, 4)});
       });
  Read(_db,
       "SELECT seq, t, kind, name, payload FROM attribution WHERE seq > ?1 AND session = "
       "(SELECT MAX(id) FROM sessions) ORDER BY seq DESC LIMIT ?2",
       _lastAttribution, limit, [&](sqlite3_stmt* st) {
         std::string name = Column(st, 2);
         if (std::string n = Column(st, 3); !n.empty()) name += " " + n;
         attribution.push_back({RecordEntry::Source::Attribution, sqlite3_column_double(st, 1),
                                std::move(name), Column(st, 4), ""});
       });
  // Each table in its own order; between them by time (the tables do not say which of two rows of the
  // same instant came first: analytics goes first).
  std::vector<RecordEntry> out(events.rbegin(), events.rend());
  out.insert(out.end(), attribution.rbegin(), attribution.rend());
  std::stable_sort(out.begin(), out.end(),
                   [](const RecordEntry& a, const RecordEntry& b) { return a.t < b.t; });
  if (static_cast<int>(out.size()) > limit) out.erase(out.begin(), out.end() - limit);
  return out;
}

}  // namespace facedrop_app::dev
