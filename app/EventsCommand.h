// `facedrop events [--session N|last|all] [--name GLOB] [--json]`: prints what the sandbox services
// recorded (sandbox.sqlite3 in the data folder) for developers and testers: one line per row in time
// order — time, event, parameters, note — under a header per session. Rows of the other tables show as
// "user_property:NAME", "crash:KIND", "attribution:KIND NAME", "mediation:FORMAT CALL" and
// "haptics:PRESET"; --name filters on that shown name with SQLite's GLOB rules (case-sensitive, * ? [..]).
// --json prints {"sessions": [...], "rows": [...]} with parameters and payloads as JSON.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>

namespace facedrop_app {

struct EventsArgs {
  std::string session = "last";  // a session id, "last" or "all"
  std::string name;              // GLOB on the shown name; empty: every row
  bool json = false;
  std::filesystem::path file;  // empty: the record of the current data folder
};

// Prints the record. Returns 0; 1 when there is no record, it cannot be read or the session does not
// exist; 2 for a --session that is not a positive number, "last" or "all". Problems go to `err`.
int RunEventsCommand(const EventsArgs& args, std::ostream& out, std::ostream& err);
// Same, with problems on standard error.
int RunEventsCommand(const EventsArgs& args, std::ostream& out);

}  // namespace facedrop_app
