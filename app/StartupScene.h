// The first scene ("Main"): creates the process-wide managers and starts the start-up flow.
#pragma once

namespace facedrop_app {

// Builds the start-up scene in the world's active scene.
void BuildStartupScene();

}  // namespace facedrop_app
