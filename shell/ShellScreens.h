// The shell's screens, registered with the screen manager by scene name: "Setting", "Popup",
// "CheckNoInternet", "Loading" and "Policy". Start-up calls RegisterShellScreens once (registration
// survives state resets).
#pragma once

namespace engine {
class Controller;
class Image;
class Transform;
}  // namespace engine

namespace shell {

// Registers the screens' builders.
void RegisterShellScreens();

// The layout builders (each makes the screen's objects in the active scene and returns its controller).
engine::Controller* BuildSettingScreen();
engine::Controller* BuildPopupScreen();
engine::Controller* BuildCheckNoInternetScreen();
engine::Controller* BuildLoadingScreen();
engine::Controller* BuildPolicyScreen();

// The loading look (background, logo, bar, text) under `parent`, shared by the start-up scene and the
// "Loading" screen; returns the bar's fill image (empty).
engine::Image* BuildLoadingLayout(engine::Transform* parent);

}  // namespace shell
