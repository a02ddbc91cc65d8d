// The shell's screens, registered with the screen manager by scene name: "Setting", "Popup" and
// "CheckNoInternet". Start-up calls RegisterShellScreens once (registration survives state resets).
#pragma once

namespace engine {
class Controller;
}

namespace shell {

// Registers the three screens' builders.
void RegisterShellScreens();

// The layout builders (each makes the screen's objects in the active scene and returns its controller).
engine::Controller* BuildSettingScreen();
engine::Controller* BuildPopupScreen();
engine::Controller* BuildCheckNoInternetScreen();

}  // namespace shell
