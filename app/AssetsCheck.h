// Start-up check of the assets folder: the game cannot run without it, so a missing folder is one
// clear error line (and exit status 2 from main) instead of a cascade of missing resources.
#pragma once
#include <ostream>

namespace facedrop_app {

// Logs the assets root in use; when it is not a folder, writes one error line to `err` and returns false.
bool CheckAssetsRoot(std::ostream& err);

}  // namespace facedrop_app
