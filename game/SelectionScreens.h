// The game's selection screens, registered with the screen manager by scene name: "SelectFace",
// "SelectDifficulty" and "Challenge". Start-up calls RegisterSelectionScreens once (registration survives
// state resets).
#pragma once

namespace engine {
class Controller;
}

namespace game {

// Registers the three screens' builders.
void RegisterSelectionScreens();

// The layout builders (each makes the screen's objects in the active scene and returns its controller).
engine::Controller* BuildSelectFaceScreen();
engine::Controller* BuildSelectDifficultyScreen();
engine::Controller* BuildChallengeScreen();

}  // namespace game
