// The game in a browser page (WebAssembly build only): the same start-up as the window, one engine step
// per animation frame, and a script (the page's ?script= parameter) played on the virtual clock before
// the page goes interactive.
#pragma once
#include "app/Options.h"

namespace facedrop_app {

// Starts the game; returns only when it cannot start (the page shows the message).
int RunBrowser(const Options& options);

}  // namespace facedrop_app
