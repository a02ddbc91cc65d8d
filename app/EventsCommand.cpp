/*
 * Runs as one pass from arguments to printed text: the session choice is parsed, the SQLite file
 * opened read-only, the sessions read and narrowed, the rows of the source tables gathered into
 * one sorted list, and that list printed as a table or as JSON. The differently shaped tables are
 * folded into one common row, which carries its table's index in the source list; index 0, the
 * events table, gets its own treatment in both printers. The resolved session id passes from the
 * selection step to the row query, so selection must come first. Each step reports its own
 * problem, and the entry point turns it into the exit status.
 */
#include "app/EventsCommand.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/core/JsonLimited.h"
#include "sandbox/record/Record.h"

namespace facedrop_app {
namespace {

using Json = nlohmann::ordered_json;

struct Row {
  int64_t session = 0;
  double t = 0;
  int table = 0;  // order of the tables below, for rows of the same time
  int64_t seq = 0;
  std::string tableName;
  std::string shown;
  std::string payload;  // JSON text (events: the parameters)
  std::string note;
};

struct Session {
  int64_t id = 0;
  std::string started, args;
  int64_t seed = 0;
};

// SQL NULL comes back as a null pointer, which must not reach std::string, so it reads as empty
// text. The text is copied because SQLite's buffer is only good until the next step or finalize.
std::string Text(sqlite3_stmt* st, int col) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return t ? t : "";
}

// Keeps a row on one output line and control codes away from the terminal: byte 0x1b comes out as
// \x1b. Bytes from 0x80 up pass unchanged, so UTF-8 survives; the loop variable is unsigned
// because as negative chars they would fall under the 0x20 test.
std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c == 0x7f)
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

