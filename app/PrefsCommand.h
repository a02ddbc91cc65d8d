// `facedrop prefs`: prints the settings store of the current data folder, for players and testers who
// want to see what the game has saved.
#pragma once
#include <iostream>

namespace facedrop_app {

// Prints every entry sorted by key, one per line in aligned columns: key, kind, value. Control characters
// are escaped; strings longer than 200 characters are cut with a note of their full length. Returns 0; 1,
// with a line on `err` and nothing changed, when the store is damaged or cannot be read.
int PrintPrefs(std::ostream& out, std::ostream& err = std::cerr);

// Whether the data folder holds a settings store; when not, says so on `err` (a folder named by mistake
// must not get a store made in it by looking).
bool PrefsStoreExists(std::ostream& err);

}  // namespace facedrop_app
