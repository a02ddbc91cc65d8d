// The first scene ("Main"): creates the process-wide managers and starts the start-up flow.
#pragma once

namespace facedrop_app {

// Builds the start-up scene in the world's active scene. `devOverlays`: the function-key overlays of
// development builds (the simulator leaves them out: a simulated player neither sees nor presses them).
void BuildStartupScene(bool devOverlays = true);

}  // namespace facedrop_app