// Parameters as `name=value, ...` (strings quoted); other payloads as their JSON text.
std::string ShownParams(const std::string& json, bool isEvent) {
  if (!isEvent) return Escape(json);
  Json j;
  try {
    j = engine::ParseJsonLimited(json);
  } catch (const std::exception&) {
    return Escape(json);
  }
  // An array or a bare value has no names to show, so it stays as its JSON text.
  if (!j.is_object()) return Escape(json);
  std::string out;
  // {"level":3,"face":"s_7"} becomes level=3, face="s_7". The ordered JSON type keeps the
  // parameters in their recorded order.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!out.empty()) out += ", ";
    out += Escape(it.key()) + "=" + Escape(it->dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  return out;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" is two bytes but counts
// 1. Padding by byte length would push later columns out of line.
size_t Width(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Owns the connection. SQLite usually hands out a handle even when opening fails, so the
// destructor closes on that path as well.
struct Db {
  sqlite3* db = nullptr;
  ~Db() {
    if (db) sqlite3_close_v2(db);
  }
};

bool HasTable(sqlite3* db, const char* name) {
  sqlite3_stmt* st = nullptr;
  bool found = false;
  // Opening a file does not yet read it, so a file that is no database shows up here as a failed
  // prepare and counts as having no such table. The statement is then null, which finalize
  // accepts.
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1", -1, &st,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    found = sqlite3_step(st) == SQLITE_ROW;
  }
  sqlite3_finalize(st);
  return found;
}

// --session: nullopt for all, 0 for the last, else the number; false (with the message) when malformed.
bool ParseSession(const std::string& text, std::optional<int64_t>& wanted, std::ostream& err) {
  if (text == "all") {
    wanted.reset();
    return true;
  }
  // 0 can stand for the last session because explicit numbers below 1 are refused further down.
  if (text == "last" || text.empty()) {
    wanted = 0;
    return true;
  }
  int64_t n = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be consumed: "12x" parses as 12 but stops at the x and is refused.
  // Overflow arrives through ec.
  if (ec != std::errc() || p != text.data() + text.size() || n < 1) {
    err << "facedrop events: --session must be a session number, 'last' or 'all' (got '" << text << "')\n";
    return false;
  }
  wanted = n;
  return true;
}

// Opens the record read-only; false (with the message) when it is missing or is no sandbox record.
bool OpenRecord(const std::filesystem::path& file, Db& db, std::ostream& err) {
  // The error_code overload keeps exists() from throwing; a path that cannot be examined is
  // reported as missing.
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    err << "facedrop events: no sandbox record at " << file.string() << " (run the game first)\n";
    return false;
  }
  if (sqlite3_open_v2(file.c_str(), &db.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      !HasTable(db.db, "sessions")) {
    err << "facedrop events: " << file.string() << " is not a sandbox record"
        << (db.db ? std::string(": ") + sqlite3_errmsg(db.db) : std::string()) << '\n';
    return false;
  }
  // The game may be writing to the record, so a locked database is retried for up to 2 seconds
  // before a read fails.
  sqlite3_busy_timeout(db.db, 2000);
  return true;
}

// Ordered by id, which lets SelectSession take the last element as the latest session. If the
// query cannot be prepared the list is empty.
std::vector<Session> ReadSessions(sqlite3* db) {
  std::vector<Session> sessions;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, started, seed, args FROM sessions ORDER BY id", -1, &st, nullptr);
  // Session is filled in its declaration order (id, started, args, seed), which differs from the
  // SELECT order; hence column 3 before column 2.
  while (st && sqlite3_step(st) == SQLITE_ROW)
    sessions.push_back({sqlite3_column_int64(st, 0), Text(st, 1), Text(st, 3), sqlite3_column_int64(st, 2)});
  sqlite3_finalize(st);
  return sessions;
}

// Narrows `sessions` to the wanted one (0: the last; nullopt keeps all) and resolves `wanted` to its id;
// false (with the message) when there is no such session.
bool SelectSession(std::vector<Session>& sessions, std::optional<int64_t>& wanted,
                   const std::filesystem::path& file, std::ostream& err) {
  if (!wanted) return true;
  if (*wanted == 0) {
    if (sessions.empty()) {
      err << "facedrop events: the record at " << file.string() << " holds no session yet\n";
      return false;
    }
    // The marker 0 is replaced by a real id because ReadRows binds this value in its WHERE clause.
    wanted = sessions.back().id;
  }
  auto it = std::find_if(sessions.begin(), sessions.end(), [&](const Session& s) { return s.id == *wanted; });
  if (it == sessions.end()) {
    err << "facedrop events: no session " << *wanted << " in " << file.string();
    if (!sessions.empty()) err << " (sessions " << sessions.front().id << " to " << sessions.back().id << ")";
    err << '\n';
    return false;
  }
  // The braces copy the session before the vector drops its old contents, so reading through the
  // iterator here is sound.
  sessions = {*it};
  return true;
}

// Rows of every table, each shown under one name.
struct Source {
  // The position in SOURCES is also Row::table and the case number in FillRow, so the lists must
  // change together. Events must stay at 0, which the printers test for. The SQL has no WHERE
  // clause since ReadRows may append one.
  const char* table;
  const char* sql;  // columns: session, t, seq, then the table's own
};
constexpr Source SOURCES[] = {
    {"events", "SELECT session, t, seq, name, params, note FROM events"},
    {"user_properties", "SELECT session, t, seq, name, value FROM user_properties"},
    {"crash", "SELECT session, t, seq, kind, payload FROM crash"},
    {"attribution", "SELECT session, t, seq, kind, name, payload FROM attribution"},
    {"mediation", "SELECT session, t, seq, format, ad_unit, call, detail FROM mediation"},
    {"haptics", "SELECT session, t, seq, preset FROM haptics"},
};

// The table's own columns of the current statement row, as the row's name, payload and note.
void FillRow(int table, sqlite3_stmt* st, Row& r) {
  const std::string a = Text(st, 3);
  switch (table) {
    case 0:
      r.shown = a;
      r.payload = Text(st, 4);
      r.note = Text(st, 5);
      break;
    case 1:
      r.shown = "user_property:" + a;
      // The value is plain text, so it is wrapped as a JSON string to fit the payload field: on
      // becomes "on".
      r.payload = Json(Text(st, 4)).dump();
      break;
    case 2:
      r.shown = "crash:" + a;
      r.payload = Text(st, 4);
      break;
    case 3:
      // The separating space is added only when there is a name, so a glob on the bare kind still
      // matches.
      r.shown = "attribution:" + a + (Text(st, 4).empty() ? "" : " " + Text(st, 4));
      r.payload = Text(st, 5);
      break;
    case 4:
      r.shown = "mediation:" + a + " " + Text(st, 5);
      r.payload = Json{{"ad_unit", Text(st, 4)}, {"detail", Text(st, 6)}}.dump(
          -1, ' ', false, Json::error_handler_t::replace);
      break;
    default:
      r.shown = "haptics:" + a;
      r.payload = "{}";
      break;
  }
}

// Every row of the wanted session (all sessions for nullopt) whose shown name matches the glob, in time
// order; a table that cannot be read is reported and left out.
std::vector<Row> ReadRows(sqlite3* db, std::optional<int64_t> wanted, const std::string& glob,
                          std::ostream& err) {
  std::vector<Row> rows;
  for (int i = 0; i < static_cast<int>(std::size(SOURCES)); ++i) {
    const Source& src = SOURCES[i];
    // A record without this table is normal and passes silently; only a table that exists but
    // cannot be queried is reported.
    if (!HasTable(db, src.table)) continue;
    std::string sql = src.sql;
    if (wanted) sql += " WHERE session = ?1";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      err << "facedrop events: cannot read the table '" << src.table << "': " << sqlite3_errmsg(db) << '\n';
      sqlite3_finalize(st);
      continue;
    }
    if (wanted) sqlite3_bind_int64(st, 1, *wanted);
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row r;
      r.session = sqlite3_column_int64(st, 0);
      r.t = sqlite3_column_double(st, 1);
      r.seq = sqlite3_column_int64(st, 2);
      r.table = i;
      r.tableName = src.table;
      FillRow(i, st, r);
      // The filter runs here and not in SQL because the shown name is composed in FillRow and is
      // no column. sqlite3_strglob returns 0 for a match.
      if (!glob.empty() && sqlite3_strglob(glob.c_str(), r.shown.c_str()) != 0) continue;
      rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
  }
  // Session comes first so that blocks stay together, then time. At equal times table order
  // decides before seq: an event with seq 9 precedes a crash with seq 2.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.session != b.session) return a.session < b.session;
    if (a.t != b.t) return a.t < b.t;
    if (a.table != b.table) return a.table < b.table;
    return a.seq < b.seq;
  });
  return rows;
}

void PrintJson(const std::vector<Session>& sessions, const std::vector<Row>& rows, std::ostream& out) {
  Json js = Json::array();
  for (auto& s : sessions)
    js.push_back({{"id", s.id}, {"started", s.started}, {"seed", s.seed}, {"args", s.args}});
  Json jr = Json::array();
  for (auto& r : rows) {
    Json payload;
    try {
      payload = engine::ParseJsonLimited(r.payload);
    } catch (const std::exception&) {
      // A payload that does not parse is still printed, as a JSON string holding the raw text.
      payload = r.payload;
    }
    Json row = {{"session", r.session},
                {"t", r.t},
                {"table", r.tableName},
                {"event", r.shown},
                {(r.table == 0 ? "params" : "payload"), std::move(payload)}};
    if (r.table == 0) row["note"] = r.note;
    jr.push_back(std::move(row));
  }
  out << Json{{"sessions", std::move(js)}, {"rows", std::move(jr)}}.dump(2, ' ', false,
                                                                         Json::error_handler_t::replace)
      << '\n';
}

// One block per session: a header line, then time, event, parameters (padded to at most 80 columns) and
// note.
void PrintTable(const std::vector<Session>& sessions, const std::vector<Row>& rows, std::ostream& out) {
  // The starting widths, 5 here and 10 for the parameters, are the lengths of the headings "event"
  // and "parameters".
  size_t eventWidth = 5;
  std::vector<std::string> shown, params;
  for (auto& r : rows) {
    shown.push_back(Escape(r.shown));
    params.push_back(ShownParams(r.payload, r.table == 0));
    eventWidth = std::max(eventWidth, Width(shown.back()));
  }
  size_t paramWidth = 10;
  // Widths are taken over all rows, so every session block lines up. The cap stops one long
  // payload from widening the whole column; its own line simply runs past it.
  for (auto& p : params) paramWidth = std::max(paramWidth, std::min<size_t>(Width(p), 80));
  for (auto& s : sessions) {
    out << fmt::format("session {}  started {}  seed {}  args {}\n", s.id, Escape(s.started), s.seed,
                       s.args.empty() ? "-" : Escape(s.args));
    out << fmt::format("{:>9}  {:<{}}  {:<{}}  {}\n", "time", "event", eventWidth, "parameters", paramWidth,
                       "note");
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].session != s.id) continue;
      // Unsigned subtraction would wrap for parameters wider than the capped column: 100 wide in a
      // column of 80 must give no padding. The event column needs no such guard, as its width is
      // the true maximum.
      const std::string pad(paramWidth > Width(params[i]) ? paramWidth - Width(params[i]) : 0, ' ');
      const std::string evPad(eventWidth - Width(shown[i]), ' ');
      std::string line = fmt::format("{:>9.3f}  {}{}  {}", rows[i].t, shown[i], evPad, params[i]);
      if (!rows[i].note.empty()) line += pad + "  " + Escape(rows[i].note);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out << line << '\n';
    }
  }
}

}  // namespace

int RunEventsCommand(const EventsArgs& args, std::ostream& out) {
  return RunEventsCommand(args, out, std::cerr);
}

int RunEventsCommand(const EventsArgs& args, std::ostream& out, std::ostream& err) {
  std::optional<int64_t> wanted;  // nullopt: all; 0: last
  // Checked before the file is touched, so a malformed session gives status 2 even when there is
  // no record.
  if (!ParseSession(args.session, wanted, err)) return 2;
  const std::filesystem::path file = args.file.empty() ? sandbox::Record::FilePath() : args.file;
  Db db;
  if (!OpenRecord(file, db, err)) return 1;
  std::vector<Session> sessions = ReadSessions(db.db);
  if (!SelectSession(sessions, wanted, file, err)) return 1;
  const std::vector<Row> rows = ReadRows(db.db, wanted, args.name, err);
  if (args.json)
    PrintJson(sessions, rows, out);
  else
    PrintTable(sessions, rows, out);
  return 0;
}

}  // namespace facedrop_app
